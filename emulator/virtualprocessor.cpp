#include "emulator/virtualprocessor.h"

#include <QMutexLocker>
#include <QThread>

#include <cstring>

namespace {

constexpr int FirmwareVersionId = 33;
constexpr int PluginVersionId = 34;
constexpr int DacModelId = 35;
// What the remote control reaches.
constexpr char RemoteMasterVolumeId = 6;
constexpr char RemoteInputSourceId = 40;
constexpr unsigned long UsbReportMs = 1;

} // namespace

VirtualProcessor::VirtualProcessor(int outputCount)
    : m_outputCount(outputCount)
    , m_memory(outputCount)
    , m_firmware(m_memory, m_violations)
    , m_endpoint([this](const QByteArray &message) { return answer(message); }, m_violations)
{
    m_clock.start();
    m_memory.setText(FirmwareVersionId, QStringLiteral("2.4.1"));
    m_memory.setText(PluginVersionId, QStringLiteral("1.0.7"));
    m_memory.setText(DacModelId, QStringLiteral("SABRE"));
}

VirtualEndpoint::Answer VirtualProcessor::answer(const QByteArray &message)
{
    VirtualEndpoint::Answer result;
    result.response = m_firmware.handle(message);
    result.thenSilent = m_firmware.takeServiceRequest();
    return result;
}

void VirtualProcessor::setDacModel(const QString &model)
{
    QMutexLocker locker(&m_mutex);
    m_memory.setText(DacModelId, model);
}

void VirtualProcessor::setFirmwareVersion(const QString &version)
{
    QMutexLocker locker(&m_mutex);
    m_memory.setText(FirmwareVersionId, version);
}

void VirtualProcessor::setPluginVersion(const QString &version)
{
    QMutexLocker locker(&m_mutex);
    m_memory.setText(PluginVersionId, version);
}

void VirtualProcessor::setLevelSimulation(bool on)
{
    QMutexLocker locker(&m_mutex);
    m_memory.setLevelSimulation(on);
}

QVector<VirtualParameter> VirtualProcessor::parameters() const
{
    QMutexLocker locker(&m_mutex);
    return m_memory.parameters();
}

bool VirtualProcessor::hasParameter(const QByteArray &path) const
{
    QMutexLocker locker(&m_mutex);
    return indexOf(path) >= 0;
}

QByteArray VirtualProcessor::value(const QByteArray &path) const
{
    QMutexLocker locker(&m_mutex);
    const int index = indexOf(path);
    return index < 0 ? QByteArray() : m_memory.read(index);
}

bool VirtualProcessor::setValue(const QByteArray &path, const QByteArray &bytes)
{
    QMutexLocker locker(&m_mutex);
    const int index = indexOf(path);
    return index >= 0 && m_memory.store(index, bytes);
}

void VirtualProcessor::remoteSetMasterVolume(float db)
{
    QMutexLocker locker(&m_mutex);
    const int index = indexOf(QByteArray(1, RemoteMasterVolumeId));
    if (index >= 0)
        m_memory.store(index, VirtualParameterMap::floatBytes(db));
}

void VirtualProcessor::remoteSelectPreset(int preset)
{
    QMutexLocker locker(&m_mutex);
    m_memory.selectPreset(preset);
}

void VirtualProcessor::remoteSelectInputSource(int source)
{
    QMutexLocker locker(&m_mutex);
    const int index = indexOf(QByteArray(1, RemoteInputSourceId));
    if (index >= 0)
        m_memory.store(index, QByteArray(1, char(source)));
}

int VirtualProcessor::activePreset() const
{
    QMutexLocker locker(&m_mutex);
    return m_memory.activePreset();
}

QByteArray VirtualProcessor::presetValue(int preset, const QByteArray &path) const
{
    QMutexLocker locker(&m_mutex);
    const int index = indexOf(path);
    return index < 0 ? QByteArray() : m_memory.presetValue(preset, index);
}

bool VirtualProcessor::setPresetValue(int preset, const QByteArray &path, const QByteArray &bytes)
{
    QMutexLocker locker(&m_mutex);
    const int index = indexOf(path);
    return index >= 0 && m_memory.storePresetValue(preset, index, bytes);
}

QByteArray VirtualProcessor::pluginMemory() const
{
    QMutexLocker locker(&m_mutex);
    return m_memory.plugin;
}

void VirtualProcessor::setPluginMemory(const QByteArray &bytes)
{
    QMutexLocker locker(&m_mutex);
    m_memory.plugin = bytes;
}

QByteArray VirtualProcessor::handleMessage(const QByteArray &request)
{
    QMutexLocker locker(&m_mutex);
    return m_firmware.handle(request);
}

QVector<VirtualRequest> VirtualProcessor::requestLog() const
{
    QMutexLocker locker(&m_mutex);
    // A buffer of the caller's own. A shared copy would leave the caller's
    // reads and the HID thread's next append on one buffer, ordered only by
    // the relaxed check of its reference count.
    return QVector<VirtualRequest>(m_firmware.log.cbegin(), m_firmware.log.cend());
}

void VirtualProcessor::clearRequestLog()
{
    QMutexLocker locker(&m_mutex);
    m_firmware.log.clear();
}

QStringList VirtualProcessor::protocolViolations() const
{
    QMutexLocker locker(&m_mutex);
    return m_violations;
}

