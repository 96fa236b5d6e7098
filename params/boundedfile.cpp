#include "params/boundedfile.h"

#include <QFile>
#include <QSaveFile>

namespace {
// Read in pieces so that a pipe cannot make one read allocate the whole limit
// up front.
constexpr qint64 ChunkBytes = 256 * 1024;

BoundedReadResult fail(BoundedReadResult result, QString *error, const QString &text)
{
    if (error)
        *error = text;
    return result;
}

QString tooLargeText(qint64 maxBytes)
{
    return QStringLiteral("the file is larger than %1").arg(byteSizeText(maxBytes));
}
} // namespace

BoundedReadResult readBoundedFile(const QString &path, qint64 maxBytes, QByteArray *bytes,
                                  QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(BoundedReadResult::CannotOpen, error, file.errorString());
    // The size of the open file, so it is the one that is read.
    if (!file.isSequential() && file.size() > maxBytes)
        return fail(BoundedReadResult::TooLarge, error, tooLargeText(maxBytes));

    QByteArray content;
    while (content.size() <= maxBytes) {
        const qint64 wanted = qMin(ChunkBytes, maxBytes + 1 - content.size());
        const QByteArray chunk = file.read(wanted);
        if (chunk.isEmpty())
            break;
        content.append(chunk);
    }
    if (content.size() > maxBytes)
        return fail(BoundedReadResult::TooLarge, error, tooLargeText(maxBytes));
    if (file.error() != QFileDevice::NoError)
        return fail(BoundedReadResult::ReadError, error, file.errorString());
    *bytes = content;
    return BoundedReadResult::Read;
}

QString byteSizeText(qint64 bytes)
{
    constexpr qint64 kibi = 1024;
    if (bytes >= kibi * kibi && bytes % (kibi * kibi) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (kibi * kibi));
    if (bytes >= kibi && bytes % kibi == 0)
        return QStringLiteral("%1 KB").arg(bytes / kibi);
    return QStringLiteral("%1 bytes").arg(bytes);
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("it cannot be written there (%1)").arg(file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(
            QStringLiteral("it could not be written in full, the disk may be full (%1)").arg(why));
    }
    if (!file.commit())
        return fail(QStringLiteral("it could not be written in full, the disk may be full (%1)")
                        .arg(file.errorString()));
    return true;
}
