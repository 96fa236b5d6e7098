#pragma once

#include "device/devicesession.h"
#include "device/hiddeviceinfo.h"
#include "device/pendingwrites.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

// What a front end talks to about its processor, wherever the processor is:
// on this machine (LocalLink, a DeviceSession) or behind a running server
// (RemoteLink). Edits reach the link through the model's write queue, as
// they always do; the link reports what became of them. A view takes a link
// and cannot tell which kind it has.
class DeviceLink : public QObject
{
    Q_OBJECT

public:
    // Asked once when the processor answers again while edits wait that it
    // never got: true sends them, false drops them for the processor's values.
    using OfflineEditsQuestion = std::function<bool(int count)>;
    // The status of a write that got no answer, in writeFailed().
    static constexpr int NoAnswer = PendingWrites::NoAnswer;
    // What a pass over every parameter is doing, for progress().
    enum ProgressKind { Reading = 0, Writing = 1 };

    explicit DeviceLink(QObject *parent = nullptr)
        : QObject(parent)
    { }

    // The processor answers.
    virtual bool isConnected() const = 0;
    // ... and its values were read: only then is anything written to it.
    virtual bool isVerified() const = 0;
    // Edits the processor has not taken.
    virtual int unwrittenCount() const = 0;
    // Edits queued or being written.
    virtual int writesOnTheirWay() const = 0;
    // True while a read-all or a write-all runs.
    virtual bool isEditingBlocked() const = 0;
    virtual bool levelReading() const = 0;
    // Without a question the edits are sent.
    virtual void setOfflineEditsQuestion(OfflineEditsQuestion ask) = 0;
    // Picks the device while two or more could be the processor; only a
    // link to a device on this machine has that choice to make.
    virtual void setDeviceChoice(DeviceSession::DeviceChoice choose) { Q_UNUSED(choose) }
    // The machine that holds the processor, for the status bar; empty when
    // it is this one's own device.
    virtual QString remoteHost() const { return QString(); }

    // Starts looking for the processor; the link keeps looking while it is gone.
    virtual void start() = 0;
    // Looks for it now rather than at the next tick.
    virtual void lookNow() = 0;

public slots:
    virtual void readAll() = 0;
    // Every stored parameter, as after loading a preset file.
    virtual void writeAll() = 0;
    // Writes the image and reads it back.
    virtual void writePlugin(const QByteArray &image) = 0;
    virtual void reboot() = 0;
    virtual void runBootloader() = 0;
    // Whether the level parameters are read for the meters.
    virtual void setLevelReading(bool on) = 0;

signals:
    void connectionStatusChanged(bool connected);
    // A write of the parameter (index of list 0) was refused with the status,
    // or got no answer (NoAnswer).
    void writeFailed(int paramIndex, int status);
    void writeConfirmed(int paramIndex);
    // A read-all or write-all began (true) or ended (false).
    void editingBlockedChanged(bool blocked);
    void unwrittenChanged(int count);
    // A read of a read-all (parameter index of list 0) failed; the parameter
    // keeps its value.
    void readFailed(int paramIndex, int status);
    void readAllFinished();
    void writeAllFinished();
    // A read-all or write-all (ProgressKind) has had `done` of `total` answered.
    void progress(int kind, int done, int total);
    void writesOnTheirWayChanged(int count);
    // Something the user asked for was not done; the text says why.
    void notice(const QString &text);
    // The plugin transfer's progress window and outcome.
    void pluginProgressLabelChanged(const QString &text);
    void pluginProgressChanged(int value);
    void pluginProgressVisibleChanged(bool visible);
    void pluginTransferFinished(const QString &message, bool succeeded);
    // A tick of the link's clock, after the link had it.
    void ticked();
    // The devices of this machine: which one was chosen, which one refused
    // and which one another program holds (the message says which, in words).
    void deviceChoiceMade(QVector<HidDeviceInfo> devices, QByteArray path);
    void deviceRefused(HidDeviceInfo device, QString reason);
    void deviceBusy(HidDeviceInfo device, QString message);
};
