#include "support/testsettings.h"
#include "widgets/customslider.h"
#include "widgets/taper.h"
#include "widgets/volumemeter.h"
#include "widgets/volumeslider.h"

#include <QtTest>

namespace {

// One emitted signal of the fader, in order of emission.
struct Emission
{
    enum Kind { Value, CheckDelta, ApplyDelta } kind;
    double amount;
};

// Records every finished-edit signal; optionally refuses the check step as a
// grouped peer at the end of its range would.
class EditRecorder
{
public:
    explicit EditRecorder(VolumeSlider &fader)
    {
        QObject::connect(&fader, &VolumeSlider::editingFinishedWithValue, [this](double value) {
            emissions.append({Emission::Value, value});
        });
        QObject::connect(
            &fader, &VolumeSlider::editingFinishedWithDelta,
            [this](double delta, bool *changePossible) {
                emissions.append(
                    {changePossible ? Emission::CheckDelta : Emission::ApplyDelta, delta});
                if (changePossible && refuse)
                    *changePossible = false;
            });
    }

    QVector<Emission> emissions;
    bool refuse = false;
};

bool near(double a, double b, double tolerance = 1e-9)
{
    return qAbs(a - b) <= tolerance;
}

void enter(QWidget *widget)
{
    QEvent event(QEvent::Enter);
    QCoreApplication::sendEvent(widget, &event);
}

// Row of the darkest pixels' centre within [from, to) in one column band.
double inkCentre(const QImage &image, int left, int right, int from, int to, QColor background)
{
    double weighted = 0;
    double total = 0;
    for (int y = qMax(0, from); y < qMin(image.height(), to); ++y) {
        for (int x = qMax(0, left); x < qMin(image.width(), right); ++x) {
            const QColor c = image.pixelColor(x, y);
            const double ink = qAbs(c.lightness() - background.lightness());
            weighted += ink * y;
            total += ink;
        }
    }
    return total > 0 ? weighted / total : -1;
}

} // namespace

class TestVolumeSlider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void construction();
    void silentSetters_data();
    void silentSetters();
    void setValueAndNotify();
    void enteringSetsTheStartOfTheEdit();
    void outsideValueStartsTheNextEdit();
    void mirrorFeedbackKeepsTheDelta();
    void userEdit_data();
    void userEdit();
    void refusedEditSnapsBack();
    void refusalAfterAcceptedStepsReturnsToLastStep();
    void levelGoesToTheMeter();
    void labelsLineUpWithTheHandle_data();
    void labelsLineUpWithTheHandle();

private:
    TestSettings settings;
};

void TestVolumeSlider::construction()
{
    VolumeSlider fader;
    QCOMPARE(fader.objectName(), QString("VolumeSlider"));
    QCOMPARE(fader.slider()->objectName(), QString("slider"));
    QCOMPARE(fader.meter()->objectName(), QString("meter"));
    QCOMPARE(fader.slider()->minimum(), 0);
    QCOMPARE(fader.slider()->maximum(), 1230);
    QCOMPARE(fader.slider()->orientation(), Qt::Vertical);
    QCOMPARE(fader.slider()->value(), 1128);
    QVERIFY(near(fader.value(), 0.015, 0.001));
    QCOMPARE(fader.lastValue(), fader.value());
    QVERIFY(fader.positionToDb(1230) == 3.0);
    QVERIFY(fader.positionToDb(0) == -120.0);
}

void TestVolumeSlider::silentSetters_data()
{
    QTest::addColumn<double>("dB");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("readBack");

    QTest::newRow("-6 dB") << -6.0 << 923 << -5.985;
    QTest::newRow("-60 dB") << -60.0 << 248 << -60.117;
    QTest::newRow("top") << 3.0 << 1230 << 3.0;
    QTest::newRow("above the top") << 9.0 << 1230 << 3.0;
    QTest::newRow("below the bottom") << -150.0 << 0 << -120.0;
}

void TestVolumeSlider::silentSetters()
{
    QFETCH(double, dB);
    QFETCH(int, position);
    QFETCH(double, readBack);

    VolumeSlider fader;
    EditRecorder recorder(fader);
    QSignalSpy sliderMoved(fader.slider(), &QSlider::valueChanged);
    fader.setValueSilently(dB);
    QCOMPARE(fader.slider()->value(), position);
    QVERIFY(near(fader.value(), readBack, 0.001));
    QCOMPARE(sliderMoved.count(), 0);
    QVERIFY(recorder.emissions.isEmpty());
    // The next edit starts from what the fader now shows.
    QCOMPARE(fader.lastValue(), fader.value());
    QVERIFY(!fader.slider()->signalsBlocked());
}

