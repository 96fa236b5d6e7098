#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// The processor's command set as pure functions on byte arrays: builders turn an
// address path, a value or a plugin block into request bytes, checks turn a
// response (checksum already removed) into a small result record. Nothing here
// knows about nodes, widgets or the transport.
namespace Requests {

// Command 0x01: 01, address length, address bytes.
QByteArray readParameter(const QByteArray &addressPath);
// Command 0x02: 02, address length, address bytes, value bytes.
QByteArray writeParameter(const QByteArray &addressPath, const QByteArray &valueBytes);

// Number of image bytes that the block at this offset carries (0 when the
// whole image has been sent or the offset is out of range).
int pluginBlockLength(int imageSize, qint32 offset);
// Command 0x04 for the block of the image that starts at the offset, padded
// with zero bytes to whole 32-bit words; empty when nothing is left to send.
QByteArray pluginBlock(const QByteArray &image, qint32 offset);
// Command 0x03: read the stored plugin from the offset on.
QByteArray pluginReadBack(qint32 offset);

// Commands 0x05 and 0x06, each carrying the service confirmation value.
QByteArray reboot();
QByteArray runBootloader();

struct ReadResult
{
    bool received = false; // a read response came back (command 0x01, status present)
    bool ok = false; // ... with status 0
    bool applied = false; // ... and the node took the value bytes
};

// Checks a read response. When apply is true and the status is 0, hands the
// value bytes (byte 2 on) to setFromBytes, whose result becomes applied.
ReadResult parseReadResponse(const QByteArray &response, bool apply,
                             const std::function<bool(const QByteArray &)> &setFromBytes);

// True for 02 00 (trailing bytes allowed); logs the response otherwise.
bool isWriteAcknowledged(const QByteArray &response);

struct PluginBlockAck
{
    bool received = false; // exactly two bytes, command 0x04
    bool ok = false; // ... and status 0
    qint32 code = 0; // the status, sign-extended, when it is not 0
};

PluginBlockAck checkPluginBlockAck(const QByteArray &response);

// Compares the data bytes of a read-back response with the image at the
// offset (never past the image's end) and advances the offset by the number
// of bytes compared. False, offset unchanged, for anything but 03 00 ....
bool verifyPluginReadBack(const QByteArray &response, const QByteArray &image, qint32 &offset);

} // namespace Requests
