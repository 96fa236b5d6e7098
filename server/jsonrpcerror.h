#pragma once

#include <QJsonValue>
#include <QString>

// A JSON-RPC 2.0 error: the standard codes, and the server's own for the
// device and the volume cap.
class JsonRpcError
{
public:
    enum Code {
        ParseError = -32700,
        InvalidRequest = -32600,
        MethodNotFound = -32601,
        InvalidParams = -32602,
        InternalError = -32603,
        NoDevice = -32001,
        DeviceFailed = -32002,
        AboveVolumeLimit = -32003,
    };

    JsonRpcError() = default;
    JsonRpcError(int code, const QString &message, const QJsonValue &data = QJsonValue::Undefined);

    bool isNull() const { return m_code == 0; }
    int code() const { return m_code; }
    QString message() const { return m_message; }
    QJsonValue data() const { return m_data; }

    // The error member of a response.
    QJsonObject toJson() const;

private:
    int m_code = 0;
    QString m_message;
    QJsonValue m_data = QJsonValue::Undefined;
};
