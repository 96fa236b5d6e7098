#pragma once

#include "server/jsonrpcerror.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// One JSON-RPC 2.0 message as a client sends it in a text frame, and the
// messages the server sends back. Parameters go by name only; a batch is not
// taken, since every frame carries exactly one message.
class JsonRpcMessage
{
public:
    // Reads one frame. A frame that is not a request comes back with error()
    // set and, where the frame gave a usable one, its id.
    static JsonRpcMessage parse(const QByteArray &frame);

    bool isValid() const { return m_error.isNull(); }
    JsonRpcError error() const { return m_error; }
    // A notification (no id) gets no response, not even an error.
    bool isNotification() const { return !m_hasId; }
    QJsonValue id() const { return m_id; }
    QString method() const { return m_method; }
    QJsonObject params() const { return m_params; }

    static QByteArray result(const QJsonValue &id, const QJsonValue &result);
    static QByteArray error(const QJsonValue &id, const JsonRpcError &error);
    static QByteArray notification(const QString &method, const QJsonObject &params);

private:
    bool m_hasId = false;
    QJsonValue m_id = QJsonValue::Null;
    QString m_method;
    QJsonObject m_params;
    JsonRpcError m_error;
};
