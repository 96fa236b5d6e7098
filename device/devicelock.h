#pragma once

#include <QByteArray>
#include <QString>

// One program at a time per processor. The kernel lets two processes open the
// same hidraw device, and both then read every answer, so each program takes
// this lock before it opens the device and holds it while the handle is open.
// The lock is an flock() on a file per device path in the runtime directory:
// the kernel drops it when the holder exits, however it exits, so no lock is
// ever left stale. The file names the holder, for the message of the next one.
class DeviceLock
{
public:
    struct Holder
    {
        qint64 pid = 0;
        QString program;
    };

    // `directory` empty: the user's runtime directory.
    explicit DeviceLock(const QByteArray &devicePath, const QString &directory = QString());
    ~DeviceLock();
    DeviceLock(const DeviceLock &) = delete;
    DeviceLock &operator=(const DeviceLock &) = delete;

    // Takes the lock without waiting. False when another process holds it
    // (holder() says who) or the lock file cannot be made (error() says why).
    bool tryLock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    Holder holder() const { return m_holder; }
    QString error() const { return m_error; }
    QString filePath() const { return m_filePath; }

    // What the user is told when the lock is held elsewhere.
    static QString heldMessage(const QByteArray &devicePath, const Holder &holder);
    static QString runtimeDirectory();
    static QString lockFileName(const QByteArray &devicePath);

private:
    QByteArray m_devicePath;
    QString m_filePath;
    int m_fd = -1;
    Holder m_holder;
    QString m_error;
};
