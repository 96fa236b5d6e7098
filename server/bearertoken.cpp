#include "server/bearertoken.h"

#include <QFile>

BearerToken::BearerToken(const QByteArray &secret)
    : m_secret(secret)
{ }

BearerToken BearerToken::fromSecret(const QByteArray &secret)
{
    return BearerToken(secret.trimmed());
}

BearerToken BearerToken::fromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the token file %1: %2").arg(path, file.errorString());
        return {};
    }
    // A token is a short line; anything longer is not a token file.
    const QByteArray line = file.readLine(4096).trimmed();
    if (line.isEmpty()) {
        *error = QStringLiteral("the token file %1 holds no token on its first line").arg(path);
        return {};
    }
    return BearerToken(line);
}

bool BearerToken::accepts(const QByteArray &authorizationHeader) const
{
    if (m_secret.isEmpty())
        return false;
    const QByteArray header = authorizationHeader.trimmed();
    static const QByteArray scheme("bearer ");
    if (header.size() < scheme.size() || header.left(scheme.size()).toLower() != scheme)
        return false;
    const QByteArray offered = header.mid(scheme.size()).trimmed();
    // Every byte of the secret is compared whatever the first difference,
    // so the time does not tell how much of a guess was right.
    unsigned char difference = offered.size() == m_secret.size() ? 0 : 1;
    for (int i = 0; i < m_secret.size(); ++i) {
        const char offeredByte = i < offered.size() ? offered.at(i) : '\0';
        difference |= static_cast<unsigned char>(offeredByte ^ m_secret.at(i));
    }
    return difference == 0;
}
