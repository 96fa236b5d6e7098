#include "app/windowgeometry.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>

WindowGeometry::WindowGeometry(QWidget *window, QSettings *settings, const QString &key)
    : QObject(window)
    , m_window(window)
    , m_settings(settings)
    , m_key(key)
{
    // Qt moves a window that would land off every screen back onto one.
    const QByteArray stored = m_settings->value(m_key).toByteArray();
    if (!stored.isEmpty())
        m_window->restoreGeometry(stored);
    m_window->installEventFilter(this);
}

bool WindowGeometry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        m_settings->setValue(m_key, m_window->saveGeometry());
    return QObject::eventFilter(watched, event);
}
