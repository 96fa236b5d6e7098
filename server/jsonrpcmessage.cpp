#include "server/jsonrpcmessage.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {

const QString Version = QStringLiteral("2.0");

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

JsonRpcMessage JsonRpcMessage::parse(const QByteArray &frame)
{
    JsonRpcMessage message;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(frame, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        message.m_error = JsonRpcError(JsonRpcError::ParseError,
                                       QStringLiteral("Parse error: %1 at offset %2")
                                           .arg(parseError.errorString())
                                           .arg(parseError.offset));
        // The id is unknown, so the error goes out with a null id.
        message.m_hasId = true;
        return message;
    }
    if (!document.isObject()) {
        message.m_error = JsonRpcError(JsonRpcError::InvalidRequest,
                                       QStringLiteral("Invalid request: one request object per "
                                                      "frame (batches are not taken)"));
        message.m_hasId = true;
        return message;
    }
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("id"));
    // An id of the wrong type cannot be echoed back: answer with null.
    const bool idUsable = id.isString() || id.isDouble() || id.isNull();
    message.m_hasId = true;
    message.m_id = idUsable ? id : QJsonValue(QJsonValue::Null);
    if (!id.isUndefined() && !idUsable) {
        message.m_error = JsonRpcError(JsonRpcError::InvalidRequest,
                                       QStringLiteral("Invalid request: \"id\" must be a "
                                                      "string, a number or null"));
        return message;
    }
    // Beyond 2^53 a number is not kept exactly, and the answer would carry
    // another id than the one the client waits for.
    if (id.isDouble() && std::abs(id.toDouble()) > 9007199254740992.0) {
        message.m_id = QJsonValue(QJsonValue::Null);
        message.m_error = JsonRpcError(JsonRpcError::InvalidRequest,
                                       QStringLiteral("Invalid request: a numeric \"id\" must "
                                                      "be within \u00b12^53"));
        return message;
    }
    if (object.value(QStringLiteral("jsonrpc")) != Version) {
        message.m_error = JsonRpcError(JsonRpcError::InvalidRequest,
                                       QStringLiteral("Invalid request: \"jsonrpc\" must be "
                                                      "\"2.0\""));
        return message;
    }
    const QJsonValue method = object.value(QStringLiteral("method"));
    if (!method.isString() || method.toString().isEmpty()) {
        message.m_error = JsonRpcError(JsonRpcError::InvalidRequest,
                                       QStringLiteral("Invalid request: \"method\" must be a "
                                                      "non-empty string"));
        return message;
    }
    message.m_method = method.toString();
    const QJsonValue params = object.value(QStringLiteral("params"));
    if (params.isArray()) {
        message.m_error = JsonRpcError(JsonRpcError::InvalidParams,
                                       QStringLiteral("Invalid params: parameters go by name "
                                                      "(an object), not by position"));
        return message;
    }
    if (!params.isUndefined() && !params.isObject()) {
        message.m_error = JsonRpcError(JsonRpcError::InvalidRequest,
                                       QStringLiteral("Invalid request: \"params\" must be an "
                                                      "object"));
        return message;
    }
    message.m_params = params.toObject();
    // Only now is it a well-formed notification: malformed ones still get an
    // error, with a null id, so that the client learns of its mistake.
    message.m_hasId = !id.isUndefined();
    return message;
}

QByteArray JsonRpcMessage::result(const QJsonValue &id, const QJsonValue &result)
{
    return compact({{QStringLiteral("jsonrpc"), Version},
                    {QStringLiteral("id"), id},
                    {QStringLiteral("result"), result}});
}

QByteArray JsonRpcMessage::error(const QJsonValue &id, const JsonRpcError &error)
{
    return compact({{QStringLiteral("jsonrpc"), Version},
                    {QStringLiteral("id"), id},
                    {QStringLiteral("error"), error.toJson()}});
}

QByteArray JsonRpcMessage::notification(const QString &method, const QJsonObject &params)
{
    return compact({{QStringLiteral("jsonrpc"), Version},
                    {QStringLiteral("method"), method},
                    {QStringLiteral("params"), params}});
}
