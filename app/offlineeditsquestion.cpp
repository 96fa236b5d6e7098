/*
 * Builds the callback a device link calls with the number of edits made offline; each call opens a
 * modal question box over the parent.
 */
#include "app/offlineeditsquestion.h"

#include "widgets/messagebox.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

DeviceLink::OfflineEditsQuestion offlineEditsQuestion(QWidget *parent)
{
    // The guarded pointer becomes null if the parent widget is destroyed before the callback runs,
    // so the box then opens without a parent instead of on a dangling one.
    QPointer<QWidget> owner(parent);
    return [owner](int count) {
        QMessageBox box(owner);
        box.setObjectName(QStringLiteral("offlineEditsQuestion"));
        prepareMessageBox(box, QMessageBox::Question);
        // A count of 1 takes the singular wording; 3 gives "You changed 3 settings while no
        // processor was connected."
        box.setText(
            count == 1 ? QStringLiteral("You changed 1 setting while no processor was connected.")
                       : QStringLiteral("You changed %1 settings while no processor was connected.")
                             .arg(count));
        box.setInformativeText(
            QStringLiteral("Send your changes to the processor, or show the settings it holds "
                           "and drop your changes?"));
        QPushButton *send =
            box.addButton(QStringLiteral("Send my changes"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Use the processor's settings"), QMessageBox::RejectRole);
        box.setDefaultButton(send);
        box.exec();
        // Any way of closing the box other than clicking the send button gives false.
        return box.clickedButton() == send;
    };
}
