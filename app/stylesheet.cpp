#include "app/stylesheet.h"

#include <QFile>
#include <QTextStream>
#include <QWidget>

bool applyStyleSheetFile(QWidget *widget, const QString &path)
{
    if (!widget)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    widget->setStyleSheet(stream.readAll());
    return true;
}

bool applyLightStyle(QWidget *widget)
{
    return applyStyleSheetFile(widget, QStringLiteral(":/light.qss"));
}

bool applyBlueStyle(QWidget *widget)
{
    return applyStyleSheetFile(widget, QStringLiteral(":/blue.qss"));
}
