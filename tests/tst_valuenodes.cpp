/*
 * Tests the parameter nodes that hold device values, and the widgets bound to them. Each test
 * builds nodes into a Fixture, which registers them with one ParamHub. Some tests bind widgets
 * through ParameterBinding. Values then arrive in one of three ways: as device bytes through
 * setFromBytes, as JSON through readJson, or as user edits from a widget or setter. The tests
 * check the held value, every bound widget, the re-encoded valueBytes and whether the hub's
 * WriteQueue emitted enqueued. The rule throughout is that device and JSON values update the model
 * and all mirrors without queueing a write, while a user edit queues the node's paramIndex once,
 * however many mirrors follow it.
 */
#include "params/channelnodes.h"
#include "params/choicenode.h"
#include "params/dacnodes.h"
#include "params/labelnode.h"
#include "params/levelnode.h"
#include "params/numbernode.h"
#include "params/paramhub.h"
#include "params/settingnodes.h"
#include "params/switchnode.h"
#include "params/versionnode.h"
#include "protocol/addressids.h"
#include "protocol/wirevalue.h"
#include "support/testsettings.h"
#include "widgets/customcheckbox.h"
#include "widgets/customcombobox.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/customlineedit.h"
#include "widgets/custompushbutton.h"
#include "widgets/customslider.h"
#include "widgets/parameterbinding.h"
#include "widgets/volumemeter.h"
#include "widgets/volumeslider.h"

#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {
// Turns a hex string into raw bytes so that rows can spell the wire bytes in order; for example
// "0000c03f" is the four bytes 00 00 c0 3f. QByteArray::fromHex skips characters that are not hex
// digits.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Gives the wire encoding of a float, so that rows can be written as numbers.
// spinBoxEncodingIsLittleEndianSingle pins this encoding to little-endian single precision.
QByteArray floatBytes(float value)
{
    return floatToBytes(value);
}

// Builds the label wire form without padding: each value becomes four little-endian bytes. For
// example {'S','u','b'} gives 12 bytes, 53 00 00 00 75 00 00 00 62 00 00 00. Values are not
// checked, so tests can put invalid code points on the wire, and callers add zeros up to 64 bytes
// themselves.
QByteArray codePoints(const QVector<uint> &points)
{
    QByteArray bytes;
    for (uint p : points) {
        char le[4];
        qToLittleEndian(quint32(p), le);
        bytes.append(le, 4);
    }
    return bytes;
}
} // namespace

// A hub with a params list, as ParamTree provides them, for nodes built one
// at a time.
struct Fixture
{
    // Owns the WriteQueue that every test inspects through queue(), and emits the
    // channelLabelChanged and presetChanged signals that some tests spy on.
    ParamHub hub;
    // Nodes built with context() append themselves here in construction order, and each node's
    // paramIndex is its position in this list, as registrationFollowsConstruction checks.
    QList<Node *> params;
    // Holds ownership of every node made by make(), so the raw pointers that make() hands back
    // stay valid until the Fixture is destroyed.
    std::vector<std::shared_ptr<Node>> keep;

    // Every context points at the same params list and hub, so all nodes built from one Fixture
    // register in one list. The parent defaults to null for top-level nodes.
    BuildContext context(Node *parent = nullptr)
    {
        BuildContext c;
        c.parent = parent;
        c.params = &params;
        c.hub = &hub;
        return c;
    }
    WriteQueue *queue() { return hub.writeQueue(); }

    // Constructs T from a fresh top-level context followed by any extra constructor arguments, as
    // in make<SourceNode>(true, 2). It keeps the shared_ptr in keep and returns the raw pointer.
    template<class T, class... Args> T *make(Args &&...args)
    {
        auto node = std::make_shared<T>(context(), std::forward<Args>(args)...);
        keep.push_back(node);
        return node.get();
    }
};

// Qt Test case run by QTEST_MAIN. Each private slot is one test, and a slot with a matching _data
// slot runs once for each row that the _data slot adds.
class TestValueNodes : public QObject
{
    Q_OBJECT

private:
    // Constructed before any slot runs and destroyed after the last one, since it is a member of
    // the test object.
    TestSettings m_settings;

private slots:
    // Four nodes made in order must take paramIndex 0 to 3. Mute (0) and volume (3) queue their
    // own index when edited. The preset (2) relays its change instead of queueing, and level (1)
    // is read-only, so the queue ends as {0, 3}.
    void registrationFollowsConstruction()
    {
        Fixture f;
        auto *mute = f.make<MuteNode>();
        auto *level = f.make<LevelNode>();
        auto *preset = f.make<PresetNode>();
        auto *volume = f.make<VolumeNode>();
        QCOMPARE(f.params, (QList<Node *> {mute, level, preset, volume}));
        for (int i = 0; i < f.params.size(); ++i)
            QCOMPARE(f.params.at(i)->paramIndex, i);
        // An edit queues the node's own index; the preset switches instead.
        mute->setChecked(true);
        volume->setValue(-3.0);
        preset->setCurrentIndex(1);
        QCOMPARE(f.queue()->queuedIndices(), (QList<int> {0, 3}));
        QVERIFY(level->readOnly);
    }

