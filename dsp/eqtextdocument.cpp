#include "dsp/eqtextdocument.h"

QString EqTextFilter::describe() const
{
    QString text = number > 0
        ? QStringLiteral("Filter %1 (line %2): %3").arg(number).arg(line).arg(typeText)
        : QStringLiteral("Filter (line %1): %2").arg(line).arg(typeText);
    if (frequency > 0.0)
        text += QStringLiteral(" %1 Hz").arg(frequency, 0, 'g', 6);
    if (hasGain)
        text += QStringLiteral(" %1 dB").arg(gain, 0, 'f', 2);
    if (hasQ)
        text += QStringLiteral(" Q %1").arg(q, 0, 'f', 3);
    return text;
}
