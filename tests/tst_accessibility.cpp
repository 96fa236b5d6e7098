#include "app/aboutdialog.h"
#include "app/devicechoicedialog.h"
#include "app/mainwindow.h"
#include "device/devicesequencer.h"
#include "device/hiddeviceinfo.h"
#include "editors/accessiblefactory.h"
#include "editors/channelcontrol.h"
#include "editors/crossoverdialog.h"
#include "editors/eqimportdialog.h"
#include "editors/equalizerdialog.h"
#include "editors/frequencyresponsegraph.h"
#include "emulator/virtualprocessor.h"
#include "params/channelnodes.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "protocol/protocol.h"
#include "support/mainwindowstart.h"
#include "support/testsettings.h"
#include "widgets/accessiblefader.h"
#include "widgets/customcheckbox.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/custompushbutton.h"
#include "widgets/customslider.h"
#include "widgets/volumemeter.h"
#include "widgets/volumeslider.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QMap>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <cmath>
#include <memory>

// What a screen reader finds in the main window: names for every control the
// user acts on, values in words, and a Tab order that reads strip by strip.

namespace {

int writesOf(const VirtualProcessor &processor, const QByteArray &path)
{
    int count = 0;
    const QVector<VirtualRequest> log = processor.requestLog();
    for (const VirtualRequest &request : log)
        count += request.command == Protocol::CmdWriteParam && request.path == path;
    return count;
}

// Roles a user acts on; other objects (labels, panes, groupings) only carry
// text.
bool isInteractive(const QAccessibleInterface *iface)
{
    switch (iface->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::EditableText:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
    case QAccessible::Dial:
        return true;
    default:
        return false;
    }
}

QString comboLabel(QAccessibleInterface *iface)
{
    const QString own =
        iface->object() ? iface->object()->property("accessibleName").toString() : QString();
    if (!own.trimmed().isEmpty())
        return own.trimmed();
    // Qt counts the group box around it as a label too; that names the
    // group, not the list.
    const auto labels = iface->relations(QAccessible::Label);
    for (const auto &relation : labels) {
        if (relation.first->role() == QAccessible::Grouping)
            continue;
        const QString text = relation.first->text(QAccessible::Name).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

struct Control
{
    QString name;
    QString group; // the name of the nearest named grouping around it
    QString where; // for messages: the class and object name
};

// Every shown, interactive object under `iface`, with its enclosing group.
void collect(QAccessibleInterface *iface, const QString &group, QList<Control> *controls,
             int depth = 0)
{
    QVERIFY(depth < 64);
    if (!iface || !iface->isValid() || iface->state().invisible)
        return;
    QString inner = group;
    if (iface->role() == QAccessible::Grouping && !iface->text(QAccessible::Name).isEmpty())
        inner = iface->text(QAccessible::Name);
    if (isInteractive(iface) && !iface->state().disabled) {
        const QObject *object = iface->object();
        const QString where = object
            ? QStringLiteral("%1 \"%2\"")
                  .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName())
            : QStringLiteral("role %1").arg(int(iface->role()));
        QString name = iface->text(QAccessible::Name).trimmed();
        // On Linux Qt gives a list its current entry as its name, and what
        // the list sets as the label it is labelled by (or its own
        // accessible name): a screen reader reads that label first.
        if (iface->role() == QAccessible::ComboBox) {
            name = comboLabel(iface);
        }
        controls->append({name, group, where});
    }
    // A combo box's pop-up list is not on the page until it opens.
    if (iface->role() == QAccessible::ComboBox)
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), inner, controls, depth + 1);
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyControlOnEveryPageIsNamed_data();
    void everyControlOnEveryPageIsNamed();
    void editorsNameEveryField_data();
    void editorsNameEveryField();
    void stripControlsSayWhatTheyAreAndWhose();
    void aLabelRenamesTheStripsControls();
    void faderGivesItsValueInDecibels_data();
    void faderGivesItsValueInDecibels();
    void faderSetThroughItsInterfaceReachesTheDevice();
    void meterGivesItsLevelAsText();
    void graphSumsUpItsCurves();
    void tabWalksOneStripInReadingOrder();
    void tabNeverTrapsTheFocus();
    void everyMenuEntryHasItsOwnLetter();
    void dialogsHaveDefaultAndEscapeButtons_data();
    void dialogsHaveDefaultAndEscapeButtons();

private:
    void startWindow(int channels);
    bool waitIdle();
    QTabWidget *tabs() const;

