#pragma once

#include "device/hiddeviceinfo.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class CtlModel;
class DeviceSequencer;
class DeviceSession;
class Node;
class QEventLoop;

// The device as the command line uses it: the HID thread and the sequencer,
// wired as the main window wires them, with calls that run the event loop
// until the sequencer has nothing left to do. So the same rules hold as in
// the window: the probe comes first, the read-all follows when the device
// answers, and one request is in flight at a time.
class CtlDevice : public QObject
{
    Q_OBJECT

public:
    struct Failure
    {
        Node *node = nullptr;
        bool write = false; // else a read of the read-all
        int status = 0; // DeviceSequencer::NoAnswer when nothing answered
    };

    // With a path, that device is used when two or more could be the processor.
    explicit CtlDevice(const QByteArray &devicePath = QByteArray(), QObject *parent = nullptr);
    // Joins the HID thread.
    ~CtlDevice() override;

    // One request straight to the transport, before attach(): the answer, or
    // an empty array when none came. For questions that decide which model
    // to build, such as the output count.
    QByteArray exchange(const QByteArray &request);
    // Wires the sequencer to the model, as the main window does; the calls
    // below need it. Once only.
    void attach(const CtlModel &model);

    // The window's first tick: probes, and when the device answers reads
    // every parameter. Whether the device answered.
    bool connectAndReadAll();
    // Writes the nodes in this order, as edits in the window are written.
    void write(const QList<Node *> &nodes);
    // Writes every stored parameter, as after loading a preset file.
    void writeAll();
    // Writes the preset parameter; when the device takes it, everything is
    // read again.
    void switchPreset();
    // One pass over the level parameters, as a tick with level reading on.
    // False when the device stopped answering.
    bool readLevels();

    // Every refused or unanswered request so far, oldest first.
    QList<Failure> failures() const { return m_failures; }
    // A request went unanswered: the calls above stop waiting for the rest,
    // which would only take each the transport's whole retry time.
    bool lost() const { return m_lost; }
    // Devices that could each be the processor, when no path chose one.
    QVector<HidDeviceInfo> candidates() const { return m_candidates; }
    // Devices passed over for their answers, as the window says it.
    QStringList refusals() const { return m_refusals; }
    // Devices another program holds, in words that name it.
    QStringList busy() const { return m_busy; }

private:
    bool isIdle() const;
    void waitIdle();
    void onFailed(int paramIndex, int status, bool write);

    const CtlModel *m_model = nullptr;
    std::unique_ptr<DeviceSession> m_session;
    DeviceSequencer *m_sequencer = nullptr; // the session's, once attached
    QList<Failure> m_failures;
    bool m_lost = false;
    QVector<HidDeviceInfo> m_candidates;
    QStringList m_refusals;
    QStringList m_busy;
    QEventLoop *m_waiting = nullptr;
};