void TestVolumeSlider::setValueAndNotify()
{
    VolumeSlider fader;
    EditRecorder recorder(fader);
    QSignalSpy values(&fader, &VolumeSlider::editingFinishedWithValue);
    fader.setValueAndNotify(-6.0);
    QCOMPARE(values.count(), 1);
    // The value the fader can show, not the one asked for.
    QVERIFY(near(values.at(0).at(0).toDouble(), fader.positionToDb(923)));
    QCOMPARE(recorder.emissions.size(), 1);
    QCOMPARE(fader.lastValue(), fader.value());
}

void TestVolumeSlider::enteringSetsTheStartOfTheEdit()
{
    VolumeSlider fader;
    // Moved behind the fader's back, as a style or a test could.
    fader.slider()->setValueSilently(500);
    QVERIFY(fader.lastValue() != fader.value());
    enter(fader.slider());
    QCOMPARE(fader.lastValue(), fader.positionToDb(500));
}

// A value from the device while the pointer rests on the fader: the next
// drag must hand the grouped strips only the drag's own change.
void TestVolumeSlider::outsideValueStartsTheNextEdit()
{
    VolumeSlider fader;
    enter(fader.slider());
    fader.setValueSilently(-20.0);
    const int position = fader.slider()->value();
    EditRecorder recorder(fader);
    fader.slider()->setValue(position + 1);
    const double step = fader.positionToDb(position + 1) - fader.positionToDb(position);
    QCOMPARE(recorder.emissions.size(), 3);
    QVERIFY(near(recorder.emissions[0].amount, step));
    QVERIFY(near(recorder.emissions[2].amount, step));
}

// A mirror that sets the fader while it reports its value must not change the
// delta the grouped strips receive.
void TestVolumeSlider::mirrorFeedbackKeepsTheDelta()
{
    VolumeSlider fader;
    fader.setValueSilently(-6.0);
    const double before = fader.value();
    connect(&fader, &VolumeSlider::editingFinishedWithValue, &fader,
            &VolumeSlider::setValueSilently);
    EditRecorder recorder(fader);
    fader.slider()->setValue(950);
    QCOMPARE(recorder.emissions.size(), 3);
    QVERIFY(near(recorder.emissions[2].amount, fader.positionToDb(950) - before));
    QCOMPARE(fader.lastValue(), fader.positionToDb(950));
}

void TestVolumeSlider::userEdit_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("offset");

    QTest::newRow("down a little") << 0.0 << -28;
    QTest::newRow("one position up") << -12.0 << 1;
    QTest::newRow("up to the top") << -6.0 << 1230 - 923;
    QTest::newRow("down to the bottom") << -6.0 << -923;
}

void TestVolumeSlider::userEdit()
{
    QFETCH(double, start);
    QFETCH(int, offset);

    VolumeSlider fader;
    fader.setValueSilently(start);
    enter(fader.slider());
    const double before = fader.value();
    const int position = fader.slider()->value() + offset;
    const double after = fader.positionToDb(position);

    EditRecorder recorder(fader);
    fader.slider()->setValue(position); // as a drag, click or key would

    QCOMPARE(recorder.emissions.size(), 3);
    QCOMPARE(recorder.emissions[0].kind, Emission::CheckDelta);
    QVERIFY(near(recorder.emissions[0].amount, after - before));
    QCOMPARE(recorder.emissions[1].kind, Emission::Value);
    QVERIFY(near(recorder.emissions[1].amount, after));
    QCOMPARE(recorder.emissions[2].kind, Emission::ApplyDelta);
    QVERIFY(near(recorder.emissions[2].amount, after - before));
    QCOMPARE(fader.lastValue(), after);
    QCOMPARE(fader.slider()->value(), position);
}

void TestVolumeSlider::refusedEditSnapsBack()
{
    VolumeSlider fader;
    fader.setValueSilently(-6.0);
    enter(fader.slider());
    const double entered = fader.lastValue();

    EditRecorder recorder(fader);
    recorder.refuse = true;
    QSignalSpy values(&fader, &VolumeSlider::editingFinishedWithValue);
    fader.slider()->setValue(1200);

    QCOMPARE(values.count(), 0);
    QCOMPARE(recorder.emissions.size(), 1);
    QCOMPARE(recorder.emissions[0].kind, Emission::CheckDelta);
    QCOMPARE(fader.slider()->value(), 923);
    QCOMPARE(fader.lastValue(), entered);
}

