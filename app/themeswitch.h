#pragma once

#include <QObject>

class QAction;
class QSettings;

// The light and the dark theme: which one is on, which one the settings
// remember, and the menu's "Dark mode" switch that toggles between them.
class ThemeSwitch : public QObject
{
    Q_OBJECT

public:
    // Reads and writes the choice in `settings`, which outlives it.
    explicit ThemeSwitch(QSettings &settings, QObject *parent = nullptr);

    // Whether the settings ask for the dark theme; anything but exactly
    // "dark" means light.
    bool storedIsDark() const;
    // The switch checked while the dark theme is on; `darkMode` toggles it.
    void followAction(QAction *darkMode);
    // Applies the remembered theme and writes it back, which turns a missing
    // or unknown value into "light".
    void applyStored();

public slots:
    void switchToLight();
    void switchToDark();
    // The dark-mode switch toggled: dark when checked, light otherwise.
    void toggleDark(bool dark);

private:
    QSettings &m_settings;
    QAction *m_darkMode = nullptr;
    bool m_applying = false;
};
