#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace Requests {
struct PluginBlockAck;
}

// Plugin images are read whole into memory. The processor's plugin memory is
// a small fraction of this; a larger file is refused before it is read.
inline constexpr qint64 MaxPluginImageSize = 4 * 1024 * 1024;

// Writes a plugin image to the device block by block and reads it back to
// compare, one request at a time. The class only turns responses into the next
// request and into what the progress window and the user should see; the
// sequencer sends the requests and shows the results.
class PluginTransfer
{
public:
    enum class Phase { Idle, Writing, Verifying };

    // Bounds on the two answers that would otherwise repeat a request forever
    // while the frameless, application-modal progress window blocks the user.
    struct Limits
    {
        // Restarts from offset 0 after the first block was answered with code 8.
        int firstBlockRestarts = 50;
        // Read-back answers in a row that carry no data bytes.
        int emptyReadBacks = 50;
    };

    // What to do after start() or onResponse().
    struct Step
    {
        QByteArray request; // to send next; empty when the transfer has ended
        int progress = -1; // new value of the progress bar, -1 leaves it
        QString label; // new progress label, a null string leaves it
        bool showProgress = false; // the transfer (re)started: show the progress window
        QString message; // the outcome for the user once the transfer has ended
        bool succeeded = false;
        // Errors put the sequencer to Idle before the message box opens; the
        // verification outcomes only after it was closed, so that no other
        // exchange starts while the box is open.
        bool idleAfterMessage = false;

        bool ended() const { return request.isEmpty(); }
    };

    PluginTransfer() = default;
    explicit PluginTransfer(Limits limits);

    // Replaces the image for the next start(); a transfer in progress keeps
    // the image it started with. While none runs, the single steps below
    // work on the new image from its start.
    void setImage(const QByteArray &image);
    const QByteArray &image() const { return m_image; }
    Phase phase() const { return m_phase; }
    // While writing the image bytes sent, while verifying the bytes compared.
    qint32 offset() const { return m_offset; }
    qint32 blockCount() const { return m_blockCount; }

    // Begins writing the image from offset 0.
    Step start();
    // Advances with the device's answer to the request last handed out.
    Step onResponse(const QByteArray &response);

    // Single steps on the transfer's own image and position, the same ones
    // start() and onResponse() take, for a caller that drives the exchange.
    // The block request at offset(), advancing offset() and blockCount();
    // empty once the whole image has been sent.
    QByteArray takeBlock();
    // The read-back request at offset(); empty at the end of the image.
    QByteArray readBackRequest() const;
    // Compares a read-back answer with the image at offset() and advances
    // past the bytes compared; false for a mismatch, and false with offset()
    // unchanged for an answer that is not a successful read-back.
    bool acceptReadBack(const QByteArray &response);

private:
    Step beginWriting();
    Step onBlockAnswer(const QByteArray &response);
    Step onReadBackAnswer(const QByteArray &response);
    Step beginVerifying();
    int percentDone() const;
    Step finish(const QString &message, bool verified, bool succeeded = false);

    Limits m_limits;
    QByteArray m_image;
    QByteArray m_sending; // the image of the transfer in progress
    Phase m_phase = Phase::Idle;
    qint32 m_offset = 0;
    qint32 m_blockCount = 0;
    qint32 m_blockStart = 0; // offset of the block last handed out
    int m_restarts = 0;
    int m_emptyReadBacks = 0;
};

// What the user reads when a block was not taken: where in the image (block
// number from 1, byte offset of its start) and what the device answered.
QString pluginBlockFailureText(int block, qint32 blockStart, int imageSize,
                               const Requests::PluginBlockAck &ack);
// The question before a plugin is written.
QString pluginConfirmationText(const QString &fileName, qint64 size);
// "1 byte", "1000 bytes".
QString pluginSizeText(qint64 size);
