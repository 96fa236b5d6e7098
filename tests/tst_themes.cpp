/*
 * Tests the light and blue style sheets end to end: loading a sheet onto one widget, the main
 * window and the channel-choice window picking a sheet from the stored theme, and switching
 * through the menu action, the theme switch object and F11/F12. Before each test, init empties
 * both the settings store and the application sheet, so a theme left by one test never reaches the
 * next. Expected sheets are compared as the full resource text. Readability is checked on grabbed
 * pixels, by measuring WCAG contrast against the dominant colour of an area.
 */
#include "app/channelschoice.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "app/stylesheet.h"
#include "app/themeswitch.h"
#include "editors/channelcontrol.h"
#include "editors/equalizerdialog.h"
#include "editors/frequencyresponsegraph.h"
#include "support/testsettings.h"
#include "widgets/customslider.h"
#include "widgets/volumeslider.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

QString fileText(const QString &path)
{
    // An unreadable file gives an empty string rather than a failure here;
    // sheetsAreDifferentAndNotEmpty makes sure both resources really load, so comparisons below
    // are not between two empty strings.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QVariant storedTheme()
{
    // Opens a new store on each call with the same names the code under test uses. It returns an
    // invalid QVariant when no theme is stored.
    return QSettings("Quorvel", "ROR Adad").value("theme");
}

void storeTheme(const QVariant &value)
{
    QSettings store("Quorvel", "ROR Adad");
    // An invalid value removes the key, so the "missing key" rows start with no theme at all
    // rather than with an empty string.
    if (value.isValid())
        store.setValue("theme", value);
    else
        store.remove("theme");
}

// WCAG relative luminance and contrast ratio.
double luminance(const QColor &colour)
{
    // Linearises one sRGB channel given in 0..1: linear below the 0.03928 knee, a 2.4 power above
    // it; e.g. 0.5 gives (0.555 / 1.055)^2.4 ≈ 0.214.
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // Weighted sum with green heaviest; white gives 1.0 and black 0.0.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Lighter over darker, each offset by 0.05, so argument order does not matter and the ratio
    // runs from 1 for equal colours to 21 for black on white (1.05 / 0.05).
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The colour most pixels of `area` have.
QColor dominantColour(const QImage &image, const QRect &area)
{
    // Counts exact pixel values over the inclusive rectangle, top to bottom and left to right.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    // An empty area leaves the hash empty, and black is returned.
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor(best);
}

// The strongest contrast any pixel of `area` has against `background`: the
// core of the text's strokes.
double strongestContrast(const QImage &image, const QRect &area, const QColor &background)
{
    // Starts at 1.0, the lowest possible ratio, so an area with no pixels or only background
    // pixels reports 1:1.
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = qMax(best, contrast(QColor(image.pixel(x, y)), background));
    return best;
}

// What a theme switch must leave alone: the tab font and every size.
struct Measures
{
    // The family the font resolves to through QFontInfo, so a substituted font counts as a change.
    QString tabFamily;
    // One size per tab, in tab order.
    QList<QSize> tabSizes;
    // One height per output strip's volume slider, in outputStrips() order.
    QList<int> faderHeights;
    bool operator==(const Measures &o) const
    {
        return tabFamily == o.tabFamily && tabSizes == o.tabSizes && faderHeights == o.faderHeights;
    }
};

Measures measure(MainWindow &window)
{
    // Lets pending events run after a sheet change, so the sizes read below are taken after the
    // change.
    QApplication::processEvents();
    Measures m;
    // Requires the window to hold a QTabWidget named "tabs".
    QTabBar *bar = window.findChild<QTabWidget *>(QStringLiteral("tabs"))->tabBar();
    m.tabFamily = QFontInfo(bar->font()).family();
    for (int i = 0; i < bar->count(); ++i)
        m.tabSizes << bar->tabRect(i).size();
    for (ChannelControl *strip : window.outputStrips())
        m.faderHeights << strip->volumeSlider()->height();
    return m;
}

// Resource paths of the two sheets; the tests expect the blue sheet whenever the dark theme is on.
const QString lightPath = QStringLiteral(":/light.qss");
const QString bluePath = QStringLiteral(":/blue.qss");

} // namespace

// The two themes: loading a sheet, choosing it from the stored setting at
// start, and switching it from the menu and the keyboard.
class TestThemes : public QObject
{
    Q_OBJECT

private slots:
    // The font as the start-up sets it.
    void initTestCase() { useResourceFont(); }

    void init()
    {
        // With the store cleared, each window starts with no stored theme.
        m_settings.clear();
        // With the application sheet emptied, checks on qApp->styleSheet() see only what the
        // current test set.
        qApp->setStyleSheet(QString());
    }

    void sheetsAreDifferentAndNotEmpty()
    {
        QVERIFY(!fileText(lightPath).isEmpty());
        QVERIFY(!fileText(bluePath).isEmpty());
        // Both sheets must differ, otherwise every light-versus-dark comparison below would pass
        // no matter which sheet was applied.
        QVERIFY(fileText(lightPath) != fileText(bluePath));
    }

    void applyStyleSheetFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("createFile");
        QTest::addColumn<bool>("applied");

        // A file that exists is applied; a path to nothing and an empty path both return false.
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
        // The empty-path row passes an empty QString, not a path inside the directory.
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

        // The leading :: calls the free function rather than this test slot of the same name.
        QCOMPARE(::applyStyleSheetFile(&widget, path), applied);
        // On failure the widget's earlier sheet must survive, not be replaced by an empty one.
        QCOMPARE(widget.styleSheet(), applied ? content : before);
        // The widget's own sheet, never the whole application's.
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    void applyStyleSheetFileRejectsNoWidget()
    {
        // A null widget is rejected even with a readable sheet.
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
        // Each helper must report success and put exactly the resource text on the widget.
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
        // Matching is exact: a capital letter or a trailing space falls back to light, and that
        // fallback is written back over the stored value.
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
        // The main window sets the sheet on the whole application.
        QCOMPARE(qApp->styleSheet(), fileText(sheet));
        QCOMPARE(storedTheme().toString(), written);
        // Checked before it is dereferenced on the next line.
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
        // The window takes a pointer to an int, so count must outlive it.
        ChannelsChoice choice(nullptr, &count);
        // The choice window sets the sheet on itself, not on the application.
        QCOMPARE(choice.styleSheet(), fileText(sheet));
        // The stored value is untouched, even an absent or capitalised one: this window writes
        // nothing back.
        QCOMPARE(storedTheme(), stored);
    }

    void darkModeActionSwitchesAndPersists()
    {
        {
            // The inner scope destroys this window before the second start below.
            MainWindow window;
            QAction *action = window.darkModeAction();
            QVERIFY(action && action->isCheckable());
            // Compared verbatim, including the leading spaces and the & mnemonic.
            QCOMPARE(action->text(), QStringLiteral("   &Dark mode"));
            QVERIFY(window.settingsMenu()->actions().contains(action));

            // setChecked emits toggled, which must both apply the sheet and store the choice.
            action->setChecked(true);
            QCOMPARE(qApp->styleSheet(), fileText(bluePath));
            QCOMPARE(storedTheme().toString(), QStringLiteral("dark"));

            action->setChecked(false);
            QCOMPARE(qApp->styleSheet(), fileText(lightPath));
            QCOMPARE(storedTheme().toString(), QStringLiteral("light"));

            // trigger flips a checkable action, so from unchecked it returns to dark.
            action->trigger();
            QVERIFY(action->isChecked());
            QCOMPARE(qApp->styleSheet(), fileText(bluePath));
        }
        // The next start shows the chosen theme in both windows.
        int count = 8;
        // Second start: the choice window comes first, then the main window, and both read the
        // stored "dark".
        ChannelsChoice choice(nullptr, &count);
        QCOMPARE(choice.styleSheet(), fileText(bluePath));
        MainWindow window;
        QCOMPARE(qApp->styleSheet(), fileText(bluePath));
        QVERIFY(window.darkModeAction()->isChecked());
    }

    void darkModeToggleFollowsItsArgument()
    {
        MainWindow window;
        // Calling the switch directly must also check the window's action, keeping the menu in
        // step.
        window.themeSwitch()->toggleDark(true);
        QCOMPARE(qApp->styleSheet(), fileText(bluePath));
        QCOMPARE(storedTheme().toString(), QStringLiteral("dark"));
        QVERIFY(window.darkModeAction()->isChecked());
        window.themeSwitch()->toggleDark(false);
        QCOMPARE(qApp->styleSheet(), fileText(lightPath));
        QCOMPARE(storedTheme().toString(), QStringLiteral("light"));
    }

    // The switch on its own, without a window: without an action to check,
    // and checking the one it follows when the dark theme comes on.
    void themeSwitchAlone()
    {
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
        // Built on a store with the same names storedTheme reads, so what the switch writes can be
        // checked.
        ThemeSwitch theme(settings);
        theme.switchToDark();
        QCOMPARE(qApp->styleSheet(), fileText(bluePath));
        QCOMPARE(storedTheme().toString(), QStringLiteral("dark"));
        QVERIFY(theme.storedIsDark());
        theme.toggleDark(false);
        QCOMPARE(qApp->styleSheet(), fileText(lightPath));
        QVERIFY(!theme.storedIsDark());

        QAction darkMode;
        darkMode.setCheckable(true);
        // From here the switch checks this action when dark comes on, and unchecking the action
        // drives the switch back.
        theme.followAction(&darkMode);
        QSignalSpy toggled(&darkMode, &QAction::toggled);
        theme.switchToDark();
        QVERIFY(darkMode.isChecked());
        // A single toggled emission shows the action is checked once, even though its toggle is
        // also connected back to the switch.
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(storedTheme().toString(), QStringLiteral("dark"));
        // Unchecking it is the way back to light.
        darkMode.setChecked(false);
        QCOMPARE(qApp->styleSheet(), fileText(lightPath));
        QCOMPARE(storedTheme().toString(), QStringLiteral("light"));
    }

    // F11 checks the dark-mode action; F12 leaves it as it is.
    void functionKeysSwitchTheme()
    {
        MainWindow window;
        window.show();
        window.activateWindow();
        // Key clicks go to the active window, so the test waits until it is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QTest::keyClick(&window, Qt::Key_F11);
        QCOMPARE(qApp->styleSheet(), fileText(bluePath));
        QCOMPARE(storedTheme().toString(), QStringLiteral("dark"));
        QVERIFY(window.darkModeAction()->isChecked());

        QTest::keyClick(&window, Qt::Key_F12);
        QCOMPARE(qApp->styleSheet(), fileText(lightPath));
        QCOMPARE(storedTheme().toString(), QStringLiteral("light"));
        QVERIFY(window.darkModeAction()->isChecked());
    }

    // F11 and F12 change colours only: the tabs keep Roboto and their sizes,
    // the faders their heights.
    void themeSwitchKeepsFontsAndSizes()
    {
        MainWindow window;
        // A fixed size keeps tab and fader geometry comparable across the three measurements.
        window.resize(1280, 680);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Taken once before any switch, then after dark and after light, each compared with this
        // first one.
        const Measures before = measure(window);
        QCOMPARE(before.tabFamily, QStringLiteral("Roboto"));
        window.themeSwitch()->switchToDark();
        const Measures dark = measure(window);
        window.themeSwitch()->switchToLight();
        const Measures light = measure(window);
        QCOMPARE(dark.tabFamily, before.tabFamily);
        QCOMPARE(dark.tabSizes, before.tabSizes);
        QCOMPARE(dark.faderHeights, before.faderHeights);
        QCOMPARE(light.tabFamily, before.tabFamily);
        QCOMPARE(light.tabSizes, before.tabSizes);
        QCOMPARE(light.faderHeights, before.faderHeights);
    }

    // The sheet is the application's: a window the tool opens, even one with
    // no parent (a file or message dialog), follows it.
    void themeReachesEveryWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void themeReachesEveryWindow()
    {
        QFETCH(bool, dark);
        MainWindow window;
        if (dark)
            window.themeSwitch()->switchToDark();
        QCOMPARE(qApp->styleSheet(), fileText(dark ? bluePath : lightPath));
        // An unparented dialog made after the switch; only an application-wide sheet can style it.
        QInputDialog editor;
        editor.setTextValue(QStringLiteral("Front Left"));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *field = editor.findChild<QLineEdit *>();
        QVERIFY(field);
        const QImage image = field->grab().toImage();
        const double fieldLuminance =
            luminance(dominantColour(image, image.rect().adjusted(2, 2, -2, -2)));
        // Dark needs a background luminance under 0.1 and light one over 0.8, so both themes have
        // to reach this dialog.
        if (dark)
            QVERIFY2(fieldLuminance < 0.1, qPrintable(QString::number(fieldLuminance)));
        else
            QVERIFY2(fieldLuminance > 0.8, qPrintable(QString::number(fieldLuminance)));
    }

    // Tab texts readable against the surface behind them (4.5:1) in both
    // themes, and the open tab's underline clearly visible (3:1).
    void tabContrast_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void tabContrast()
    {
        QFETCH(bool, dark);
        MainWindow window;
        window.resize(1280, 680);
        // The switch happens before show, so the first paint already uses the dark sheet.
        if (dark)
            window.themeSwitch()->switchToDark();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTabBar *bar = window.findChild<QTabWidget *>(QStringLiteral("tabs"))->tabBar();
        // Tab 0 is made current so that the underline checked below belongs to it.
        bar->setCurrentIndex(0);
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        // tabRect is relative to the bar; this offset maps it into the grabbed window image.
        const QPoint origin = bar->mapTo(&window, QPoint());
        for (int i = 0; i < bar->count(); ++i) {
            // A hidden tab has no pixels to measure.
            if (!bar->isTabVisible(i))
                continue;
            const QRect tab = bar->tabRect(i).translated(origin);
            // Inset 4 pixels on three sides and 6 at the bottom, keeping the underline out of the
            // area so it cannot pass for text.
            const QRect inside = tab.adjusted(4, 4, -4, -6);
            // The most common colour stands for the surface, and the strongest-contrast pixel
            // stands for the text.
            const QColor background = dominantColour(image, inside);
            const double text = strongestContrast(image, inside, background);
            QVERIFY2(text >= 4.5,
                     qPrintable(QStringLiteral("tab %1 text %2:1 on %3")
                                    .arg(bar->tabText(i))
                                    .arg(text, 0, 'f', 2)
                                    .arg(background.name())));
            if (i == 0) {
                // A 2-pixel band on the tab's bottom edge, 4 pixels in from each side; e.g. a tab
                // from x 10 to 109 with bottom 39 gives x 14, y 38, width 92.
                const QRect underline(tab.left() + 4, tab.bottom() - 1, tab.width() - 8, 2);
                const double line = contrast(dominantColour(image, underline), background);
                QVERIFY2(line >= 3.0, qPrintable(QStringLiteral("underline %1:1").arg(line)));
            }
        }
    }

    // What must stand out 3:1 from what is behind it: the fader's fill from
    // the strip and every curve of the equalizer from its graph.
    void fillAndCurveContrast_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void fillAndCurveContrast()
    {
        QFETCH(bool, dark);
        MainWindow window;
        window.resize(1280, 680);
        if (dark)
            window.themeSwitch()->switchToDark();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();

        // Only the first output strip's fader is sampled.
        CustomSlider *fader = window.outputStrips().at(0)->volumeSlider()->slider();
        const QImage image = window.grab().toImage();
        const QPoint origin = fader->mapTo(&window, QPoint());
        const QRect groove = fader->grooveRect().translated(origin);
        const QRect handle = fader->handleRect().translated(origin);
        // Below the handle (the fill at 0 dB) and beside the groove.
        const QColor fill = image.pixelColor(groove.center().x(), handle.bottom() + 20);
        const QColor surface = image.pixelColor(groove.left() - 4, handle.bottom() + 20);
        QVERIFY2(contrast(fill, surface) >= 3.0,
                 qPrintable(QStringLiteral("fader fill %1 on %2: %3:1")
                                .arg(fill.name(), surface.name())
                                .arg(contrast(fill, surface), 0, 'f', 2)));

        // Clicking the strip's PEQ button opens the equalizer as a child that findChild can reach.
        window.outputStrips().at(0)->peqButton()->click();
        auto *equalizer = window.findChild<EqualizerDialog *>();
        QVERIFY(equalizer);
        QVERIFY(QTest::qWaitForWindowExposed(equalizer));
        FrequencyResponseGraph *graph = equalizer->graph();
        // Curve colours are read from the graph's pens and background, not from pixels, so thin
        // lines are judged by their real colour.
        const QColor background = graph->backgroundColour();
        // A lightness below 128 out of 255 marks a dark background, and it must match the theme in
        // use.
        QCOMPARE(background.lightness() < 128, dark);
        for (int i = 0; i < graph->curveCount(); ++i) {
            const QColor curve = graph->shownPen(i).color();
            QVERIFY2(contrast(curve, background) >= 3.0,
                     qPrintable(QStringLiteral("curve %1: %2 on %3")
                                    .arg(i)
                                    .arg(curve.name(), background.name())));
        }
        equalizer->hide();
    }

    void settingsMenuOpensUnderTheButton_data()
    {
        QTest::addColumn<QRect>("button");
        QTest::addColumn<int>("menuWidth");
        QTest::addColumn<QPoint>("topLeft");

        // Both rows put the menu's right edge on the button's right edge and its top 2 pixels
        // above the button's bottom: 1000 + 40 − 200 = 840 and 20 + 30 − 2 = 48.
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
    // One private store for the test object; init clears it before every test.
    TestSettings m_settings;
};

// A full QApplication is needed here, unlike an appless test, because windows are shown, focused
// and grabbed.
QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
