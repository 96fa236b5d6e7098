#pragma once

#include <QSize>

class QWidget;

// `size`, cut to the available area of the screen `window` opens on, less
// room for its title bar and frame, and never below its minimum size hint.
QSize fittedToScreen(const QWidget *window, QSize size);
