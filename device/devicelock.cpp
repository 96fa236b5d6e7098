/*
 * Guards a processor device with an exclusive, non-blocking flock on one file per device in the
 * runtime directory. tryLock takes the lock and writes this process's pid and program name into
 * the file, and unlock releases it. A failed tryLock reads those two lines back as the holder, so
 * heldMessage can name who has the device. Off Unix, tryLock always succeeds without a file.
 */
#include "device/devicelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

QString programName()
{
    if (!QCoreApplication::instance())
        return QStringLiteral("a program");
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// Reads at most 255 bytes, so the buffer stays zero-terminated. Line one gives the pid (0 when it
// is not a number) and line two the program, cut to 64 characters. An empty or unreadable file
// gives a default-constructed Holder.
DeviceLock::Holder readHolder(int fd)
{
    DeviceLock::Holder holder;
#ifdef Q_OS_UNIX
    char buffer[256] = {};
    const ssize_t count = pread(fd, buffer, sizeof buffer - 1, 0);
    if (count <= 0)
        return holder;
    const QList<QByteArray> lines = QByteArray(buffer, int(count)).split('\n');
    holder.pid = lines.value(0).trimmed().toLongLong();
    // The file is the holder's to write, but it is still outside input.
    holder.program = QString::fromUtf8(lines.value(1).trimmed()).left(64);
#else
    Q_UNUSED(fd)
#endif
    return holder;
}

} // namespace

DeviceLock::DeviceLock(const QByteArray &devicePath, const QString &directory)
    : m_devicePath(devicePath)
    , m_filePath(QDir(directory.isEmpty() ? runtimeDirectory() : directory)
                     .filePath(lockFileName(devicePath)))
{ }

DeviceLock::~DeviceLock()
{
    unlock();
}

QString DeviceLock::runtimeDirectory()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QString DeviceLock::lockFileName(const QByteArray &devicePath)
{
    // Percent-encoded, so that every path gives one plain file name of its own.
    return QStringLiteral("ror-adad-%1.lock")
        .arg(QString::fromLatin1(devicePath.toPercentEncoding()));
}

bool DeviceLock::tryLock()
{
    // A lock already held counts as taken, and the error and holder are left as they were.
    if (m_fd >= 0)
        return true;
    m_error.clear();
    m_holder = Holder();
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(m_filePath);
    // O_CREAT is used without O_TRUNC, so a loser can still read the holder's lines. O_CLOEXEC
    // keeps child processes from inheriting the descriptor, and with it the lock.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("cannot make the lock file %1: %2")
                      .arg(m_filePath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A lock that is held fails at once instead of waiting. In that case m_error stays empty and
    // only the holder is set, which tells "held" apart from "cannot open".
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_holder = readHolder(fd);
        ::close(fd);
        return false;
    }
    const QByteArray content = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + programName().toUtf8() + '\n';
    // Truncating first keeps a shorter pid or name from leaving a tail of the previous holder's
    // lines.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, content.constData(), content.size(), 0) < 0) {
        // The lock holds all the same; only the next one's message is poorer.
    }
    m_fd = fd;
    return true;
#else
    // Elsewhere the system opens HID devices for one process only.
    m_fd = 0;
    return true;
#endif
}

void DeviceLock::unlock()
{
    // With nothing held this is a no-op, so the destructor is harmless after a failed tryLock.
    if (m_fd < 0)
        return;
#ifdef Q_OS_UNIX
    // The file stays: removing it would race with the next taker's open.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
#endif
    m_fd = -1;
}

QString DeviceLock::heldMessage(const QByteArray &devicePath, const Holder &holder)
{
    // With program "x" and pid 42, the holder reads "x (process 42)". An empty program, as from an
    // unreadable file, gives "another program".
    const QString who = holder.program.isEmpty()
        ? QStringLiteral("another program")
        : QStringLiteral("%1 (process %2)").arg(holder.program).arg(holder.pid);
    QString message = QStringLiteral("The processor %1 is in use by %2.")
                          .arg(QString::fromLocal8Bit(devicePath), who);
    if (holder.program.startsWith(QLatin1String("ror-adadd")))
        message += QStringLiteral(" It can be used through that server: ror-adadctl sends its "
                                  "commands there by itself.");
    return message;
}
