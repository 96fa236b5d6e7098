#pragma once

#include "emulator/parametermap.h"
#include "emulator/virtualendpoint.h"
#include "emulator/virtualfirmware.h"
#include "emulator/virtualmemory.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QWaitCondition>

// A processor that lives in the process: endpoint, firmware and memory behind
// one lock, so the HID thread can talk to it while a test inspects it from the
// GUI thread. Status codes of its refusals are in virtualstatus.h.
class VirtualProcessor
{
public:
    explicit VirtualProcessor(int outputCount = 16);

    int outputCount() const { return m_outputCount; }

    // --- What the processor reports -----------------------------------------
    void setDacModel(const QString &model); // "SABRE" or "AK449X"
    void setFirmwareVersion(const QString &version);
    void setPluginVersion(const QString &version);
    // Moving levels (on by default); when off, levels read what setValue stored.
    void setLevelSimulation(bool on);

    // --- Memory, for tests ----------------------------------------------------
    // The parameter map in the order of the device's tree.
    QVector<VirtualParameter> parameters() const;
    bool hasParameter(const QByteArray &path) const;
    // The bytes a read of the path answers with (active preset); empty when unknown.
    QByteArray value(const QByteArray &path) const;
    // Stores bytes of the parameter's length without range checks; false for
    // an unknown path or a wrong length.
    bool setValue(const QByteArray &path, const QByteArray &bytes);
    // What the processor's own remote control (or its front panel) does,
    // with no request from the host: master volume in dB, preset 0..3,
    // input source 0..3. Nothing of it shows in the request log.
    void remoteSetMasterVolume(float db);
    void remoteSelectPreset(int preset);
    void remoteSelectInputSource(int source);
    int activePreset() const; // 0..3
    QByteArray presetValue(int preset, const QByteArray &path) const;
    bool setPresetValue(int preset, const QByteArray &path, const QByteArray &bytes);
    QByteArray pluginMemory() const;
    void setPluginMemory(const QByteArray &bytes);

    // --- Firmware -------------------------------------------------------------
    // Handles one request message directly, without the USB side.
    QByteArray handleMessage(const QByteArray &request);
    QVector<VirtualRequest> requestLog() const;
    void clearRequestLog();
    // Host mistakes: report layout, padding, checksum, request layout.
    QStringList protocolViolations() const;
    void clearProtocolViolations();
    // Answers every read or write of the path with this status.
    void injectStatus(const QByteArray &path, signed char status);
    void clearInjectedStatuses();
    // The first block of each plugin transfer is answered with code 8 this often.
    void setEraseBusyAnswers(int count);
    void setPluginReadChunk(int bytes);
    void setExpectedPluginSize(int bytes);
    // Plugin blocks reaching beyond this are refused with PluginTooLarge.
    void setPluginCapacity(int bytes);

    // --- Endpoint faults and timing -------------------------------------------
    // Ends every fault below and every injected status.
    void clearFaults();
    void setSilent(bool silent); // frames are taken but never answered
    void corruptNextAnswers(int count); // answers with a wrong checksum only
    void precedeNextAnswersWithCorruptCopy(int count);
    void malformNextAnswer(VirtualEndpoint::Malformation kind);
    void setEmptyLastReport(bool on);
    void setAnswerLatencyMs(int ms);
    // The next answer comes this much later than the others.
    void delayNextAnswer(int ms);
    void setServiceSilenceMs(int ms); // quiet time after reboot or bootloader
    // The next answer arrives late: during the following request.
    void holdNextAnswer();
    // Input reports sent, exactly as given, before the next answer.
    void queueRawReports(const QVector<QByteArray> &reports);
    // About one millisecond per report in each direction, as full-speed USB.
    void setUsbTiming(bool on);
    int framesReceived() const;

    // --- The USB side, used by the virtual hidapi ------------------------------
    int open();
    // Drops the device off the bus: open connections fail with -1; the next
    // open finds it again.
    void unplug();
    int write(int connection, const unsigned char *data, size_t length);
    int read(int connection, unsigned char *data, size_t length, int timeoutMs);

private:
    VirtualEndpoint::Answer answer(const QByteArray &message);
    int indexOf(const QByteArray &path) const { return m_memory.indexOf(path); }

    const int m_outputCount;
    mutable QMutex m_mutex;
    QWaitCondition m_inputReady;
    QElapsedTimer m_clock;
    QStringList m_violations;
    VirtualMemory m_memory;
    VirtualFirmware m_firmware;
    VirtualEndpoint m_endpoint;
    bool m_usbTiming = false;
};
