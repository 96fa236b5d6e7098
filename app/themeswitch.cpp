#include "app/themeswitch.h"

#include "app/stylesheet.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QSettings>

namespace {

const QString themeKey = QStringLiteral("theme");

} // namespace

ThemeSwitch::ThemeSwitch(QSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{ }

bool ThemeSwitch::storedIsDark() const
{
    return m_settings.value(themeKey).toString() == QLatin1String("dark");
}

void ThemeSwitch::followAction(QAction *darkMode)
{
    m_darkMode = darkMode;
    connect(darkMode, &QAction::toggled, this, &ThemeSwitch::toggleDark);
}

void ThemeSwitch::applyStored()
{
    if (storedIsDark())
        switchToDark();
    else
        switchToLight();
}

void ThemeSwitch::switchToLight()
{
    if (applyApplicationTheme(false))
        m_settings.setValue(themeKey, QStringLiteral("light"));
}

void ThemeSwitch::switchToDark()
{
    if (!applyApplicationTheme(true))
        return;
    m_settings.setValue(themeKey, QStringLiteral("dark"));
    if (!m_darkMode)
        return;
    // Checking an unchecked switch reports back through toggleDark(true).
    // The dark sheet is on already: applying it again would only polish
    // every widget a second time.
    const QScopedValueRollback<bool> applying(m_applying, true);
    m_darkMode->setChecked(true);
}

void ThemeSwitch::toggleDark(bool dark)
{
    if (m_applying)
        return;
    if (dark)
        switchToDark();
    else
        switchToLight();
}