    TestSettings m_settings;
    std::shared_ptr<VirtualProcessor> m_processor;
    std::unique_ptr<MainWindow> m_window;
};

void TestAccessibility::initTestCase()
{
    installAccessibleInterfaces();
}

void TestAccessibility::cleanup()
{
    stopMainWindow(&m_processor, &m_window);
    m_settings.clear();
}

void TestAccessibility::startWindow(int channels)
{
    startMainWindow(channels, &m_processor, &m_window, QStringLiteral("SABRE"), QSize(1280, 720));
}

bool TestAccessibility::waitIdle()
{
    return waitMainWindowIdle(*m_window);
}

QTabWidget *TestAccessibility::tabs() const
{
    return m_window->findChild<QTabWidget *>(QStringLiteral("tabs"));
}

void TestAccessibility::everyControlOnEveryPageIsNamed_data()
{
    QTest::addColumn<int>("channels");
    QTest::newRow("16 outputs") << 16;
    QTest::newRow("8 outputs") << 8;
}

// Each page as a screen reader walks it, the window's bars around it
// included: a control without a name is read as its role alone, and two
// with the same name in the same group cannot be told apart.
void TestAccessibility::everyControlOnEveryPageIsNamed()
{
    QFETCH(int, channels);
    startWindow(channels);
    QTabWidget *tabWidget = tabs();
    // The DAC page shows once a tick has read the model the device reports;
    // the other model's page is walked too, as another device would show it.
    m_window->sequencer()->tick();
    QTRY_VERIFY_WITH_TIMEOUT(tabWidget->isTabVisible(tabWidget->indexOf(
                                 m_window->findChild<QWidget *>(QStringLiteral("sabreTab")))),
                             20000);
    QVERIFY(waitIdle());
    tabWidget->setTabVisible(
        tabWidget->indexOf(m_window->findChild<QWidget *>(QStringLiteral("ak449xTab"))), true);
    int checked = 0;
    int pages = 0;
    QStringList unnamed;
    QStringList doubled;
    for (int index = 0; index < tabWidget->count(); ++index) {
        if (!tabWidget->isTabVisible(index))
            continue;
        tabWidget->setCurrentIndex(index);
        QCoreApplication::processEvents();
        const QString page = tabWidget->tabText(index);
        QList<Control> controls;
        collect(QAccessible::queryAccessibleInterface(m_window.get()), QString(), &controls);
        if (QTest::currentTestFailed())
            return;
        QMap<QString, QString> seen; // group + name -> where
        for (const Control &control : qAsConst(controls)) {
            if (control.name.isEmpty()) {
                unnamed << QStringLiteral("%1: %2").arg(page, control.where);
                continue;
            }
            const QString key = control.group + QLatin1Char('\n') + control.name;
            if (seen.contains(key))
                doubled << QStringLiteral("%1: \"%2\" names both %3 and %4")
                               .arg(page, control.name, seen.value(key), control.where);
            seen.insert(key, control.where);
        }
        checked += controls.size();
        ++pages;
        qInfo("%s: %d controls named", qPrintable(page), int(controls.size()));
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("no name: ") + unnamed.join(", ")));
    QVERIFY2(doubled.isEmpty(), qPrintable(doubled.join(QStringLiteral("; "))));
    // The walk reached the pages and their strips.
    QCOMPARE(pages, channels > 8 ? 8 : 7);
    QVERIFY(checked > 16 * 8);
    qInfo("%d pages, %d controls checked, %d unnamed", pages, checked, int(unnamed.size()));
}

void TestAccessibility::editorsNameEveryField_data()
{
    QTest::addColumn<bool>("crossover");
    QTest::newRow("crossover") << true;
    QTest::newRow("equalizer") << false;
}

