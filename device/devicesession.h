#pragma once

#include "device/hiddeviceinfo.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class DeviceClock;
class DeviceSequencer;
class HIDThread;
class ParamHub;
class ParamTree;

// The one owner of a processor link: the HID thread, the request sequencer
// fed by its answers and by the model's edits, and the clock of the probe.
// Every front end (the window, the command line, the benchmarks, the test
// rig) takes one and wires nothing of its own.
class DeviceSession : public QObject
{
    Q_OBJECT

public:
    // Picks the device to use while two or more could be the processor; an
    // empty path chooses none. It may run an event loop (a dialog).
    using DeviceChoice = std::function<QByteArray(const QVector<HidDeviceInfo> &devices)>;

    static constexpr int ProbeIntervalMs = 1000;

    // Edits come from `hub`'s write queue and preset signal, and are read
    // from and written into `tree`; both outlive the session.
    DeviceSession(ParamTree *tree, ParamHub *hub, QObject *parent = nullptr);
    // A session without a model yet: exchange() may ask the device what
    // model to build (its output count) before attach() gives it one.
    explicit DeviceSession(QObject *parent = nullptr);
    void attach(ParamTree *tree, ParamHub *hub);
    // One request straight to the transport, before attach(): the answer, or
    // an empty array when none came. Runs the event loop meanwhile.
    QByteArray exchange(const QByteArray &request);
    // The same without waiting: the answer comes with responseArrived().
    void send(const QByteArray &request);
    // Ends the sequencer before the model it writes into goes; the session
    // stays, idle, and takes another model with attach().
    void detach();
    bool isAttached() const { return bool(m_sequencer); }
    // Joins the HID thread before the sequencer goes, so no answer is left
    // on its way to it.
    ~DeviceSession() override;

    DeviceSequencer *sequencer() const { return m_sequencer.get(); }

    // Replaces the probe's clock (a test's steps); a running probe goes on
    // with the new one.
    void setClock(std::unique_ptr<DeviceClock> clock);
    DeviceClock *clock() const { return m_clock.get(); }
    // Probes every ProbeIntervalMs; the first probe comes one interval from now.
    void startProbing();
    void stopProbing();
    // Probes now rather than at the next tick.
    void probeNow();
    // A tick from outside (a device manager's clock), as the own clock's.
    void tick() { onTick(); }

    // Without a choice (the default) nothing is opened while two or more
    // devices could be the processor.
    void setDeviceChoice(DeviceChoice choose) { m_choose = std::move(choose); }
    // The device to use while two or more are attached, for the session's life.
    void chooseDevice(const QByteArray &path);
    // Serves only the device at the path, for one processor of several; a
    // device manager moves the pin when the processor comes back elsewhere.
    void pinDevice(const QByteArray &path);

signals:
    // A tick of the clock, after the sequencer had it.
    void ticked();
    // Two or more devices could be the processor; `path` is the one chosen,
    // empty when none was.
    void deviceChoiceMade(QVector<HidDeviceInfo> devices, QByteArray path);
    // A device was opened; whether it is the processor its answers tell.
    void deviceOpened(HidDeviceInfo device);
    // Another program holds the device; the message says which, in words.
    void deviceBusy(HidDeviceInfo device, QString message);
    // A device was closed for its answers; the reason completes "it ...".
    void deviceRefused(HidDeviceInfo device, QString reason);
    // An answer came back: just before and just after the sequencer takes it.
    void responseArrived(const QByteArray &response);
    void responseHandled();

private:
    void onChoiceNeeded(const QVector<HidDeviceInfo> &devices);
    void onResponse(const QByteArray &response);
    void onTick();

    std::unique_ptr<HIDThread> m_hid;
    std::unique_ptr<DeviceSequencer> m_sequencer;
    std::unique_ptr<DeviceClock> m_clock;
    DeviceChoice m_choose;
    bool m_choosing = false;
};
