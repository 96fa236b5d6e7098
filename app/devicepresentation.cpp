#include "app/devicepresentation.h"

ConnectionIndicator connectionIndicator(bool connected)
{
    if (connected)
        return {QStringLiteral("Connected"), QStringLiteral("border-bottom:2px solid #00ff00;"),
                QStringLiteral("Read every setting from the processor again")};
    return {QStringLiteral("Connecting"), QStringLiteral("border-bottom:2px solid #ff0000;"),
            QStringLiteral("Look for the processor now")};
}

DacTabChoice chooseDacTab(const QString &previousText, const QString &text)
{
    DacTabChoice choice;
    if (text == previousText)
        return choice;
    choice.changed = true;
    if (text == QLatin1String("SABRE"))
        choice.visibleTab = DacTabChoice::SabreTab;
    else if (text == QLatin1String("AK449X"))
        choice.visibleTab = DacTabChoice::Ak449xTab;
    return choice;
}