// The editors as the strip's buttons open them.
void TestAccessibility::editorsNameEveryField()
{
    QFETCH(bool, crossover);
    startWindow(16);
    ChannelControl *strip = m_window->outputStrips().at(2);
    if (crossover)
        strip->on_xover_clicked();
    else
        strip->on_peq_clicked();
    QDialog *editor = nullptr;
    QTRY_VERIFY((editor = crossover
                     ? static_cast<QDialog *>(m_window->findChild<CrossoverDialog *>())
                     : m_window->findChild<EqualizerDialog *>())
                && editor->isVisible());

    QList<Control> controls;
    collect(QAccessible::queryAccessibleInterface(editor), QString(), &controls);
    QStringList unnamed;
    QSet<QString> seen;
    QStringList doubled;
    for (const Control &control : qAsConst(controls)) {
        if (control.name.isEmpty())
            unnamed << control.where;
        const QString key = control.group + QLatin1Char('\n') + control.name;
        if (!control.name.isEmpty() && seen.contains(key))
            doubled << control.name + QLatin1Char(' ') + control.where;
        seen.insert(key);
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    QVERIFY2(doubled.isEmpty(), qPrintable(doubled.join(QStringLiteral(", "))));
    QVERIFY(controls.size() >= (crossover ? 16 * 5 : 5 * 4));

    const QString graphName = QAccessible::queryAccessibleInterface(
                                  crossover ? static_cast<CrossoverDialog *>(editor)->graph()
                                            : static_cast<EqualizerDialog *>(editor)->graph())
                                  ->text(QAccessible::Name);
    QCOMPARE(graphName,
             crossover ? QStringLiteral("Crossover response")
                       : QStringLiteral("Equalizer response"));
    if (crossover) {
        bool found = false;
        for (const Control &control : qAsConst(controls))
            found |= control.name == QLatin1String("Output 3 high-pass frequency");
        QVERIFY(found);
    }
    editor->reject();
}

void TestAccessibility::stripControlsSayWhatTheyAreAndWhose()
{
    startWindow(16);
    tabs()->setCurrentIndex(1);
    ChannelControl *strip = m_window->outputStrips().at(10);
    QCOMPARE(strip->stripName(), QStringLiteral("Output 11"));

    const auto nameOf = [](QObject *object) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    QCOMPARE(nameOf(strip->volumeSlider()->slider()), QStringLiteral("Output 11 volume"));
    QCOMPARE(nameOf(strip->volumeSpinBox()), QStringLiteral("Output 11 volume in dB"));
    QCOMPARE(nameOf(strip->muteButton()), QStringLiteral("Output 11 mute"));
    QCOMPARE(nameOf(strip->invertButton()), QStringLiteral("Output 11 invert polarity"));
    QCOMPARE(nameOf(strip->delaySpinBox()), QStringLiteral("Output 11 delay in ms"));
    QCOMPARE(nameOf(strip->volumeSlider()->meter()), QStringLiteral("Output 11 level"));

    // The mute button's state is read out as its check state.
    QAccessibleInterface *mute = QAccessible::queryAccessibleInterface(strip->muteButton());
    QVERIFY(mute->state().checkable);
    const bool wasMuted = strip->muteButton()->isChecked();
    QCOMPARE(bool(mute->state().checked), wasMuted);
    strip->toggleMute();
    QCOMPARE(bool(mute->state().checked), !wasMuted);
}

void TestAccessibility::aLabelRenamesTheStripsControls()
{
    startWindow(16);
    tabs()->setCurrentWidget(m_window->findChild<QWidget *>(QStringLiteral("routingTab")));
    QCoreApplication::processEvents();
    ChannelControl *strip = m_window->outputStrips().at(2);
    strip->setLabel(QStringLiteral("Sub"));
    QTRY_COMPARE(strip->stripName(), QStringLiteral("Output 3 Sub"));
    QCOMPARE(strip->volumeSlider()->slider()->accessibleName(),
             QStringLiteral("Output 3 Sub volume"));
    // The routing switches follow the label too.
    const QList<CustomCheckBox *> boxes = m_window->findChildren<CustomCheckBox *>();
    int named = 0;
    for (const CustomCheckBox *box : boxes)
        named += box->accessibleName().startsWith(QLatin1String("Output 3 Sub from "));
    QVERIFY(named > 0);
    // Back to no label: the channel's own name alone, no trailing space.
    strip->setLabel(QString());
    QTRY_COMPARE(strip->stripName(), QStringLiteral("Output 3"));
    QCOMPARE(strip->muteButton()->accessibleName(), QStringLiteral("Output 3 mute"));
}

void TestAccessibility::faderGivesItsValueInDecibels_data()
{
    QTest::addColumn<double>("dB");
    QTest::addColumn<QString>("text");
    QTest::newRow("unity") << 0.0 << QStringLiteral("0.0 dB");
    QTest::newRow("-6") << -6.0 << QStringLiteral("\u22126.0 dB");
    QTest::newRow("boost") << 3.0 << QStringLiteral("3.0 dB");
    QTest::newRow("bottom") << -120.0 << QStringLiteral("\u2212120.0 dB");
    // Rounded to a tenth, a hair below zero is no "minus zero".
    QTest::newRow("minus zero") << -0.01 << QStringLiteral("0.0 dB");
}

void TestAccessibility::faderGivesItsValueInDecibels()
{
    QFETCH(double, dB);
    QFETCH(QString, text);
    QCOMPARE(AccessibleFader::valueText(dB), text);

    VolumeSlider fader;
    fader.setValueSilently(dB);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(fader.slider());
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Slider);
    QCOMPARE(iface->text(QAccessible::Value), AccessibleFader::valueText(fader.value()));
    QAccessibleValueInterface *value = iface->valueInterface();
    QVERIFY(value);
    // In tenths of a dB, as the value text and the volume field give it.
    QCOMPARE(value->currentValue().toDouble(), std::round(fader.value() * 10.0) / 10.0);
    QVERIFY(std::abs(value->currentValue().toDouble() - dB) <= 0.05 + 1e-9);
    QVERIFY(value->minimumValue().toDouble() <= -120.0);
    QCOMPARE(value->maximumValue().toDouble(), 3.0);
    QVERIFY(value->minimumStepSize().toDouble() > 0.0);
}

