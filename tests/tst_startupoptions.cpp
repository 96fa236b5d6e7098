#include "app/startupoptions.h"
#include "rorversion.h"

#include <QtTest>

using Action = StartupOptions::Action;
Q_DECLARE_METATYPE(StartupOptions::Action)

class TestStartupOptions : public QObject
{
    Q_OBJECT

private slots:
    void actionFor_data();
    void actionFor();
    void texts();
};

void TestStartupOptions::actionFor_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");

    QTest::newRow("none") << QStringList() << Action::Run;
    QTest::newRow("Qt options pass")
        << QStringList {"-platform", "offscreen", "-style", "Fusion"} << Action::Run;
    QTest::newRow("--help") << QStringList {"--help"} << Action::Help;
    QTest::newRow("-h among Qt options")
        << QStringList {"-platform", "offscreen", "-h"} << Action::Help;
    QTest::newRow("--version") << QStringList {"--version"} << Action::Version;
    QTest::newRow("first one wins") << QStringList {"--version", "--help"} << Action::Version;
    QTest::newRow("look-alikes run")
        << QStringList {"--helpme", "-version", "-help"} << Action::Run;
    QTest::newRow("after --") << QStringList {"--", "--help"} << Action::Run;
}

void TestStartupOptions::actionFor()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QCOMPARE(StartupOptions::actionFor(arguments), action);
}

void TestStartupOptions::texts()
{
    QCOMPARE(StartupOptions::versionText(QStringLiteral("ror-adad-demo")),
             QStringLiteral("ror-adad-demo " ROR_ADAD_VERSION "\n"));
    const QString help = StartupOptions::helpText(QStringLiteral("ror-adad"));
    QVERIFY(help.startsWith(QLatin1String("usage: ror-adad ")));
    for (const char *option : {"--help", "--version"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
}

QTEST_APPLESS_MAIN(TestStartupOptions)
#include "tst_startupoptions.moc"
