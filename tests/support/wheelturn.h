#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

// A page that counts the wheel turns that reach it: those its children let
// through, as a scroll area would scroll for them.
class WheelPage : public QWidget
{
public:
    using QWidget::QWidget;
    int turns = 0;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++turns;
        event->accept();
    }
};

// Notches of the wheel (positive: away from the user) over the middle of
// `widget`, delivered as the window system's turn is: to the widget, then to
// each parent in turn while they ignore it. Qt passes a sent (not
// spontaneous) wheel event to the receiver alone, so the walk is done here.
// Returns the widget that took it, or null.
inline QWidget *turnWheel(QWidget *widget, int notches = 1)
{
    const QPoint global = widget->mapToGlobal(widget->rect().center());
    for (QWidget *receiver = widget; receiver; receiver = receiver->parentWidget()) {
        const QPointF position = receiver->mapFromGlobal(global);
        QWheelEvent event(position, QPointF(global), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        event.ignore();
        QApplication::sendEvent(receiver, &event);
        if (event.isAccepted())
            return receiver;
        if (receiver->isWindow())
            break;
    }
    return nullptr;
}
