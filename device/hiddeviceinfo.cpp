#include "device/hiddeviceinfo.h"

#include <QStringList>

QString HidDeviceInfo::label() const
{
    QStringList parts;
    const QString name = QStringList({manufacturer, product}).join(QLatin1Char(' ')).trimmed();
    if (!name.isEmpty())
        parts << name;
    if (!serial.isEmpty())
        parts << QStringLiteral("serial %1").arg(serial);
    const QString where = QString::fromLocal8Bit(path);
    return parts.isEmpty() ? where
                           : QStringLiteral("%1 (%2)").arg(where, parts.join(QStringLiteral(", ")));
}
