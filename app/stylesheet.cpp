#include "app/stylesheet.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

namespace {

bool readSheet(const QString &path, QString *sheet)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    *sheet = QString::fromUtf8(file.readAll());
    return true;
}

} // namespace

bool applyStyleSheetFile(QWidget *widget, const QString &path)
{
    QString sheet;
    if (!widget || !readSheet(path, &sheet))
        return false;
    widget->setStyleSheet(sheet);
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

bool applyApplicationTheme(bool dark)
{
    QString sheet;
    if (!qApp
        || !readSheet(dark ? QStringLiteral(":/blue.qss") : QStringLiteral(":/light.qss"), &sheet))
        return false;
    if (qApp->styleSheet() != sheet)
        qApp->setStyleSheet(sheet);
    return true;
}
