#include "server/jsonrpcerror.h"

#include <QJsonObject>

JsonRpcError::JsonRpcError(int code, const QString &message, const QJsonValue &data)
    : m_code(code)
    , m_message(message)
    , m_data(data)
{ }

QJsonObject JsonRpcError::toJson() const
{
    QJsonObject error {{QStringLiteral("code"), m_code}, {QStringLiteral("message"), m_message}};
    if (!m_data.isUndefined())
        error.insert(QStringLiteral("data"), m_data);
    return error;
}
