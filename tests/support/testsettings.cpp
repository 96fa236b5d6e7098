#include "tests/support/testsettings.h"

#include <QSettings>

TestSettings::TestSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    clear();
}

TestSettings::~TestSettings() = default;

void TestSettings::clear()
{
    QSettings store("Quorvel", "ROR Adad");
    store.clear();
    store.sync();
}
