#include "app/channelschoice.h"
#include "app/mainwindow.h"
#include "app/stylesheet.h"
#include "support/testsettings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QVariant storedTheme()
{
    return QSettings("Quorvel", "ROR Adad").value("theme");
}

void storeTheme(const QVariant &value)
{
    QSettings store("Quorvel", "ROR Adad");
    if (value.isValid())
        store.setValue("theme", value);
    else
        store.remove("theme");
}

const QString lightPath = QStringLiteral(":/light.qss");
const QString bluePath = QStringLiteral(":/blue.qss");

} // namespace

// The two themes: loading a sheet, choosing it from the stored setting at
// start, and switching it from the menu and the keyboard.
class TestThemes : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_settings.clear();
        qApp->setStyleSheet(QString());
    }

    void sheetsAreDifferentAndNotEmpty()
    {
        QVERIFY(!fileText(lightPath).isEmpty());
        QVERIFY(!fileText(bluePath).isEmpty());
        QVERIFY(fileText(lightPath) != fileText(bluePath));
    }

    void applyStyleSheetFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("createFile");
        QTest::addColumn<bool>("applied");

        QTest::newRow("readable file") << "sheet.qss" << true << true;
        QTest::newRow("missing file") << "missing.qss" << false << false;
        QTest::newRow("empty path") << "" << false << false;
    }

    void applyStyleSheetFile()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, createFile);
        QFETCH(bool, applied);

        QTemporaryDir dir;
        const QString path = fileName.isEmpty() ? QString() : dir.filePath(fileName);
        const QString content = QStringLiteral("QLabel { color: #123456; }\nQWidget { }\n");
        if (createFile) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.toUtf8());
        }
        const QString before = QStringLiteral("QWidget { background: red; }");
        QWidget widget;
        widget.setStyleSheet(before);

        QCOMPARE(::applyStyleSheetFile(&widget, path), applied);
        QCOMPARE(widget.styleSheet(), applied ? content : before);
        // The widget's own sheet, never the whole application's.
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    void applyStyleSheetFileRejectsNoWidget()
    {
        QVERIFY(!::applyStyleSheetFile(nullptr, lightPath));
    }

    void themeHelpersLoadTheirSheet_data()
    {
        QTest::addColumn<bool>("blue");
        QTest::addColumn<QString>("path");
        QTest::newRow("light") << false << lightPath;
        QTest::newRow("blue") << true << bluePath;
    }

    void themeHelpersLoadTheirSheet()
    {
        QFETCH(bool, blue);
        QFETCH(QString, path);
        QWidget widget;
        QVERIFY(blue ? applyBlueStyle(&widget) : applyLightStyle(&widget));
        QCOMPARE(widget.styleSheet(), fileText(path));
    }

    // At start the main window applies the stored theme and writes it back:
    // only exactly "dark" is dark, anything else becomes "light".
    void mainWindowAppliesStoredTheme_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("actionChecked");

        QTest::newRow("missing key") << QVariant() << lightPath << "light" << false;
        QTest::newRow("light") << QVariant("light") << lightPath << "light" << false;
        QTest::newRow("dark") << QVariant("dark") << bluePath << "dark" << true;
        QTest::newRow("capital Dark") << QVariant("Dark") << lightPath << "light" << false;
        QTest::newRow("dark with space") << QVariant("dark ") << lightPath << "light" << false;
        QTest::newRow("unknown") << QVariant("sepia") << lightPath << "light" << false;
    }

    void mainWindowAppliesStoredTheme()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, sheet);
        QFETCH(QString, written);
        QFETCH(bool, actionChecked);

        storeTheme(stored);
        MainWindow window;
        QCOMPARE(window.styleSheet(), fileText(sheet));
        QCOMPARE(storedTheme().toString(), written);
        QVERIFY(window.darkModeAction());
        QCOMPARE(window.darkModeAction()->isChecked(), actionChecked);
    }

    // The choice window only reads the theme.
    void choiceWindowAppliesStoredTheme_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("sheet");

        QTest::newRow("missing key") << QVariant() << lightPath;
        QTest::newRow("light") << QVariant("light") << lightPath;
        QTest::newRow("dark") << QVariant("dark") << bluePath;
        QTest::newRow("capital Dark") << QVariant("Dark") << lightPath;
    }

    void choiceWindowAppliesStoredTheme()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, sheet);

        storeTheme(stored);
        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        QCOMPARE(choice.styleSheet(), fileText(sheet));
        QCOMPARE(storedTheme(), stored);
    }

    void darkModeActionSwitchesAndPersists()
    {
        {
            MainWindow window;
            QAction *action = window.darkModeAction();
            QVERIFY(action && action->isCheckable());
            QCOMPARE(action->text(), QStringLiteral("   Dark mode"));
            QVERIFY(window.settingsMenu()->actions().contains(action));

            action->setChecked(true);
            QCOMPARE(window.styleSheet(), fileText(bluePath));
            QCOMPARE(storedTheme().toString(), QStringLiteral("dark"));

            action->setChecked(false);
            QCOMPARE(window.styleSheet(), fileText(lightPath));
            QCOMPARE(storedTheme().toString(), QStringLiteral("light"));

            action->trigger();
            QVERIFY(action->isChecked());
            QCOMPARE(window.styleSheet(), fileText(bluePath));
        }
        // The next start shows the chosen theme in both windows.
        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        QCOMPARE(choice.styleSheet(), fileText(bluePath));
        MainWindow window;
        QCOMPARE(window.styleSheet(), fileText(bluePath));
        QVERIFY(window.darkModeAction()->isChecked());
    }

    void changestyleFollowsItsArgument()
    {
        MainWindow window;
        window.changestyle(true);
        QCOMPARE(window.styleSheet(), fileText(bluePath));
        QCOMPARE(storedTheme().toString(), QStringLiteral("dark"));
        QVERIFY(window.darkModeAction()->isChecked());
        window.changestyle(false);
        QCOMPARE(window.styleSheet(), fileText(lightPath));
        QCOMPARE(storedTheme().toString(), QStringLiteral("light"));
    }

    // F11 checks the dark-mode action; F12 leaves it as it is.
    void functionKeysSwitchTheme()
    {
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QTest::keyClick(&window, Qt::Key_F11);
        QCOMPARE(window.styleSheet(), fileText(bluePath));
        QCOMPARE(storedTheme().toString(), QStringLiteral("dark"));
        QVERIFY(window.darkModeAction()->isChecked());

        QTest::keyClick(&window, Qt::Key_F12);
        QCOMPARE(window.styleSheet(), fileText(lightPath));
        QCOMPARE(storedTheme().toString(), QStringLiteral("light"));
        QVERIFY(window.darkModeAction()->isChecked());
    }

    void settingsMenuOpensUnderTheButton_data()
    {
        QTest::addColumn<QRect>("button");
        QTest::addColumn<int>("menuWidth");
        QTest::addColumn<QPoint>("topLeft");

        QTest::newRow("wide menu") << QRect(1000, 20, 40, 30) << 200 << QPoint(840, 48);
        QTest::newRow("narrow menu") << QRect(100, 0, 28, 28) << 10 << QPoint(118, 26);
    }

    void settingsMenuOpensUnderTheButton()
    {
        QFETCH(QRect, button);
        QFETCH(int, menuWidth);
        QFETCH(QPoint, topLeft);
        QCOMPARE(MainWindow::settingsMenuPosition(button, menuWidth), topLeft);
    }

private:
    TestSettings m_settings;
};

QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