// A value set by a screen reader is an edit: it reaches the device and the
// strip's volume field.
void TestAccessibility::faderSetThroughItsInterfaceReachesTheDevice()
{
    startWindow(16);
    ChannelControl *strip = m_window->outputStrips().at(1);
    const QByteArray volumePath = strip->outputNode()->volume->addressPath();
    QAccessibleValueInterface *value =
        QAccessible::queryAccessibleInterface(strip->volumeSlider()->slider())->valueInterface();
    value->setCurrentValue(-6.0);
    QVERIFY(waitIdle());
    QCOMPARE(writesOf(*m_processor, volumePath), 1);
    QVERIFY(std::abs(strip->volumeSpinBox()->value() - -6.0) < 0.51);
    QVERIFY(std::abs(value->currentValue().toDouble() - -6.0) < 0.51);

    // Out of range is clamped, not passed on; nonsense is ignored.
    m_processor->clearRequestLog();
    value->setCurrentValue(QStringLiteral("loud"));
    QVERIFY(waitIdle());
    QCOMPARE(writesOf(*m_processor, volumePath), 0);
    value->setCurrentValue(40.0);
    QVERIFY(waitIdle());
    QCOMPARE(writesOf(*m_processor, volumePath), 1);
    QCOMPARE(value->currentValue().toDouble(), 3.0);
}

void TestAccessibility::meterGivesItsLevelAsText()
{
    VolumeMeter meter;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&meter);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::ProgressBar);
    QVERIFY(!iface->state().focusable);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("levels off"));
    meter.setLevelsRead(true);
    // Never a bare dash: it would be read as "em dash".
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("no reading"));
    meter.setLevel(-12.0);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("\u221212 dB"));
    QCOMPARE(iface->valueInterface()->currentValue().toDouble(), -12.0);
    meter.setLevel(0.0);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("0 dB, clipped"));
    meter.clearClip();
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("0 dB"));
}

