#include "device/plugintransfer.h"

#include "protocol/logcategories.h"
#include "protocol/protocol.h"
#include "protocol/requests.h"

#include <QDebug>

PluginTransfer::PluginTransfer(Limits limits)
    : m_limits(limits)
{ }

void PluginTransfer::setImage(const QByteArray &image)
{
    m_image = image;
    if (m_phase == Phase::Idle) {
        m_sending = image;
        m_offset = 0;
        m_blockCount = 0;
    }
}

PluginTransfer::Step PluginTransfer::start()
{
    m_sending = m_image;
    m_restarts = 0;
    m_emptyReadBacks = 0;
    return beginWriting();
}

PluginTransfer::Step PluginTransfer::onResponse(const QByteArray &response)
{
    switch (m_phase) {
    case Phase::Writing:
        return onBlockAnswer(response);
    case Phase::Verifying:
        return onReadBackAnswer(response);
    case Phase::Idle:
        break;
    }
    // An answer while no transfer runs changes nothing.
    return {};
}

PluginTransfer::Step PluginTransfer::beginWriting()
{
    m_offset = 0;
    m_blockCount = 0;
    Step step;
    step.request = takeBlock();
    if (step.ended())
        return finish(QStringLiteral("Error: can't start plugin writing."), false);
    m_phase = Phase::Writing;
    step.label = QStringLiteral("Writing plugin...");
    step.progress = 0;
    step.showProgress = true;
    return step;
}

PluginTransfer::Step PluginTransfer::onBlockAnswer(const QByteArray &response)
{
    const Requests::PluginBlockAck ack = Requests::checkPluginBlockAck(response);
    if (ack.ok) {
        Step step;
        step.progress = percentDone();
        step.request = takeBlock();
        if (!step.ended())
            return step;
        return beginVerifying();
    }
    // Code 8 on the first block: the device was not ready for the image yet,
    // so the whole image goes again from the start, a bounded number of times.
    if (m_blockCount == 1 && ack.code == Protocol::StatusBusyErasing
        && m_restarts < m_limits.firstBlockRestarts) {
        ++m_restarts;
        return beginWriting();
    }
    return finish(pluginBlockFailureText(m_blockCount, m_blockStart, m_sending.size(), ack), false);
}

PluginTransfer::Step PluginTransfer::beginVerifying()
{
    m_offset = 0;
    Step step;
    step.request = readBackRequest();
    if (step.ended())
        return finish(QStringLiteral("Error: can't start plugin verification."), false);
    m_phase = Phase::Verifying;
    step.label = QStringLiteral("Verifying plugin...");
    step.progress = 0;
    return step;
}

PluginTransfer::Step PluginTransfer::onReadBackAnswer(const QByteArray &response)
{
    const qint32 before = m_offset;
    if (!acceptReadBack(response))
        return finish(QStringLiteral("Plugin verification failed!"), true);
    // An answer without data leaves the offset where it was, and the same
    // bytes are asked for again; only so many times in a row.
    if (m_offset == before) {
        if (++m_emptyReadBacks > m_limits.emptyReadBacks) {
            qCDebug(lcDevice) << "plugin read-back brought no data" << m_emptyReadBacks
                              << "times in a row";
            return finish(QStringLiteral("Plugin verification failed!"), true);
        }
    } else {
        m_emptyReadBacks = 0;
    }
    Step step;
    step.progress = percentDone();
    step.request = readBackRequest();
    if (!step.ended())
        return step;
    Step done = finish(
        QStringLiteral("The plugin has been written successfully! Restart the device, please."),
        true, true);
    done.progress = step.progress;
    return done;
}

QByteArray PluginTransfer::takeBlock()
{
    const QByteArray request = Requests::pluginBlock(m_sending, m_offset);
    if (!request.isEmpty()) {
        m_blockStart = m_offset;
        m_offset += Requests::pluginBlockLength(m_sending.size(), m_offset);
        ++m_blockCount;
    }
    return request;
}

QByteArray PluginTransfer::readBackRequest() const
{
    if (m_offset >= m_sending.size())
        return {};
    return Requests::pluginReadBack(m_offset);
}

bool PluginTransfer::acceptReadBack(const QByteArray &response)
{
    return Requests::verifyPluginReadBack(response, m_sending, m_offset);
}

int PluginTransfer::percentDone() const
{
    // 64-bit so that images beyond 21 MB don't overflow the product.
    return m_sending.isEmpty() ? 0 : int(qint64(m_offset) * 100 / m_sending.size());
}

PluginTransfer::Step PluginTransfer::finish(const QString &message, bool verified, bool succeeded)
{
    m_phase = Phase::Idle;
    Step step;
    step.message = message;
    step.succeeded = succeeded;
    step.idleAfterMessage = verified;
    return step;
}

QString pluginBlockFailureText(int block, qint32 blockStart, int imageSize,
                               const Requests::PluginBlockAck &ack)
{
    const QString where =
        QStringLiteral("block %1 (byte offset %2 of %3)").arg(block).arg(blockStart).arg(imageSize);
    if (!ack.received)
        return QStringLiteral("Error: the device gave no valid answer to the plugin image at %1. "
                              "The plugin was not written completely.")
            .arg(where);
    return QStringLiteral("Error: the device refused the plugin image at %1: it answered with "
                          "code %2. The plugin was not written completely.")
        .arg(where)
        .arg(ack.code);
}

QString pluginConfirmationText(const QString &fileName, qint64 size)
{
    return QStringLiteral("Write the plugin %1 (%2) to the processor?\n\n"
                          "Do not unplug the processor or switch it off until the transfer "
                          "has ended.")
        .arg(fileName, pluginSizeText(size));
}

QString pluginSizeText(qint64 size)
{
    return size == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(size);
}
