#include "widgets/messagebox.h"

QString programName()
{
    return QStringLiteral("ROR Adad");
}

QMessageBox::Icon messageIcon(const QString &text)
{
    if (text.startsWith(QLatin1String("Error")) || text.contains(QLatin1String("failed"))
        || text.contains(QLatin1String("not saved"))
        || text.contains(QLatin1String("not exported")))
        return QMessageBox::Critical;
    if (text.contains(QLatin1String("Nothing was sent")))
        return QMessageBox::Warning;
    return QMessageBox::Information;
}

void prepareMessageBox(QMessageBox &box, QMessageBox::Icon icon)
{
    box.setWindowTitle(programName());
    box.setIcon(icon);
    box.setTextFormat(Qt::PlainText);
}

void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(parent);
    prepareMessageBox(box, icon);
    box.setText(text);
    box.exec();
}
