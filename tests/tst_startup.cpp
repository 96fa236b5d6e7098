#include "app/channelcount.h"
#include "app/channelschoice.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "support/testsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {

// runRorAdad creates its own application object and runs two event loops, so
// the test drives it from inside: a routine registered to run whenever an
// application object is created starts a timer that plays the user.
struct Scenario
{
    QString button; // the choice window's button to press; empty: close the window
    int exitCode = 0; // the main window's loop ends with this code; 0: close the window
    bool remember = false; // check "Remember this choice" first
};

struct Observed
{
    QString style;
    bool choiceShown = false;
    QString choiceSheet;
    bool choiceHiddenWhenMainShown = false;
    int windowChannels = -1;
    int globalChannels = -1;
    QString windowSheet;
    bool fileSizeSignalIgnored = false;
    bool timedOut = false;
};

Scenario scenario;
Observed observed;

template<typename T> T *visibleTopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *match = qobject_cast<T *>(widget); match && match->isVisible())
            return match;
    }
    return nullptr;
}

void playUser()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    auto ticks = std::make_shared<int>(0);
    auto choiceDone = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, choiceDone] {
        if (++*ticks > 500) {
            observed.timedOut = true;
            timer->stop();
            QApplication::exit(99);
            return;
        }
        if (!*choiceDone) {
            if (auto *choice = visibleTopLevel<ChannelsChoice>()) {
                *choiceDone = true;
                observed.choiceShown = true;
                observed.style = QApplication::style()->objectName();
                observed.choiceSheet = choice->styleSheet();
                choice->findChild<QCheckBox *>(QStringLiteral("rememberChoice"))
                    ->setChecked(scenario.remember);
                if (scenario.button.isEmpty())
                    choice->close();
                else
                    choice->findChild<QPushButton *>(scenario.button)->click();
                return;
            }
            // A remembered variant: straight to the main window. (Its theme
            // may have wrapped the style in the style sheet's already.)
            if (!visibleTopLevel<MainWindow>())
                return;
            *choiceDone = true;
        }
        if (auto *window = visibleTopLevel<MainWindow>()) {
            timer->stop();
            observed.choiceHiddenWhenMainShown = !visibleTopLevel<ChannelsChoice>();
            observed.windowChannels = window->outputChannelCount();
            observed.globalChannels = channelCount;
            observed.windowSheet = qApp->styleSheet();
#ifdef SIGXFSZ
            struct sigaction action
            {
            };
            sigaction(SIGXFSZ, nullptr, &action);
            observed.fileSizeSignalIgnored = action.sa_handler == SIG_IGN;
#else
            observed.fileSizeSignalIgnored = true; // a system without the signal
#endif
            if (scenario.exitCode == 0)
                window->close();
            else
                QApplication::exit(scenario.exitCode);
        }
    });
    timer->start(20);
}

QString fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(playUser)

// The whole start: style, font, variant choice, main window, exit code.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void run_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QVariant>("storedVariant");
        QTest::addColumn<QVariant>("storedTheme");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("channels"); // -1: no main window
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("themeAfter");
        QTest::addColumn<QVariant>("variantAfter");

        // Closing the choice ends the program: no window for a variant
        // nobody has, and nothing connects to the device.
        QTest::newRow("closed without choice, no theme")
            << QString() << true << QVariant() << QVariant() << 0 << -1 << ":/light.qss"
            << QString() << QVariant();
        QTest::newRow("Zelt-8, dark") << "_12channelsButton" << false << QVariant()
                                      << QVariant("dark") << 3 << 12 << ":/blue.qss"
                                      << "dark" << QVariant();
        QTest::newRow("Zelt-12, capital Dark") << "_16channelsButton" << false << QVariant()
                                               << QVariant("Dark") << 5 << 16 << ":/light.qss"
                                               << "light" << QVariant();
        QTest::newRow("Zelt-12 remembered")
            << "_16channelsButton" << true << QVariant() << QVariant() << 0 << 16 << ":/light.qss"
            << "light" << QVariant(16);
        QTest::newRow("remembered 12: no choice window")
            << QString() << false << QVariant(12) << QVariant("dark") << 0 << 12 << ":/blue.qss"
            << "dark" << QVariant(12);
        QTest::newRow("remembered nonsense: asked again")
            << "_12channelsButton" << false << QVariant(9) << QVariant() << 0 << 12 << ":/light.qss"
            << "light" << QVariant(9);
    }

    void run()
    {
        QFETCH(QString, button);
        QFETCH(bool, remember);
        QFETCH(QVariant, storedVariant);
        QFETCH(QVariant, storedTheme);
        QFETCH(int, exitCode);
        QFETCH(int, channels);
        QFETCH(QString, sheet);
        QFETCH(QString, themeAfter);
        QFETCH(QVariant, variantAfter);

        TestSettings settings;
        if (storedTheme.isValid())
            QSettings("Quorvel", "ROR Adad").setValue("theme", storedTheme);
        if (storedVariant.isValid())
            QSettings("Quorvel", "ROR Adad").setValue(ChannelsChoice::rememberedKey, storedVariant);
        channelCount = 8; // as at process start
        // Never a server that happens to run at the default address: a
        // remembered one where nothing listens on loopback is refused at once,
        // and the start goes on as without a server.
        QSettings("Quorvel", "ROR Adad").setValue("server/url", "ws://127.0.0.1:9");
#ifdef SIGXFSZ
        std::signal(SIGXFSZ, SIG_DFL);
#endif
        scenario = Scenario {button, exitCode, remember};
        observed = Observed();

        QTest::ignoreMessage(QtDebugMsg, "Font \"Roboto\" loaded");
        char name[] = "tst_startup";
        char *argv[] = {name, nullptr};
        const int result = runRorAdad(1, argv);

        QVERIFY(!observed.timedOut);
        QCOMPARE(result, exitCode);
        // Only a variant's own count skips the window.
        const bool asked = storedVariant.toInt() != 12 && storedVariant.toInt() != 16;
        QCOMPARE(observed.choiceShown, asked);
        if (asked) {
            QCOMPARE(observed.style, QStringLiteral("fusion"));
            QCOMPARE(observed.choiceSheet, fileText(sheet));
        }
        QCOMPARE(observed.windowChannels, channels);
        if (channels > 0) {
            QVERIFY(observed.choiceHiddenWhenMainShown);
            QCOMPARE(observed.globalChannels, channels);
            QCOMPARE(observed.windowSheet, fileText(sheet));
            // A save beyond `ulimit -f` fails with its message instead of killing the tool.
            QVERIFY(observed.fileSizeSignalIgnored);
        }
        QCOMPARE(QSettings("Quorvel", "ROR Adad").value("theme").toString(), themeAfter);
        QCOMPARE(QSettings("Quorvel", "ROR Adad").value(ChannelsChoice::rememberedKey),
                 variantAfter);
    }
};

QTEST_APPLESS_MAIN(TestStartup)
#include "tst_startup.moc"