// A drag is many small edits; a refusal returns to the last accepted one.
void TestVolumeSlider::refusalAfterAcceptedStepsReturnsToLastStep()
{
    VolumeSlider fader;
    fader.setValueSilently(-6.0);
    enter(fader.slider());
    EditRecorder recorder(fader);
    fader.slider()->setValue(950);
    fader.slider()->setValue(980);
    recorder.refuse = true;
    fader.slider()->setValue(1010);
    QCOMPARE(fader.slider()->value(), 980);
    QCOMPARE(fader.lastValue(), fader.positionToDb(980));
}

void TestVolumeSlider::levelGoesToTheMeter()
{
    VolumeSlider fader;
    QSignalSpy values(&fader, &VolumeSlider::editingFinishedWithValue);
    fader.setLevelSilently(0.0);
    QVERIFY(near(fader.meter()->level(), 1.0 / 12));
    fader.setLevelSilently(-150.0);
    QCOMPARE(fader.meter()->level(), 1.0);
    QCOMPARE(values.count(), 0);
}

void TestVolumeSlider::initTestCase()
{
    // As the program runs.
    QApplication::setStyle("Fusion");
}

void TestVolumeSlider::labelsLineUpWithTheHandle_data()
{
    QTest::addColumn<QString>("sheetFile");
    QTest::addColumn<int>("height");

    QTest::newRow("no sheet") << QString() << 400;
    QTest::newRow("no sheet, short") << QString() << 220;
    QTest::newRow("light theme") << QString(":/light.qss") << 400;
    QTest::newRow("light theme, short") << QString(":/light.qss") << 233;
    QTest::newRow("dark theme") << QString(":/blue.qss") << 400;
    QTest::newRow("dark theme, tall") << QString(":/blue.qss") << 611;
}

// Each printed mark must sit where the handle's centre is when the fader
// shows that value, and the text must be drawn there.
void TestVolumeSlider::labelsLineUpWithTheHandle()
{
    QFETCH(QString, sheetFile);
    QFETCH(int, height);

    QString styleSheet;
    if (!sheetFile.isEmpty()) {
        QFile file(sheetFile);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(sheetFile));
        styleSheet = QString::fromUtf8(file.readAll());
    }
    VolumeSlider fader;
    fader.setStyleSheet(styleSheet);
    QFont font("Roboto");
    font.setPointSize(10);
    fader.setFont(font);
    fader.resize(100, height);
    fader.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fader));

    CustomSlider *slider = fader.slider();
    // Its focus mark is no label: the ink counted below is the scale's alone.
    slider->clearFocus();
    const QRect handle = slider->handleRect();
    QVERIFY(!handle.isNull());
    QVERIFY(!slider->grooveRect().isNull());
    const int top = slider->y() + slider->grooveRect().top() + handle.height() / 2;
    const int bottom = top + slider->grooveRect().height() - handle.height();
    const QVector<FaderMark> marks = faderScaleMarks(top, bottom);

    for (const FaderMark &mark : marks) {
        fader.setValueSilently(mark.dB);
        fader.grab(); // lays out the handle again
        const double handleCentre =
            slider->y() + slider->handleRect().top() + (slider->handleRect().height() - 1) / 2.0;
        // The mark and the handle are each rounded to whole pixels, and an
        // even handle has its centre between two rows.
        QVERIFY2(
            qAbs(handleCentre - mark.y) <= 1.5,
            qPrintable(
                QString("%1: handle %2, label %3").arg(mark.text).arg(handleCentre).arg(mark.y)));
    }

    // The labels end left of the handle; look for their ink between the
    // neighbouring marks.
    const QImage image = fader.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor background = image.pixelColor(1, 1);
    const int right = slider->x() + handle.left();
    for (int i = 0; i < marks.size(); ++i) {
        const int from = i > 0 ? (marks[i - 1].y + marks[i].y) / 2 + 1 : marks[i].y - 10;
        const int to = i + 1 < marks.size() ? (marks[i].y + marks[i + 1].y) / 2 : marks[i].y + 10;
        const double centre = inkCentre(image, 0, right, from, to, background);
        QVERIFY2(centre >= 0, qPrintable(marks[i].text + " not drawn"));
        QVERIFY2(qAbs(centre - marks[i].y) <= 1.5,
                 qPrintable(QString("%1: text centre %2, mark %3")
                                .arg(marks[i].text)
                                .arg(centre)
                                .arg(marks[i].y)));
    }
}

QTEST_MAIN(TestVolumeSlider)
#include "tst_volumeslider.moc"
