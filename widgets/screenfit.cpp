#include "widgets/screenfit.h"

#include <QScreen>
#include <QWidget>

namespace {
// The window manager's title bar and frame around the window.
constexpr int frameAllowance = 48;
} // namespace

QSize fittedToScreen(const QWidget *window, QSize size)
{
    if (const QScreen *screen = window->screen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(0, frameAllowance));
    return size.expandedTo(window->minimumSizeHint());
}