void VirtualProcessor::clearProtocolViolations()
{
    QMutexLocker locker(&m_mutex);
    m_violations.clear();
}

void VirtualProcessor::injectStatus(const QByteArray &path, signed char status)
{
    QMutexLocker locker(&m_mutex);
    m_firmware.injectedStatus.insert(path, status);
}

void VirtualProcessor::clearInjectedStatuses()
{
    QMutexLocker locker(&m_mutex);
    m_firmware.injectedStatus.clear();
}

void VirtualProcessor::setEraseBusyAnswers(int count)
{
    QMutexLocker locker(&m_mutex);
    m_firmware.eraseBusyAnswers = count;
}

void VirtualProcessor::setPluginReadChunk(int bytes)
{
    QMutexLocker locker(&m_mutex);
    m_firmware.pluginReadChunk = bytes;
}

void VirtualProcessor::setPluginCapacity(int bytes)
{
    QMutexLocker locker(&m_mutex);
    m_firmware.pluginCapacity = bytes;
}

void VirtualProcessor::setExpectedPluginSize(int bytes)
{
    QMutexLocker locker(&m_mutex);
    m_firmware.expectedPluginSize = bytes;
}

void VirtualProcessor::setSilent(bool silent)
{
    QMutexLocker locker(&m_mutex);
    m_endpoint.silent = silent;
}

void VirtualProcessor::clearFaults()
{
    QMutexLocker locker(&m_mutex);
    m_endpoint.clearFaults();
    m_firmware.injectedStatus.clear();
}

void VirtualProcessor::corruptNextAnswers(int count)
{
    QMutexLocker locker(&m_mutex);
    m_endpoint.corruptAnswers = count;
}

void VirtualProcessor::precedeNextAnswersWithCorruptCopy(int count)
{
    QMutexLocker locker(&m_mutex);
    m_endpoint.corruptCopies = count;
}

void VirtualProcessor::malformNextAnswer(VirtualEndpoint::Malformation kind)
{
    QMutexLocker locker(&m_mutex);
    m_endpoint.malformations.append(kind);
}

void VirtualProcessor::setEmptyLastReport(bool on)
{
    QMutexLocker locker(&m_mutex);
    m_endpoint.emptyLastReport = on;
}

void VirtualProcessor::setAnswerLatencyMs(int ms)
{
    QMutexLocker locker(&m_mutex);
    m_endpoint.answerLatencyMs = ms;
}

void VirtualProcessor::delayNextAnswer(int ms)
{
    QMutexLocker locker(&m_mutex);
    m_endpoint.extraLatencyMs.enqueue(ms);
}

void VirtualProcessor::setServiceSilenceMs(int ms)
{
    QMutexLocker locker(&m_mutex);
    m_endpoint.serviceSilenceMs = ms;
}

void VirtualProcessor::holdNextAnswer()
{
    QMutexLocker locker(&m_mutex);
    m_endpoint.holdNextAnswer = true;
}

void VirtualProcessor::queueRawReports(const QVector<QByteArray> &reports)
{
    QMutexLocker locker(&m_mutex);
    for (const QByteArray &report : reports)
        m_endpoint.rawReports.enqueue(report);
}

void VirtualProcessor::setUsbTiming(bool on)
{
    QMutexLocker locker(&m_mutex);
    m_usbTiming = on;
}

int VirtualProcessor::framesReceived() const
{
    QMutexLocker locker(&m_mutex);
    return m_endpoint.framesReceived;
}

int VirtualProcessor::open()
{
    QMutexLocker locker(&m_mutex);
    return m_endpoint.open();
}

void VirtualProcessor::unplug()
{
    QMutexLocker locker(&m_mutex);
    m_endpoint.unplug();
    m_inputReady.wakeAll();
}

int VirtualProcessor::write(int connection, const unsigned char *data, size_t length)
{
    bool timing;
    int result;
    {
        QMutexLocker locker(&m_mutex);
        timing = m_usbTiming;
        result = m_endpoint.write(connection, data, length, m_clock.elapsed());
        m_inputReady.wakeAll();
    }
    if (timing && result >= 0)
        QThread::msleep(UsbReportMs);
    return result;
}

int VirtualProcessor::read(int connection, unsigned char *data, size_t length, int timeoutMs)
{
    QMutexLocker locker(&m_mutex);
    const qint64 deadline = timeoutMs < 0 ? -1 : m_clock.elapsed() + timeoutMs;
    for (;;) {
        if (!m_endpoint.isOpen(connection))
            return -1;
        const qint64 now = m_clock.elapsed();
        qint64 nextReadyAt = -1;
        const QByteArray report = m_endpoint.take(now, &nextReadyAt);
        if (!report.isEmpty()) {
            const size_t count = qMin(length, static_cast<size_t>(report.size()));
            std::memcpy(data, report.constData(), count);
            const bool timing = m_usbTiming;
            locker.unlock();
            if (timing)
                QThread::msleep(UsbReportMs);
            return static_cast<int>(count);
        }
        if (deadline >= 0 && now >= deadline)
            return 0;
        qint64 until = deadline;
        if (nextReadyAt >= 0 && (until < 0 || nextReadyAt < until))
            until = nextReadyAt;
        if (until < 0)
            m_inputReady.wait(&m_mutex);
        else
            m_inputReady.wait(&m_mutex, static_cast<unsigned long>(qMax<qint64>(1, until - now)));
    }
}
