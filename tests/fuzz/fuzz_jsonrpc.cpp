// One frame from a client of the server: any bytes give either a request
// (a method and named parameters) or an error that can be sent back, and
// every reply built from it is one JSON-RPC 2.0 object.
#include "server/jsonrpcmessage.h"
#include "tests/fuzz/fuzzapplication.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

namespace {

bool isReply(const QByteArray &frame, const QJsonValue &id)
{
    const QJsonDocument document = QJsonDocument::fromJson(frame);
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    return object.value(QStringLiteral("jsonrpc")) == QStringLiteral("2.0")
        && object.value(QStringLiteral("id")) == id
        && (object.contains(QStringLiteral("result")) != object.contains(QStringLiteral("error")));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(bytes), int(size));
    const JsonRpcMessage message = JsonRpcMessage::parse(frame);
    const QJsonValue id = message.id();
    // Only an id the client gave, and of a type it may have, goes back.
    FUZZ_CHECK(id.isNull() || id.isString() || id.isDouble());
    if (message.isValid()) {
        FUZZ_CHECK(!message.method().isEmpty());
        FUZZ_CHECK(message.error().isNull());
        if (!message.isNotification())
            FUZZ_CHECK(isReply(JsonRpcMessage::result(id, message.params()), id));
        return 0;
    }
    // Every bad frame is answered, with a standard code and words.
    FUZZ_CHECK(!message.isNotification());
    const int code = message.error().code();
    FUZZ_CHECK(code == JsonRpcError::ParseError || code == JsonRpcError::InvalidRequest
               || code == JsonRpcError::InvalidParams);
    FUZZ_CHECK(!message.error().message().isEmpty());
    FUZZ_CHECK(isReply(JsonRpcMessage::error(id, message.error()), id));
    return 0;
}
