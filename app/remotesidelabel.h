#pragma once

#include <QString>

class QLabel;
class QWidget;

// The status bar's note of the machine the processor is reached through:
// "via ror-adadd on HOST".
QLabel *remoteSideLabel(const QString &host, QWidget *parent);