// A first-order low-pass at 1 kHz, a shelf that never reaches -3 dB and a
// notch whose two sides cross it: the summary names each with its crossings.
void TestAccessibility::graphSumsUpItsCurves()
{
    FrequencyResponseGraph graph;
    graph.setupAxes(-30, 10, 10);
    graph.addCurve(QPen(Qt::blue));
    graph.addCurve(QPen(Qt::red));
    graph.addCurve(QPen(Qt::green));
    graph.addCurve(QPen(Qt::black)); // never drawn: left out
    graph.setCurveLabel(0, QStringLiteral("Output 1"));
    graph.setCurveDescription(0, QStringLiteral("low-pass, 1st order, 1.00 kHz"));
    graph.setCurveLabel(1, QStringLiteral("EQ1"));
    const auto draw = [&graph](int curve, const std::function<double(double)> &dB) {
        graph.selectCurve(curve);
        graph.clearCurve();
        for (double x = 1.0; x <= 4.3; x += 0.01)
            graph.addPoint(x, dB(std::pow(10.0, x)), 0.0, false);
    };
    draw(0, [](double hz) { return -10.0 * std::log10(1.0 + (hz / 1000.0) * (hz / 1000.0)); });
    draw(1, [](double hz) { return hz < 100.0 ? 0.0 : -2.0; });
    draw(2, [](double hz) { return std::abs(std::log10(hz / 2000.0)) < 0.1 ? -20.0 : 0.0; });

    const QList<double> lowPass = graph.crossingsAt3Db(0);
    QCOMPARE(lowPass.size(), 1);
    QVERIFY2(std::abs(lowPass.first() - 1000.0) < 10.0,
             qPrintable(QString::number(lowPass.first())));
    QVERIFY(graph.crossingsAt3Db(1).isEmpty());
    const QList<double> notch = graph.crossingsAt3Db(2);
    QCOMPARE(notch.size(), 2);
    QVERIFY(notch.at(0) < 2000.0 && notch.at(1) > 2000.0);
    QVERIFY(graph.crossingsAt3Db(7).isEmpty());

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&graph);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Chart);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Frequency response"));
    const QString summary = iface->text(QAccessible::Description);
    QCOMPARE(summary, graph.summaryText());
    QVERIFY2(summary.startsWith(
                 QStringLiteral("Output 1: low-pass, 1st order, 1.00 kHz; \u22123 dB at ")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("EQ1; does not cross \u22123 dB.")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("Curve 3; \u22123 dB at ")), qPrintable(summary));
    QVERIFY(!summary.contains(QStringLiteral("Curve 4")));

    FrequencyResponseGraph empty;
    QCOMPARE(empty.summaryText(), QStringLiteral("No curve."));
}

// Tab from a strip's first control reaches each of its controls top to
// bottom, then the next strip's first: nothing is skipped, nothing traps.
void TestAccessibility::tabWalksOneStripInReadingOrder()
{
    startWindow(16);
    tabs()->setCurrentIndex(0);
    QCoreApplication::processEvents();
    ChannelControl *strip = m_window->outputStrips().at(2);
    ChannelControl *next = m_window->outputStrips().at(3);
    const QList<QWidget *> expected {strip->groupCheckBox(), strip->volumeSlider()->slider(),
                                     strip->volumeSpinBox(), strip->muteButton(),
                                     strip->invertButton(),  strip->delaySpinBox(),
                                     strip->xoverButton(),   strip->peqButton(),
                                     next->groupCheckBox()};
    expected.first()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), expected.first());
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus == expected.at(i),
                 qPrintable(QStringLiteral("step %1: %2 (%3) instead of %4")
                                .arg(i)
                                .arg(focus ? focus->accessibleName() : QStringLiteral("nothing"),
                                     focus ? focus->metaObject()->className() : "",
                                     expected.at(i)->accessibleName())));
    }
    // And back again with Backtab.
    for (int i = expected.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), expected.at(i));
    }
    // Tabbing moves the focus only: nothing reached the device.
    QVERIFY(waitIdle());
    int writes = 0;
    for (const VirtualRequest &request : m_processor->requestLog())
        writes += request.command == Protocol::CmdWriteParam;
    QCOMPARE(writes, 0);
}

// Tab from the tab bar through a whole page comes back round to where it
// started: no control keeps the focus for itself.
void TestAccessibility::tabNeverTrapsTheFocus()
{
    startWindow(16);
    tabs()->setCurrentIndex(0);
    QWidget *start = tabs()->tabBar();
    start->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), start);
    QSet<QWidget *> reached;
    int steps = 0;
    for (; steps < 1000; ++steps) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (focus == start)
            break;
        reached.insert(focus);
    }
    QVERIFY2(steps < 1000, "the focus never came back to the tab bar");
    // Every strip control of the page was on the way, each once.
    QCOMPARE(reached.size(), steps);
    for (int i = 0; i < 8; ++i) {
        ChannelControl *strip = m_window->outputStrips().at(i);
        for (QWidget *control : {static_cast<QWidget *>(strip->volumeSlider()->slider()),
                                 static_cast<QWidget *>(strip->muteButton()),
                                 static_cast<QWidget *>(strip->peqButton())})
            QVERIFY2(reached.contains(control), qPrintable(control->accessibleName()));
    }
}

