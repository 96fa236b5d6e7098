#include "support/testsettings.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

// The guard every other test relies on: the tool's settings store must land in
// the private directory, never in the user's configuration.
class TestTestSettings : public QObject
{
    Q_OBJECT

private slots:
    void storeLivesInTemporaryDirectory()
    {
        TestSettings settings;
        {
            QSettings store("Quorvel", "ROR Adad");
            store.setValue("theme", "dark");
            store.sync();
            QVERIFY2(store.fileName().startsWith(settings.path()), qPrintable(store.fileName()));
        }
        settings.clear();
        QSettings store("Quorvel", "ROR Adad");
        QVERIFY(!store.contains("theme"));
    }
};

QTEST_APPLESS_MAIN(TestTestSettings)
#include "tst_testsettings.moc"
