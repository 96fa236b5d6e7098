#include "protocol/wirevalue.h"

#include <QVector>
#include <QtEndian>

#include <cstring>

QByteArray floatToBytes(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(4, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

float floatFromBytes(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return 0.0f;
    const quint32 bits = qFromLittleEndian<quint32>(bytes.constData());
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray labelToBytes(const QString &text)
{
    QByteArray bytes(LabelBytes, '\0');
    const QVector<uint> codePoints = text.toUcs4();
    const int count = qMin(codePoints.size(), LabelCodePoints);
    for (int i = 0; i < count; ++i)
        qToLittleEndian(quint32(codePoints.at(i)), bytes.data() + 4 * i);
    return bytes;
}

bool labelFromBytes(const QByteArray &bytes, QString &text)
{
    if (bytes.size() != LabelBytes)
        return false;
    QString decoded;
    for (int i = 0; i < LabelCodePoints; ++i) {
        char32_t codePoint = qFromLittleEndian<quint32>(bytes.constData() + 4 * i);
        if (codePoint == 0)
            break;
        // Decoded here rather than by QString::fromUcs4, which turns some
        // invalid values (0x00A10000) into a NUL: written back, that NUL
        // would end the label at its first character.
        if (codePoint > QChar::LastValidCodePoint || QChar::isSurrogate(codePoint))
            codePoint = QChar::ReplacementCharacter;
        if (QChar::requiresSurrogates(codePoint)) {
            decoded.append(QChar(QChar::highSurrogate(codePoint)));
            decoded.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            decoded.append(QChar(char16_t(codePoint)));
        }
    }
    text = decoded;
    return true;
}

bool versionFromBytes(const QByteArray &bytes, QString &text)
{
    if (bytes.size() != VersionBytes || bytes.at(VersionBytes - 1) != 0)
        return false;
    text = QString::fromLatin1(bytes.constData(), int(qstrnlen(bytes.constData(), VersionBytes)));
    return true;
}