// A letter of its own for each entry, so the open menu is driven by keys.
void TestAccessibility::everyMenuEntryHasItsOwnLetter()
{
    startWindow(8);
    QList<QMenu *> menus {m_window->settingsMenu()};
    int entries = 0;
    while (!menus.isEmpty()) {
        QMenu *menu = menus.takeFirst();
        QSet<QChar> letters;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            if (action->menu())
                menus << action->menu();
            const QString text = action->text();
            const int amp = text.indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0 && amp + 1 < text.size() && text.at(amp + 1) != QLatin1Char('&'),
                     qPrintable(text));
            const QChar letter = text.at(amp + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(text));
            letters.insert(letter);
            ++entries;
        }
    }
    QVERIFY(entries >= 10);
}

void TestAccessibility::dialogsHaveDefaultAndEscapeButtons_data()
{
    QTest::addColumn<QString>("dialog");
    // The button Return presses; empty where every edit applies at once and
    // Return only confirms the field it is typed in.
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<bool>("liveEditor");

    QTest::newRow("about") << "about"
                           << "OK" << false;
    QTest::newRow("device choice") << "device"
                                   << "Use this one" << false;
    QTest::newRow("crossover") << "crossover" << QString() << true;
    QTest::newRow("equalizer") << "equalizer" << QString() << true;
    QTest::newRow("equalizer import") << "import" << QString() << false;
}

void TestAccessibility::dialogsHaveDefaultAndEscapeButtons()
{
    QFETCH(QString, dialog);
    QFETCH(QString, defaultButton);
    QFETCH(bool, liveEditor);

    std::unique_ptr<QDialog> shown;
    if (dialog == QLatin1String("about")) {
        shown = std::make_unique<AboutDialog>();
    } else if (dialog == QLatin1String("device")) {
        HidDeviceInfo first;
        first.path = "/dev/hidraw1";
        HidDeviceInfo second;
        second.path = "/dev/hidraw2";
        shown = std::make_unique<DeviceChoiceDialog>(QVector<HidDeviceInfo> {first, second});
    } else if (dialog == QLatin1String("crossover")) {
        shown = std::make_unique<CrossoverDialog>(8);
    } else if (dialog == QLatin1String("equalizer")) {
        shown = std::make_unique<EqualizerDialog>();
    } else {
        shown = std::make_unique<EqImportDialog>();
    }
    shown->show();
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown.get()));

    QPushButton *foundDefault = nullptr;
    QPushButton *escape = nullptr;
    for (QPushButton *button : shown->findChildren<QPushButton *>()) {
        if (button->isDefault() && button->isVisible())
            foundDefault = button;
        auto *box = qobject_cast<QDialogButtonBox *>(button->parentWidget());
        if (box && box->buttonRole(button) == QDialogButtonBox::RejectRole)
            escape = button;
    }
    if (defaultButton.isEmpty()) {
        QVERIFY2(!foundDefault, qPrintable(foundDefault ? foundDefault->text() : QString()));
    } else {
        QVERIFY(foundDefault);
        QCOMPARE(foundDefault->text().remove(QLatin1Char('&')), defaultButton);
    }
    // The escape button is on screen, named, and Escape does what it does.
    if (dialog != QLatin1String("about")) {
        QVERIFY(escape);
        QVERIFY(escape->isVisible());
        QVERIFY(!QAccessible::queryAccessibleInterface(escape)->text(QAccessible::Name).isEmpty());
    }

    if (liveEditor) {
        // Return confirms a typed value and leaves the editor open.
        auto *field = shown->findChild<CustomDoubleSpinBox *>();
        QVERIFY(field && field->isVisible());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(shown->isVisible());
    }
    QSignalSpy rejected(shown.get(), &QDialog::rejected);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown.get(),
                    Qt::Key_Escape);
    QTRY_VERIFY(!shown->isVisible());
    QCOMPARE(rejected.count(), 1);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
