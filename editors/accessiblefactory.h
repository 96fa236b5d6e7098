#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The accessible interfaces of the widgets Qt's own say nothing useful about
// (fader, level meter, response graph). Install once before the first window
// is shown; installing again does nothing.
void installAccessibleInterfaces();

// The factory itself: null for any object it does not know.
QAccessibleInterface *accessibleInterfaceFor(const QString &className, QObject *object);
