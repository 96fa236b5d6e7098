#include "app/remotesidelabel.h"

#include <QLabel>

QLabel *remoteSideLabel(const QString &host, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("via ror-adadd on %1").arg(host), parent);
    label->setObjectName(QStringLiteral("remoteSideLabel"));
    // The host comes from the address the user typed.
    label->setTextFormat(Qt::PlainText);
    // Apart from the device's state before it.
    label->setContentsMargins(label->fontMetrics().averageCharWidth() * 2, 0, 0, 0);
    label->setToolTip(QStringLiteral("The processor is reached through the server ror-adadd"));
    return label;
}