    // A switch accepts exactly one byte, and any non-zero byte checks it, including 7f and 80. A
    // wrong length is refused, and the expected state stays true because the test checks the node
    // before feeding the bytes.
    void checkBoxFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("checked");
        QTest::newRow("one") << hex("01") << true << true;
        QTest::newRow("any non-zero") << hex("7f") << true << true;
        QTest::newRow("high bit") << hex("80") << true << true;
        QTest::newRow("zero") << hex("00") << true << false;
        QTest::newRow("two bytes") << hex("0000") << false << true;
        QTest::newRow("empty") << QByteArray() << false << true;
    }
    // Checks the result of setFromBytes, and that node and bound button agree. It also checks that
    // valueBytes re-encodes canonically as 01 or 00, so 7f reads back as 01. A device value is
    // never queued for writing.
    void checkBoxFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(bool, checked);
        Fixture f;
        auto *node = f.make<MuteNode>();
        auto button = std::make_unique<CustomPushButton>();
        button->setCheckable(true);
        ParameterBinding::bind(node, button.get());
        node->setCheckedSilently(true); // starting state for the refusals
        // The spy is created after binding and after the silent start, so it counts only what
        // setFromBytes causes.
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        QCOMPARE(node->setFromBytes(bytes), accepted);
        QCOMPARE(node->isChecked(), checked);
        QCOMPARE(button->isChecked(), checked);
        QCOMPARE(node->valueBytes(), QByteArray(1, checked ? '\x01' : '\x00'));
        QCOMPARE(queued.count(), 0);
    }

    // Input Source takes one unsigned byte. An index past the last item clamps to the last one: 09
    // and ff both give 3, which shows that ff is not read as -1. A wrong length is refused and
    // leaves the starting index 1.
    void comboFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("index");
        // Input Source: four items, starting at 1 below.
        QTest::newRow("first") << hex("00") << true << 0;
        QTest::newRow("last") << hex("03") << true << 3;
        QTest::newRow("past the end") << hex("09") << true << 3;
        QTest::newRow("unsigned") << hex("ff") << true << 3;
        QTest::newRow("two bytes") << hex("0002") << false << 1;
        QTest::newRow("empty") << QByteArray() << false << 1;
    }
    // Two combo boxes bound to the same node must both follow a device value. valueBytes holds the
    // clamped index, so 09 reads back as 03.
    void comboFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(int, index);
        Fixture f;
        auto *node = f.make<InputSourceNode>();
        CustomComboBox first;
        CustomComboBox second;
        ParameterBinding::bind(node, &first);
        ParameterBinding::bind(node, &second);
        node->setCurrentIndexSilently(1);
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        QCOMPARE(node->setFromBytes(bytes), accepted);
        QCOMPARE(node->currentIndex(), index);
        QCOMPARE(first.currentIndex(), index);
        QCOMPARE(second.currentIndex(), index);
        QCOMPARE(node->valueBytes(), QByteArray(1, char(index)));
        QCOMPARE(queued.count(), 0);
    }

    // Volume takes exactly four bytes as a float. The value is clamped to -120..3 and rounded to
    // one decimal, so -6.04 becomes -6.0 and 20 becomes 3. Infinities and 3e38 clamp to the
    // bounds, while NaN and three or five bytes are refused, which leaves -10.
    void spinBoxFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        // A float infinity held as a double. Each row converts it back to float before encoding
        // it.
        const double inf = std::numeric_limits<float>::infinity();
        // Volume: -120..3 dB, one decimal; starting at -10 below.
        QTest::newRow("in range") << floatBytes(-6.0f) << true << -6.0;
        QTest::newRow("rounded to decimals") << floatBytes(-6.04f) << true << -6.0;
        QTest::newRow("above range") << floatBytes(20.0f) << true << 3.0;
        QTest::newRow("below range") << floatBytes(-500.0f) << true << -120.0;
        QTest::newRow("huge") << floatBytes(3.0e38f) << true << 3.0;
        QTest::newRow("plus infinity") << floatBytes(float(inf)) << true << 3.0;
        QTest::newRow("minus infinity") << floatBytes(float(-inf)) << true << -120.0;
        QTest::newRow("nan refused")
            << floatBytes(std::numeric_limits<float>::quiet_NaN()) << false << -10.0;
        QTest::newRow("three bytes") << hex("000000") << false << -10.0;
        QTest::newRow("five bytes") << hex("0000000000") << false << -10.0;
    }
    // Binds both a spin box and an integer slider. The slider must show the value truncated to an
    // int, for example -6.0 shows as -6. valueBytes re-encodes the held value, so the bytes of
    // 20.0f read back as the bytes of 3.0f.
    void spinBoxFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        Fixture f;
        auto *node = f.make<VolumeNode>();
        CustomDoubleSpinBox spin;
        CustomSlider slider;
        // The slider's range is wider than -120..3, so any clamping the test sees comes from the
        // node and not from the slider.
        slider.setRange(-200, 200);
        ParameterBinding::bind(node, &spin);
        ParameterBinding::bind(node, &slider);
        node->setValueSilently(-10.0);
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        QCOMPARE(node->setFromBytes(bytes), accepted);
        QCOMPARE(node->value(), value);
        QCOMPARE(spin.value(), value);
        QCOMPARE(slider.value(), int(value));
        QCOMPARE(node->valueBytes(), floatBytes(float(value)));
        QCOMPARE(queued.count(), 0);
    }

    // A value from elsewhere (another window on the same server) waits while
    // the user holds the slider, and shows when it is let go, unless the
    // user's own later move replaced it.
    void draggedSliderHoldsChanges_data()
    {
        // fader selects a VolumeSlider bound to the node. Otherwise a plain CustomSlider is bound,
        // whose position is whole dB.
        QTest::addColumn<bool>("fader");
        // moveAfter makes the user move the slider after the outside value has arrived and before
        // letting go.
        QTest::addColumn<bool>("moveAfter");
        QTest::newRow("fader, let go") << true << false;
        QTest::newRow("fader, moved after") << true << true;
        QTest::newRow("slider, let go") << false << false;
        QTest::newRow("slider, moved after") << false << true;
    }
    // Starts at -20 dB and presses the slider. A value of -6 dB then arrives from the device. The
    // node holds -6 at once, but the slider must not move until it is released. On release, either
    // -6 shows, or the user's later move wins and is the only thing queued.
    void draggedSliderHoldsChanges()
    {
        QFETCH(bool, fader);
        QFETCH(bool, moveAfter);
        Fixture f;
        auto *node = f.make<VolumeNode>();
        node->setValueSilently(-20.0);
        VolumeSlider volume;
        CustomSlider plain;
        plain.setRange(-200, 200);
        if (fader)
            ParameterBinding::bind(node, &volume);
        else
            ParameterBinding::bind(node, &plain);
        // A VolumeSlider exposes its inner QSlider through slider(). The cast gives both branches
        // one QSlider pointer, so the press, move and release code is shared.
        QSlider *slider = fader ? static_cast<QSlider *>(volume.slider()) : &plain;
        // The dB value currently shown: the fader reports dB through value(), and the plain
        // slider's integer position is taken as dB.
        const auto shown = [&] {
            return fader ? volume.value() : double(plain.value());
        };
        // The fader's positions are finer than a dB but not exact.
        const auto shows = [&](double dB) {
            return qAbs(shown() - dB) < 0.2;
        };
        QVERIFY(shows(-20.0));

        slider->setSliderDown(true);
        // The raw position under the user's hand, used to prove that the arriving value does not
        // move the slider.
        const int held = slider->value();
        QVERIFY(node->setFromBytes(floatBytes(-6.0f)));
        QCOMPARE(node->value(), -6.0);
        QCOMPARE(slider->value(), held); // not yanked under the hand
        // Created after the device value, so only the user's move and the release can add to the
        // count.
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        if (moveAfter)
            slider->setValue(held - (fader ? 40 : 4));
        // Read before release, so that the test can check that release keeps the moved position.
        const double moved = shown();
        // Releasing the slider either applies the held device value or drops it in favour of the
        // user's move.
        slider->setSliderDown(false);
        if (moveAfter) {
            // The user's move came later: it is the value written and kept.
            QCOMPARE(queued.count(), 1);
            QVERIFY(shows(moved));
            QVERIFY(qAbs(node->value() - moved) < 0.2);
            QVERIFY(!shows(-6.0));
        } else {
            QCOMPARE(queued.count(), 0);
            QVERIFY2(shows(-6.0), qPrintable(QString::number(shown())));
        }
        // Once let go, changes show at once again.
        QVERIFY(node->setFromBytes(floatBytes(-30.0f)));
        QVERIFY2(shows(-30.0), qPrintable(QString::number(shown())));
    }

    // DelayNode holds two decimals in 0..15, so both 1.5 and 10.0 are in range and survive the
    // round trip exactly.
    void spinBoxEncodingIsLittleEndianSingle()
    {
        Fixture f;
        auto *node = f.make<DelayNode>();
        node->setValueSilently(1.5);
        // 1.5f = 0x3FC00000
        QCOMPARE(node->valueBytes(), hex("0000c03f"));
        QVERIFY(node->setFromBytes(hex("00002041"))); // 10.0f
        QCOMPARE(node->value(), 10.0);
    }

    // A label on the wire is 64 bytes: 16 UCS-4 code points, each little-endian, with zeros after
    // the text. "Sub" is 12 bytes followed by 52 zero bytes. Sixteen characters fill all 64 bytes,
    // with no terminator. The row beyond the BMP holds three code points, which is 12 bytes
    // followed by 52 zeros.
    void labelEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QString() << QByteArray(64, '\0');
        QTest::newRow("short") << "Sub" << codePoints({'S', 'u', 'b'}) + QByteArray(64 - 12, '\0');
        const QString sixteen = QStringLiteral("ABCDEFGHIJKLMNOP");
        QByteArray full;
        // Each character of this ASCII string is one BMP code point, so unicode() gives its full
        // value.
        for (QChar c : sixteen)
            full += codePoints({c.unicode()});
        QTest::newRow("sixteen, no terminator") << sixteen << full;
        // A code point outside the BMP is one UCS-4 value, not two.
        QTest::newRow("beyond BMP") << QString::fromUcs4(U"\U0001F50A L")
                                    << codePoints({0x1F50A, ' ', 'L'}) + QByteArray(52, '\0');
    }
    // Encodes and then decodes each row. The output starts as "unchanged" so that a decode which
    // leaves its output alone fails, for example the empty row must overwrite it with an empty
    // string.
    void labelEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(labelToBytes(text), bytes);
        QString decoded = QStringLiteral("unchanged");
        QVERIFY(labelFromBytes(bytes, decoded));
        QCOMPARE(decoded, text);
    }

    // Nineteen characters encode the same as their first sixteen, so anything past the device's 16
    // code points is dropped.
    void labelCutsAtSixteenCodePoints()
    {
        QCOMPARE(labelToBytes(QStringLiteral("ABCDEFGHIJKLMNOPQRS")),
                 labelToBytes(QStringLiteral("ABCDEFGHIJKLMNOP")));
        // Text after a zero code point is not part of the label.
        QString decoded;
        // 'A', zero, 'B' take 12 bytes, and 52 zeros make 64. Decoding stops at the zero.
        QVERIFY(labelFromBytes(codePoints({'A', 0, 'B'}) + QByteArray(52, '\0'), decoded));
        QCOMPARE(decoded, QStringLiteral("A"));
    }

    // Values that are no code point show as replacement characters, and what
    // is shown encodes back to a label that reads the same again.
    void labelInvalidCodePoints_data()
    {
        // Each row lists raw code point values and the text they must decode to. Anything above
        // U+10FFFF, and any surrogate value, becomes one U+FFFD per word. U+10FFFF itself is still
        // valid.
        QTest::addColumn<QVector<uint>>("points");
        QTest::addColumn<QString>("text");
        const QString bad {QChar(QChar::ReplacementCharacter)};
        QTest::newRow("beyond U+10FFFF first") << QVector<uint> {0x00A10000, 'L'} << bad + "L";
        QTest::newRow("largest word") << QVector<uint> {'A', 0xFFFFFFFF, 'B'} << "A" + bad + "B";
        QTest::newRow("lone surrogates") << QVector<uint> {0xD800, 'x', 0xDFFF} << bad + "x" + bad;
        QTest::newRow("last valid") << QVector<uint> {0x10FFFF} << QString::fromUcs4(U"\U0010FFFF");
    }

    // Pads each row to 64 bytes; for example three points take 12 bytes, followed by 52 zeros.
    // Re-encoding the decoded text and decoding it again must give the same text, so replacement
    // characters must be written out as valid code points.
    void labelInvalidCodePoints()
    {
        QFETCH(QVector<uint>, points);
        QFETCH(QString, text);
        const QByteArray bytes = codePoints(points) + QByteArray(64 - 4 * points.size(), '\0');
        QString decoded;
        QVERIFY(labelFromBytes(bytes, decoded));
        QCOMPARE(decoded, text);
        QString again;
        QVERIFY(labelFromBytes(labelToBytes(decoded), again));
        QCOMPARE(again, decoded);
    }

    // A tiny negative number from the device rounds to zero: it must hold +0,
    // so that it shows as "0" and goes back to the device as the same value.
    void negativeZeroIsHeldAsZero_data()
    {
        // True picks VolumeNode with one decimal; false picks SabreHarmonicNode(3), which has no
        // decimals.
        QTest::addColumn<bool>("volume"); // else the 3rd harmonic, without decimals
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("-0") << false << QByteArray::fromHex("00000080");
        QTest::newRow("tiny negative") << false << QByteArray::fromHex("00008180");
        // -0.004 rounds to zero at one decimal, and the zero it rounds to must not keep the minus
        // sign.
        QTest::newRow("-0.004 dB at one decimal") << true << floatToBytes(-0.004f);
    }

    // Every row must leave the node holding +0, so valueBytes is four zero bytes and signbit is
    // false. Feeding those bytes back keeps zero. A user setValue(-0.0) must also store +0.
    void negativeZeroIsHeldAsZero()
    {
        QFETCH(bool, volume);
        QFETCH(QByteArray, bytes);
        Fixture f;
        NumberNode *target = volume ? static_cast<NumberNode *>(f.make<VolumeNode>())
                                    : static_cast<NumberNode *>(f.make<SabreHarmonicNode>(3));
        QVERIFY(target->setFromBytes(bytes));
        QCOMPARE(target->valueBytes(), QByteArray(4, '\0'));
        QVERIFY(!std::signbit(target->value()));
        QVERIFY(target->setFromBytes(target->valueBytes()));
        QCOMPARE(target->valueBytes(), QByteArray(4, '\0'));
        target->setValue(-0.0);
        QVERIFY(!std::signbit(target->value()));
    }

    // A label node takes exactly 64 bytes. 63 or 65 bytes are refused, which keeps "Old".
    void labelNodeFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");
        QTest::newRow("named") << labelToBytes("Woofer") << true << "Woofer";
        QTest::newRow("63 bytes") << QByteArray(63, 'A') << false << "Old";
        QTest::newRow("65 bytes") << QByteArray(65, '\0') << false << "Old";
    }
    // Puts the label under an Analog Output 3 container, so that it has a channel. setLabel("Old")
    // is a user edit and queues a write, which clear removes. An accepted device label must emit
    // channelLabelChanged once and queue nothing, and valueBytes must re-encode the held text.
    void labelNodeFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        Fixture f;
        Node output(f.context(), QStringLiteral("Analog Output 3"),
                    NodeAddress(AddressId::AnalogOutput, 3));
        // makeChild builds the label with the container as parent, so it finds its channel through
        // the container's address.
        auto label = output.makeChild<LabelNode>();
        label->setLabel(QStringLiteral("Old"));
        f.queue()->clear();
        QSignalSpy titles(&f.hub, &ParamHub::channelLabelChanged);
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        QCOMPARE(label->setFromBytes(bytes), accepted);
        QCOMPARE(label->text(), text);
        // A read label updates the channel titles but is never written back.
        QCOMPARE(titles.count(), accepted ? 1 : 0);
        QCOMPARE(queued.count(), 0);
        QCOMPARE(label->valueBytes(), labelToBytes(text));
    }

    // The label of output 3 has channelIndex 2, so the index is zero-based. Setting 19 characters
    // keeps 16. Clearing the label emits channelLabelChanged once, with index 2 and the
    // placeholder "Output 3" in place of the empty text.
    void clearingLabelOfOutputThree()
    {
        Fixture f;
        Node output(f.context(), QStringLiteral("Analog Output 3"),
                    NodeAddress(AddressId::AnalogOutput, 3));
        auto label = output.makeChild<LabelNode>();
        QCOMPARE(label->channelIndex(), 2);
        // The device keeps 16 characters.
        label->setLabel(QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
        QCOMPARE(label->text(), QStringLiteral("ABCDEFGHIJKLMNOP"));
        // The label is not savable, which is why writeJson leaves labels out of the JSON.
        QVERIFY(!label->savable);
        label->setLabel(QStringLiteral("Mid"));
        QSignalSpy titles(&f.hub, &ParamHub::channelLabelChanged);
        label->setLabel(QString());
        // The edit reports the title once, with the placeholder.
        QCOMPARE(titles.count(), 1);
        for (const QList<QVariant> &title : qAsConst(titles)) {
            QCOMPARE(title.at(0).toInt(), 2);
            QCOMPARE(title.at(1).toString(), QStringLiteral("Output 3"));
        }
        // setLabel is a user action: the label is queued for writing.
        QCOMPARE(f.queue()->queuedIndices(), QList<int> {label->paramIndex});
    }

    // bar is the level clamped to -150..0, text is displayText, and meter is the level passed to
    // the meter. Levels are truncated toward zero with a floor of -150: -200.7 gives -150 and
    // -23.9 gives -23. 5.5 gives 5 dB, with the bar at 0. NaN is accepted but keeps the -40
    // display. +infinity and 3e9, which is beyond int, are refused.
    void levelFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("meter");
        const float inf = std::numeric_limits<float>::infinity();
        // Starting display: -40 dB.
        QTest::newRow("below floor") << floatBytes(-200.7f) << true << -150 << "-150 dB" << -150.0;
        QTest::newRow("truncated toward zero")
            << floatBytes(-23.9f) << true << -23 << "-23 dB" << -23.0;
        QTest::newRow("zero") << floatBytes(0.0f) << true << 0 << "0 dB" << 0.0;
        QTest::newRow("above full scale") << floatBytes(5.5f) << true << 0 << "5 dB" << 5.0;
        QTest::newRow("minus infinity") << floatBytes(-inf) << true << -150 << "-150 dB" << -150.0;
        QTest::newRow("nan keeps display") << floatBytes(std::numeric_limits<float>::quiet_NaN())
                                           << true << -40 << "-40 dB" << -40.0;
        QTest::newRow("plus infinity refused")
            << floatBytes(inf) << false << -40 << "-40 dB" << -40.0;
        QTest::newRow("beyond int refused")
            << floatBytes(3.0e9f) << false << -40 << "-40 dB" << -40.0;
        QTest::newRow("three bytes") << hex("000000") << false << -40 << "-40 dB" << -40.0;
    }
    // Starts every row at -40 through a device value. qBound applies the bar clamp to level(). The
    // meter's own scale is checked against a reference slider given the expected level. valueBytes
    // is expected to be four zero bytes in every row.
    void levelFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(int, bar);
        QFETCH(QString, text);
        QFETCH(double, meter);
        Fixture f;
        auto *node = f.make<LevelNode>();
        VolumeSlider slider;
        ParameterBinding::bind(node, &slider);
        QVERIFY(node->setFromBytes(floatBytes(-40.0f)));
        QCOMPARE(node->setFromBytes(bytes), accepted);
        QCOMPARE(qBound(-150, node->level(), 0), bar);
        QCOMPARE(node->displayText(), text);
        // The meter keeps its own scale: compare with one given the level directly.
        VolumeSlider reference;
        reference.setLevelSilently(meter);
        QCOMPARE(slider.meter()->level(), reference.meter()->level());
        QCOMPARE(node->valueBytes(), QByteArray(4, '\0'));
    }

    // A new level node is read-only, has the Level address and shows the -150 dB floor before any
    // value arrives.
    void levelStartsAtFloor()
    {
        Fixture f;
        auto *node = f.make<LevelNode>();
        QVERIFY(node->readOnly);
        QCOMPARE(node->address, NodeAddress(AddressId::Level));
        QCOMPARE(node->level(), -150);
        QCOMPARE(node->displayText(), QStringLiteral("-150 dB"));
    }

    // A version takes exactly 32 bytes, and the last byte must be zero. The text is read up to the
    // first zero, so 31 characters plus the terminator is the longest name. "no terminator" is
    // refused because its 32nd byte is 'A', even though its first byte is zero.
    void versionFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");
        QTest::newRow("terminated")
            << QByteArray("1.2.3") + QByteArray(27, '\0') << true << "1.2.3";
        QTest::newRow("all zero") << QByteArray(32, '\0') << true << "";
        QTest::newRow("31 characters")
            << QByteArray(31, 'x') + QByteArray(1, '\0') << true << QString(31, 'x');
        QTest::newRow("no terminator") << QByteArray(31, '\0') + QByteArray("A") << false << "old";
        QTest::newRow("31 bytes") << QByteArray(31, '\0') << false << "old";
        QTest::newRow("33 bytes") << QByteArray(33, '\0') << false << "old";
    }
    // Binds a QLabel, which must show the same text as the node. valueBytes is 32 zero bytes
    // whatever was read.
    void versionFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        Fixture f;
        auto *node = f.make<FirmwareVersionNode>();
        auto label = std::make_unique<QLabel>();
        ParameterBinding::bind(node, label.get());
        // Starts from "old", so a refused row can be seen to leave the text alone.
        QVERIFY(node->setFromBytes(QByteArray("old") + QByteArray(29, '\0')));
        QCOMPARE(node->setFromBytes(bytes), accepted);
        QCOMPARE(node->text(), text);
        QCOMPARE(label->text(), text);
        QCOMPARE(node->valueBytes(), QByteArray(32, '\0'));
        // The label belongs to its window; once it is gone the node carries on.
        label.reset();
        QVERIFY(node->setFromBytes(QByteArray("2.0") + QByteArray(29, '\0')));
        QCOMPARE(node->text(), QStringLiteral("2.0"));
    }

    // Only a JSON bool sets a switch: the string "true", the number 1 and a missing key all leave
    // it unchecked. Filters match their item text exactly, so "Brick  wall " needs its double
    // space and trailing space, and case matters. A number or an array is not taken as an index.
    // The spin box takes only numbers, clamping and rounding them, while a string or null keeps
    // -10.
    void readJson_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonValue>("json");
        QTest::addColumn<QString>("expected"); // the value afterwards, as text

        QTest::newRow("check bool") << "check" << QJsonValue(true) << "true";
        QTest::newRow("check string") << "check" << QJsonValue("true") << "false";
        QTest::newRow("check number") << "check" << QJsonValue(1) << "false";
        // An Undefined value makes the test leave the key out of the object, which covers a
        // missing entry.
        QTest::newRow("check missing") << "check" << QJsonValue(QJsonValue::Undefined) << "false";

        QTest::newRow("sabre brick wall") << "sabre" << QJsonValue("Brick  wall ") << "4";
        QTest::newRow("sabre brick wall, one space") << "sabre" << QJsonValue("Brick wall") << "0";
        QTest::newRow("sabre last") << "sabre" << QJsonValue("Apodizing fast linear phase") << "6";
        QTest::newRow("sabre number") << "sabre" << QJsonValue(4) << "0";
        QTest::newRow("ak sharp") << "ak" << QJsonValue("Sharp roll-off") << "0";
        QTest::newRow("ak other case") << "ak" << QJsonValue("sharp roll-off") << "2";
        QTest::newRow("ak array") << "ak" << QJsonValue(QJsonArray {"Sharp roll-off"}) << "2";

        QTest::newRow("spin number") << "spin" << QJsonValue(-6) << "-6";
        QTest::newRow("spin rounded") << "spin" << QJsonValue(-6.04) << "-6";
        QTest::newRow("spin clamped") << "spin" << QJsonValue(1000) << "3";
        QTest::newRow("spin clamped low") << "spin" << QJsonValue(-1e300) << "-120";
        QTest::newRow("spin string") << "spin" << QJsonValue("-6") << "-10";
        QTest::newRow("spin null") << "spin" << QJsonValue(QJsonValue::Null) << "-10";
    }
    // Builds one node for each kind, together with a lambda that renders its current value as
    // text. It puts the JSON under the node's own name, reads it, and expects no write to be
    // queued.
    void readJson()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, json);
        QFETCH(QString, expected);
        Fixture f;
        Node *node = nullptr;
        std::function<QString()> current;
        if (kind == "check") {
            auto *n = f.make<MuteNode>();
            current = [n] {
                return n->isChecked() ? QStringLiteral("true") : "false";
            };
            node = n;
        } else if (kind == "sabre" || kind == "ak") {
            // The two make calls return different types, so one is cast to ChoiceNode to give the
            // conditional one type.
            ChoiceNode *n = kind == "sabre" ? static_cast<ChoiceNode *>(f.make<SabreFilterNode>())
                                            : f.make<Ak449xFilterNode>(0);
            current = [n] {
                return QString::number(n->currentIndex());
            };
            node = n;
        } else {
            auto *n = f.make<VolumeNode>();
            n->setValueSilently(-10.0);
            current = [n] {
                return QString::number(n->value());
            };
            node = n;
        }
        QJsonObject parent;
        if (!json.isUndefined())
            parent.insert(node->name, json);
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        node->readJson(parent);
        QCOMPARE(current(), expected);
        QCOMPARE(queued.count(), 0);
    }

    // JSON values round half away from zero at the node's one decimal, as written in decimal: 2.55
    // becomes 2.6 and -6.05 becomes -6.1. 2.549 stays at 2.5, and 3.04 clamps to 3.0.
    void presetRoundingOfHalfStep_data()
    {
        QTest::addColumn<double>("json");
        QTest::addColumn<double>("shown");
        QTest::newRow("2.55") << 2.55 << 2.6;
        QTest::newRow("-6.05") << -6.05 << -6.1;
        QTest::newRow("-6.04") << -6.04 << -6.0;
        QTest::newRow("2.549") << 2.549 << 2.5;
        QTest::newRow("above range") << 3.04 << 3.0;
    }
    void presetRoundingOfHalfStep()
    {
        QFETCH(double, json);
        QFETCH(double, shown);
        Fixture f;
        auto *node = f.make<VolumeNode>();
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        node->readJson(QJsonObject {{"Volume", json}});
        QCOMPARE(node->value(), shown);
        QCOMPARE(queued.count(), 0);
    }

    // Floats sent by the device for the two-decimal delay must read as the decimal written,
    // rounded half away from zero, so 2.555f shows as 2.56 and 0.005f as 0.01.
    void deviceValuesReadAsWritten_data()
    {
        QTest::addColumn<float>("sent");
        QTest::addColumn<double>("shown");
        // Delay: two decimals.
        QTest::newRow("0.01") << 0.01f << 0.01;
        QTest::newRow("2.555") << 2.555f << 2.56;
        QTest::newRow("14.99") << 14.99f << 14.99;
        QTest::newRow("0.005") << 0.005f << 0.01;
    }
    void deviceValuesReadAsWritten()
    {
        QFETCH(float, sent);
        QFETCH(double, shown);
        Fixture f;
        auto *node = f.make<DelayNode>();
        QVERIFY(node->setFromBytes(floatBytes(sent)));
        QCOMPARE(node->value(), shown);
    }

    // Only savable nodes that are not read-only add keys. The label, the level and the DAC model
    // are left out, so the object holds exactly mute, filter and volume. The filter is stored as
    // its item text, not its index. Resetting the three values and reading the object back must
    // restore them, which proves the round trip.
    void writeJson()
    {
        Fixture f;
        auto *mute = f.make<MuteNode>();
        auto *sabre = f.make<SabreFilterNode>();
        auto *volume = f.make<VolumeNode>();
        auto *label = f.make<LabelNode>();
        auto *level = f.make<LevelNode>();
        auto *version = f.make<DacModelNode>();
        mute->setCheckedSilently(true);
        sabre->setCurrentIndexSilently(4);
        volume->setValueSilently(-6.5);
        label->setLabel("L");
        QJsonObject object;
        for (Node *node : QList<Node *> {mute, sabre, volume, label, level, version})
            node->writeJson(object);
        const QJsonObject expected {{"Mute", true}, {"Filter", "Brick  wall "}, {"Volume", -6.5}};
        QCOMPARE(object, expected);
        // What is written reads back to the same values.
        mute->setCheckedSilently(false);
        sabre->setCurrentIndexSilently(0);
        volume->setValueSilently(0.0);
        mute->readJson(object);
        sabre->readJson(object);
        volume->readJson(object);
        QVERIFY(mute->isChecked());
        QCOMPARE(sabre->currentIndex(), 4);
        QCOMPARE(volume->value(), -6.5);
    }

    // A container writes an object under its own name that holds its writable children only. The
    // level is read-only and the subwoofer node is marked not savable, so only Mute appears.
    void containerWritesObjectOfWritableChildren()
    {
        Fixture f;
        Node container(f.context(), QStringLiteral("Analog Input 1"),
                       NodeAddress(AddressId::AnalogInput, 1));
        container.makeChild<LevelNode>();
        auto mute = container.makeChild<MuteNode>();
        auto sub = container.makeChild<SubwooferChannelNode>();
        sub->savable = false;
        QJsonObject parent;
        container.writeJson(parent);
        QCOMPARE(parent, (QJsonObject {{"Analog Input 1", QJsonObject {{"Mute", false}}}}));

        // Only read-only children: still an (empty) object under the name.
        Node meters(f.context(), QStringLiteral("Meters"), NodeAddress(50));
        meters.makeChild<LevelNode>();
        QJsonObject other;
        meters.writeJson(other);
        QCOMPARE(other, (QJsonObject {{"Meters", QJsonObject()}}));

        // Reading goes to every child; a non-object under the name is ignored.
        container.readJson(QJsonObject {{"Analog Input 1", QJsonObject {{"Mute", true}}}});
        QVERIFY(mute->isChecked());
        container.readJson(QJsonObject {{"Analog Input 1", true}});
        QVERIFY(mute->isChecked());
    }

    // Clicking either bound widget changes the node and the other widget, and each click emits
    // enqueued once. After three edits the queue still holds the node's index only once.
    void checkBoxMirrorsEnqueueOnce()
    {
        Fixture f;
        auto *node = f.make<MuteNode>();
        CustomPushButton button;
        button.setCheckable(true);
        CustomCheckBox box;
        ParameterBinding::bind(node, &button);
        ParameterBinding::bind(node, &box);
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        button.click();
        QVERIFY(node->isChecked());
        QVERIFY(box.isChecked());
        QCOMPARE(queued.count(), 1);
        QCOMPARE(f.queue()->queuedIndices(), QList<int> {node->paramIndex});
        box.click();
        QVERIFY(!node->isChecked());
        QVERIFY(!button.isChecked());
        QCOMPARE(queued.count(), 2);
        // An edit made in the model itself, as the tree view makes it.
        node->setChecked(true);
        QVERIFY(button.isChecked());
        QVERIFY(box.isChecked());
        QCOMPARE(queued.count(), 3);
        QCOMPARE(f.queue()->queuedIndices(), QList<int> {node->paramIndex});
    }

    // Binding fills each combo box with the node's three items. Choosing in one combo box moves
    // the node and both others, with only one enqueued, not one per mirror. valueBytes is then the
    // single byte 02.
    void comboMirrorsEnqueueOnce()
    {
        Fixture f;
        auto *node = f.make<VolumeSourceNode>();
        CustomComboBox first;
        CustomComboBox second;
        CustomComboBox third;
        ParameterBinding::bind(node, &first);
        ParameterBinding::bind(node, &second);
        ParameterBinding::bind(node, &third);
        QCOMPARE(first.count(), 3);
        QCOMPARE(second.itemText(2), QStringLiteral("MOST"));
        QCOMPARE(third.count(), 3);
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        first.setCurrentIndex(2);
        QCOMPARE(node->currentIndex(), 2);
        QCOMPARE(second.currentIndex(), 2);
        QCOMPARE(third.currentIndex(), 2);
        QCOMPARE(queued.count(), 1);
        QCOMPARE(node->valueBytes(), hex("02"));
    }

    // A preset edit through a mirror emits presetChanged on the hub instead of queueing a write.
    // valueBytes still encodes the index.
    void presetComboRelaysInsteadOfQueueing()
    {
        Fixture f;
        auto *node = f.make<PresetNode>();
        CustomComboBox mirror;
        ParameterBinding::bind(node, &mirror);
        QSignalSpy preset(&f.hub, &ParamHub::presetChanged);
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        mirror.setCurrentIndex(3);
        QCOMPARE(node->currentIndex(), 3);
        QCOMPARE(preset.count(), 1);
        QCOMPARE(queued.count(), 0);
        QCOMPARE(node->valueBytes(), hex("03"));
    }

    // Binding replaces the spin box's own range with the node's range, decimals and suffix. The
    // fader has its own resolution, so its position is compared with a reference fader set
    // directly. Each edit, from the spin box, the fader or the model, queues exactly one write.
    void spinBoxMirrorsFollowEachOther()
    {
        Fixture f;
        auto *node = f.make<MasterVolumeNode>();
        CustomDoubleSpinBox spin;
        spin.setRange(0, 1); // replaced by the node's own range
        VolumeSlider slider;
        ParameterBinding::bind(node, &spin);
        ParameterBinding::bind(node, &slider);
        QCOMPARE(spin.minimum(), -120.0);
        QCOMPARE(spin.maximum(), 3.0);
        QCOMPARE(spin.decimals(), 1);
        QCOMPARE(spin.suffix(), QStringLiteral(" dB"));

        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        // The fader has its own resolution: compare with one set directly.
        VolumeSlider reference;
        reference.setValueSilently(-12.3);
        // setValueAndNotify acts as a user edit, so it must reach the node and the fader and queue
        // a write.
        spin.setValueAndNotify(-12.3);
        QCOMPARE(node->value(), -12.3);
        QCOMPARE(slider.value(), reference.value());
        QCOMPARE(queued.count(), 1);

        // A fader edit reaches the node rounded to one decimal: within 0.05 of the fader's value
        // and within 0.5 of -30.
        slider.setValueAndNotify(-30.0);
        // The editor shows the fader's value to one decimal.
        QVERIFY(qAbs(node->value() - slider.value()) <= 0.05);
        QVERIFY(qAbs(node->value() - (-30.0)) < 0.5);
        QCOMPARE(spin.value(), node->value());
        QCOMPARE(queued.count(), 2);

        node->setValue(-1.0); // as the tree view edits
        reference.setValueSilently(-1.0);
        QCOMPARE(spin.value(), -1.0);
        QCOMPARE(slider.value(), reference.value());
        QCOMPARE(queued.count(), 3);
        QCOMPARE(f.queue()->queuedIndices(), QList<int> {node->paramIndex});
    }

    // Mute is made first, so the delay node's paramIndex is 1, not 0, and the dequeued index
    // really selects it. Three edits emit three enqueued signals but leave one entry. Its bytes
    // are built when it is sent, so they carry the latest value, 3.25.
    void repeatedEditsQueueOnceAndSendTheLatest()
    {
        Fixture f;
        f.make<MuteNode>();
        auto *node = f.make<DelayNode>();
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        for (double v : {1.0, 2.0, 3.25})
            node->setValue(v);
        QCOMPARE(queued.count(), 3);
        QCOMPARE(f.queue()->queuedIndices(), QList<int> {node->paramIndex});
        int index = -1;
        // dequeue returns true and writes the queued paramIndex into index.
        QVERIFY(f.queue()->dequeue(index));
        // The write is built from the model when it is sent.
        QCOMPARE(f.params.at(index)->valueBytes(), floatBytes(3.25f));
    }

    // The spin box's zero decimals are replaced by the node's one decimal. The integer slider
    // shows the value truncated toward zero: -6.7 shows as -6 and -0.9 as 0. Moving the slider to
    // -50 sets the node and the spin box to -50.0 and queues one write.
    void integerSliderTruncates()
    {
        Fixture f;
        auto *node = f.make<VolumeNode>();
        CustomDoubleSpinBox spin;
        spin.setDecimals(0);
        CustomSlider slider;
        slider.setRange(-120, 3);
        ParameterBinding::bind(node, &spin);
        ParameterBinding::bind(node, &slider);
        QCOMPARE(spin.decimals(), 1);
        QVERIFY(node->setFromBytes(floatBytes(-6.7f)));
        QCOMPARE(slider.value(), -6);
        spin.setValueAndNotify(-0.9);
        QCOMPARE(slider.value(), 0);
        QCOMPARE(node->value(), -0.9);
        // Created after the device value and the spin box edit, so it counts only the slider move.
        QSignalSpy queued(f.queue(), &WriteQueue::enqueued);
        slider.setValue(-50);
        QCOMPARE(node->value(), -50.0);
        QCOMPARE(spin.value(), -50.0);
        QCOMPARE(queued.count(), 1);
    }

    // truncateToInt drops the fraction toward zero, maps NaN to 0 and saturates at the int limits
    // when the value is out of range.
    void truncation_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("positive") << 2.9 << 2;
        QTest::newRow("negative") << -2.9 << -2;
        QTest::newRow("nan") << std::nan("") << 0;
        QTest::newRow("huge") << 1e300 << std::numeric_limits<int>::max();
        QTest::newRow("minus huge") << -1e300 << std::numeric_limits<int>::min();
    }
    void truncation()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(truncateToInt(value), expected);
    }

    // Each row gives the node's name, address id, items and starting index. Both AK filter nodes
    // start at index 2, and every other node at 0.
    void leafClasses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("initial");
        QTest::newRow("preset") << "PresetNode"
                                << "Preset" << 17 << QStringList {"1", "2", "3", "4"} << 0;
        QTest::newRow("preset source")
            << "PresetSourceNode"
            << "Preset Source" << 20 << QStringList {"USB/Remote", "Switch"} << 0;
        QTest::newRow("volume source")
            << "VolumeSourceNode"
            << "Volume Source" << 19 << QStringList {"USB/Remote", "Pot", "MOST"} << 0;
        QTest::newRow("subwoofer mode")
            << "SubwooferModeNode"
            << "Subwoofer Mode" << 38 << QStringList {"Classic", "Parametric"} << 0;
        QTest::newRow("spdif") << "SpdifCableNode"
                               << "SPDIF Cable" << 21 << QStringList {"Optic", "Coaxial"} << 0;
        QTest::newRow("input source")
            << "InputSourceNode"
            << "Input Source" << 40 << QStringList {"Digital", "USB", "Analog", "Extender"} << 0;
        QTest::newRow("rc screen") << "RemoteControlScreenNode"
                                   << "RC Screen" << 39 << QStringList {"Original", "Rotated"} << 0;
        // All AK filter nodes share these items. The constructor argument picks the channel pair,
        // so 0 gives "Ch 1-2 Filter" and 3 gives "Ch 7-8 Filter".
        const QStringList ak {"Sharp roll-off", "Slow roll-off", "Short delay sharp roll-off",
                              "Short delay Slow roll-off"};
        QTest::newRow("ak 1-2") << "Ak0"
                                << "Ch 1-2 Filter" << 24 << ak << 2;
        QTest::newRow("ak 7-8") << "Ak3"
                                << "Ch 7-8 Filter" << 27 << ak << 2;
        // The filter texts are kept exactly, spaces included, because readJson matches and
        // writeJson writes these strings.
        QTest::newRow("sabre") << "SabreFilterNode"
                               << "Filter" << 29
                               << QStringList {"Fast roll-off minimum phase",
                                               "Slow roll-off minimum phase",
                                               "Slow roll-off linear phase",
                                               "Fast roll-off linear phase",
                                               "Brick  wall ",
                                               "Hybrid fast minimum phase",
                                               "Apodizing fast linear phase"}
                               << 0;
    }
    // The kind string selects which node to build, and the last branch builds the Sabre filter.
    // displayText must be the item at the starting index.
    void leafClasses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(int, id);
        QFETCH(QStringList, items);
        QFETCH(int, initial);
        Fixture f;
        ChoiceNode *node = nullptr;
        if (kind == "PresetNode")
            node = f.make<PresetNode>();
        else if (kind == "PresetSourceNode")
            node = f.make<PresetSourceNode>();
        else if (kind == "VolumeSourceNode")
            node = f.make<VolumeSourceNode>();
        else if (kind == "SubwooferModeNode")
            node = f.make<SubwooferModeNode>();
        else if (kind == "SpdifCableNode")
            node = f.make<SpdifCableNode>();
        else if (kind == "InputSourceNode")
            node = f.make<InputSourceNode>();
        else if (kind == "RemoteControlScreenNode")
            node = f.make<RemoteControlScreenNode>();
        else if (kind == "Ak0")
            node = f.make<Ak449xFilterNode>(0);
        else if (kind == "Ak3")
            node = f.make<Ak449xFilterNode>(3);
        else
            node = f.make<SabreFilterNode>();
        QCOMPARE(node->name, name);
        QCOMPARE(node->address, NodeAddress(id));
        QCOMPARE(node->items(), items);
        QCOMPARE(node->displayText(), items.value(initial));
        QCOMPARE(node->currentIndex(), initial);
    }

    // Each row gives a number node's name, address id, range, step, decimals and suffix.
    void spinLeafClasses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("master") << "master"
                                << "Master Volume" << 6 << -120.0 << 3.0 << 0.1 << 1 << " dB";
        QTest::newRow("volume") << "volume"
                                << "Volume" << 7 << -120.0 << 3.0 << 0.1 << 1 << " dB";
        QTest::newRow("subwoofer")
            << "sub"
            << "Subwoofer Volume" << 37 << -16.0 << 16.0 << 0.5 << 1 << " dB";
        QTest::newRow("delay") << "delay"
                               << "Delay" << 8 << 0.0 << 15.0 << 0.01 << 2 << " ms";
        QTest::newRow("2nd") << "h2"
                             << "2nd Harmonic" << 30 << -100.0 << 100.0 << 1.0 << 0 << "";
        QTest::newRow("3rd") << "h3"
                             << "3rd Harmonic" << 31 << -100.0 << 100.0 << 1.0 << 0 << "";
        QTest::newRow("add") << "add"
                             << "ADD Filter" << 32 << 0.0 << 4.0 << 1.0 << 0 << "";
    }
    // The node's parameters() must match the row, and a bound spin box must copy all of them.
    // Every one of these nodes starts at 0.0.
    void spinLeafClasses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(int, id);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, step);
        QFETCH(int, decimals);
        QFETCH(QString, suffix);
        Fixture f;
        NumberNode *node = nullptr;
        if (kind == "master")
            node = f.make<MasterVolumeNode>();
        else if (kind == "volume")
            node = f.make<VolumeNode>();
        else if (kind == "sub")
            node = f.make<SubwooferVolumeNode>();
        else if (kind == "delay")
            node = f.make<DelayNode>();
        else if (kind == "h2")
            node = f.make<SabreHarmonicNode>(2);
        else if (kind == "h3")
            node = f.make<SabreHarmonicNode>(3);
        else
            node = f.make<SabreAddFilterNode>();
        QCOMPARE(node->name, name);
        QCOMPARE(node->address, NodeAddress(id));
        QCOMPARE(node->parameters().minimum, minimum);
        QCOMPARE(node->parameters().maximum, maximum);
        QCOMPARE(node->parameters().step, step);
        QCOMPARE(node->parameters().decimals, decimals);
        QCOMPARE(node->parameters().suffix, suffix);
        // A bound spin box takes them over.
        CustomDoubleSpinBox spin;
        ParameterBinding::bind(node, &spin);
        QCOMPARE(spin.minimum(), minimum);
        QCOMPARE(spin.maximum(), maximum);
        QCOMPARE(spin.singleStep(), step);
        QCOMPARE(spin.decimals(), decimals);
        QCOMPARE(spin.suffix(), suffix);
        QCOMPARE(node->value(), 0.0);
    }

    // Each switch must have its name and address and start unchecked. SourceNode(true, 2) is
    // "Digital Input 2" at address (3, 2), and SourceNode(false, 12) is "Analog Input 12" at (1,
    // 12). Version nodes must be read-only with empty text.
    void checkLeafClasses()
    {
        Fixture f;
        const QList<QPair<SwitchNode *, QPair<QString, NodeAddress>>> rows = {
            {f.make<MuteNode>(), {"Mute", NodeAddress(9)}},
            {f.make<InvertNode>(), {"Invert", NodeAddress(10)}},
            {f.make<SubwooferChannelNode>(), {"Subwoofer Channel", NodeAddress(36)}},
            {f.make<AutoInputNode>(), {"Auto Input", NodeAddress(22)}},
            {f.make<SourceNode>(true, 2), {"Digital Input 2", NodeAddress(3, 2)}},
            {f.make<SourceNode>(false, 12), {"Analog Input 12", NodeAddress(1, 12)}},
        };
        for (const auto &row : rows) {
            QCOMPARE(row.first->name, row.second.first);
            QCOMPARE(row.first->address, row.second.second);
            QVERIFY(!row.first->isChecked());
        }
        const QList<QPair<VersionNode *, QPair<QString, NodeAddress>>> versions = {
            {f.make<FirmwareVersionNode>(), {"Firmware Version", NodeAddress(33)}},
            {f.make<PluginVersionNode>(), {"Plugin Version", NodeAddress(34)}},
            {f.make<DacModelNode>(), {"DAC Model", NodeAddress(35)}},
        };
        for (const auto &row : versions) {
            QCOMPARE(row.first->name, row.second.first);
            QCOMPARE(row.first->address, row.second.second);
            QVERIFY(row.first->readOnly);
            QVERIFY(row.first->text().isEmpty());
        }
    }

    // The widgets are destroyed at the end of the block while the nodes live on. Values that
    // arrive afterwards must still be taken and held by the model, without touching the destroyed
    // widgets.
    void mirrorDestroyedBeforeNode()
    {
        Fixture f;
        auto *check = f.make<MuteNode>();
        auto *combo = f.make<SpdifCableNode>();
        auto *spin = f.make<VolumeNode>();
        {
            CustomCheckBox box;
            CustomComboBox comboMirror;
            CustomDoubleSpinBox spinMirror;
            VolumeSlider slider;
            ParameterBinding::bind(check, &box);
            ParameterBinding::bind(combo, &comboMirror);
            ParameterBinding::bind(spin, &spinMirror);
            ParameterBinding::bind(spin, &slider);
        }
        // Values still arrive and are still held by the model.
        QVERIFY(check->setFromBytes(hex("01")));
        QVERIFY(combo->setFromBytes(hex("01")));
        QVERIFY(spin->setFromBytes(floatBytes(-3.0f)));
        QVERIFY(check->isChecked());
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(spin->value(), -3.0);
    }
};

// QTEST_MAIN provides main for this test class, and the moc include supplies the meta-object code
// that Q_OBJECT needs because the class is defined in this source file.
QTEST_MAIN(TestValueNodes)
#include "tst_valuenodes.moc"
