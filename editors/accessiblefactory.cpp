#include "editors/accessiblefactory.h"

#include "editors/accessibleresponsegraph.h"
#include "editors/frequencyresponsegraph.h"
#include "widgets/accessiblefader.h"
#include "widgets/accessiblemeter.h"
#include "widgets/customslider.h"
#include "widgets/volumemeter.h"

#include <QAccessible>

QAccessibleInterface *accessibleInterfaceFor(const QString &className, QObject *object)
{
    // Qt asks once per class up the inheritance chain; answer on the most
    // derived one only.
    if (className == QLatin1String("CustomSlider") && AccessibleFader::faderOf(object))
        return new AccessibleFader(static_cast<CustomSlider *>(object));
    if (className == QLatin1String("VolumeMeter"))
        return new AccessibleMeter(static_cast<VolumeMeter *>(object));
    if (className == QLatin1String("FrequencyResponseGraph"))
        return new AccessibleResponseGraph(static_cast<FrequencyResponseGraph *>(object));
    return nullptr;
}

void installAccessibleInterfaces()
{
    // Qt keeps a factory once however often it is installed.
    QAccessible::installFactory(accessibleInterfaceFor);
}
