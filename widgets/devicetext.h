#pragma once

#include <QString>

// Text that comes from the device (channel labels, version strings, the DAC
// model) is shown exactly as it was sent. Labels showing it use
// Qt::PlainText; the two places below would otherwise read markup in it.

// A tool tip shows rich text when Qt::mightBeRichText says so: such text is
// escaped and wrapped so that "<b>x</b>" shows those characters. Other text
// is returned unchanged.
QString plainToolTip(const QString &text);

// Group box titles and buttons take "&x" as a keyboard shortcut and hide the
// ampersand; doubling it shows one.
QString escapeMnemonics(QString text);
