#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The program's name: the title of every message box it opens.
QString programName();

// The icon for a message of the tool: a failure ("Error: …", "… failed!") is
// critical, a refusal for want of a device a warning, anything else
// information.
QMessageBox::Icon messageIcon(const QString &text);

// Gives `box` the program's name as title and the icon of its kind; its text
// is plain (messages may quote file names and the device's labels).
void prepareMessageBox(QMessageBox &box, QMessageBox::Icon icon);

// A modal message box over `parent`; returns when it is closed.
void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text);
