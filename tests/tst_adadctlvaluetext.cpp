/*
 * Tests ValueText, which gives each parameter node a kind and converts between typed text, JSON
 * values and the node's stored value. A value goes from text through parse, which checks it
 * against the node's kind, range and step and returns an undefined QJsonValue plus a message when
 * it refuses, then through apply into the node, and back out through current and toText. Refused
 * text must leave the node as it was, and a node that cannot be set is refused both by isSettable
 * and by parse. Other tests feed raw device bytes through setFromBytes, and check the access and
 * range strings for listings and the JSON limits from describe.
 */
#include "params/parampath.h"
#include "params/paramtree.h"
#include "params/valuetext.h"
#include "support/builttree.h"
#include "support/testsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Kind = ValueText::Kind;
// QTest::addColumn and QTEST need Kind registered as a metatype before it can be a data column.
Q_DECLARE_METATYPE(ValueText::Kind)

class TestAdadctlValueText : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_built = std::make_unique<BuiltTree>(8); }
    void cleanup() { m_built.reset(); }

    void kinds_data();
    void kinds();
    void goodValues_data();
    void goodValues();
    void badValues_data();
    void badValues();
    void notSettable_data();
    void notSettable();
    void currentForms_data();
    void currentForms();
    void rangesForList_data();
    void rangesForList();
    void describeGivesTheLimits();

private:
    // Resolves a path for a test and logs resolve's message when it fails, so a mistyped path in
    // the data shows its reason; callers use the result without checking it.
    Node *node(const QString &path) const
    {
        QString error;
        Node *found = ParamPath::resolve(*m_built->tree, path, &error);
        if (!found)
            qWarning("%s", qPrintable(error));
        return found;
    }

    TestSettings m_settings;
    std::unique_ptr<BuiltTree> m_built;
};

void TestAdadctlValueText::kinds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("kindName");

    QTest::newRow("switch") << "Analog Output 1/Mute" << Kind::Switch << "bool";
    QTest::newRow("number") << "Analog Output 1/Delay" << Kind::Number << "number";
    QTest::newRow("item") << "Preset" << Kind::Item << "item";
    QTest::newRow("band") << "Analog Input 2/PEQ/EQ5" << Kind::Band << "band";
    QTest::newRow("crossover") << "Analog Output 2/Xover/LP" << Kind::Crossover << "crossover";
    QTest::newRow("level") << "Digital Input 1/Level" << Kind::Level << "level";
    // A version and a label are both plain text; only a container has the kind named "group".
    QTest::newRow("version") << "DAC Model" << Kind::Text << "text";
    QTest::newRow("label") << "Analog Output 4/Label" << Kind::Text << "text";
    QTest::newRow("container") << "Analog Output 4/PEQ" << Kind::Container << "group";
}

void TestAdadctlValueText::kinds()
{
    QFETCH(QString, path);
    const Kind kind = ValueText::kindOf(node(path));
    QTEST(kind, "kind");
    QTEST(ValueText::kindName(kind), "kindName");
}

// A good value is taken, set into the node as a preset load would, and then
// reads back in the preset form `shown`.
void TestAdadctlValueText::goodValues_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    // The text toText gives after the value has gone through the node; it can differ from the
    // input, as with a normalised number, an item's own spelling or reordered JSON keys.
    QTest::addColumn<QString>("shown");

    QTest::newRow("true") << "Analog Output 1/Mute"
                          << "true"
                          << "true";
    QTest::newRow("false") << "Analog Output 1/Invert"
                           << "false"
                           << "false";
    QTest::newRow("routing on") << "Analog Output 2/Sources/Digital Input 2"
                                << "true"
                                << "true";
    QTest::newRow("volume") << "Analog Output 3/Volume"
                            << "-6.5"
                            << "-6.5";
    QTest::newRow("volume minimum") << "Analog Input 1/Volume"
                                    << "-120"
                                    << "-120";
    QTest::newRow("volume maximum") << "Analog Input 1/Volume"
                                    << "3"
                                    << "3";
    // An exponent is accepted and comes back in plain form.
    QTest::newRow("volume, exponent") << "Analog Input 1/Volume"
                                      << "-1e1"
                                      << "-10";
    // Decimal text that binary cannot hold exactly is still on the step.
    QTest::newRow("volume, binary noise") << "Analog Input 1/Volume"
                                          << "-6.499999999999"
                                          << "-6.5";
    // This volume's step is 0.5, so a half-dB value lies on a step.
    QTest::newRow("subwoofer volume on its half step") << "Subwoofer Volume"
                                                       << "-15.5"
                                                       << "-15.5";
    QTest::newRow("delay") << "Analog Output 8/Delay"
                           << "14.99"
                           << "14.99";
    QTest::newRow("harmonic") << "DAC SABRE/2nd Harmonic"
                              << "-100"
                              << "-100";
    QTest::newRow("item") << "DAC AK449X/Ch 3-4 Filter"
                          << "Short delay Slow roll-off"
                          << "Short delay Slow roll-off";
    // An item keeps its own spacing, including the double space and trailing space, when read
    // back.
    QTest::newRow("item with its spaces") << "DAC SABRE/Filter"
                                          << "Brick  wall "
                                          << "Brick  wall ";
    QTest::newRow("item, other case") << "DAC AK449X/Ch 1-2 Filter"
                                      << "sharp roll-off"
                                      << "Sharp roll-off";
    // Item text is matched ignoring case and the width of runs of spaces, but it reads back in the
    // item's own spelling.
    QTest::newRow("item without its spaces") << "DAC SABRE/Filter"
                                             << "Brick wall"
                                             << "Brick  wall ";
    QTest::newRow("item, other case and spaces") << "DAC SABRE/Filter"
                                                 << " brick   WALL"
                                                 << "Brick  wall ";
    // Surrounding double quotes, as a preset writes them, are stripped before matching.
    QTest::newRow("item quoted as in a preset") << "DAC SABRE/Filter"
                                                << "\"Hybrid fast minimum phase\""
                                                << "Hybrid fast minimum phase";
    // The keys read back in alphabetical order because QJsonObject stores its keys sorted.
    QTest::newRow("band") << "Analog Output 1/PEQ/EQ2"
                          << R"({"Type":"PEAK","Freq":1000,"Q":2,"Gain":-3})"
                          << R"({"Freq":1000,"Gain":-3,"Q":2,"Type":"PEAK"})";
    QTest::newRow("band limits") << "Analog Input 1/PEQ/EQ1"
                                 << R"({"Type":"HIGH_SHELF","Freq":25000,"Q":0.5,"Gain":12})"
                                 << R"({"Freq":25000,"Gain":12,"Q":0.5,"Type":"HIGH_SHELF"})";
    // A band that is off still keeps its frequency, Q and gain; a Coeffs key is accepted in the
    // input, and since goodValues strips Coeffs before comparing, this row checks only that it is
    // taken.
    QTest::newRow("band off, coefficients ignored")
        << "Analog Input 1/PEQ/EQ1"
        << R"({"Type":"NONE","Freq":10,"Q":50,"Gain":-20,"Coeffs":{"A1":9}})"
        << R"({"Freq":10,"Gain":-20,"Q":50,"Type":"NONE"})";
    QTest::newRow("crossover") << "Analog Output 1/Xover/HP"
                               << R"({"Type":"LR_24","Freq":80})"
                               << R"({"Freq":80,"Type":"LR_24"})";
    // Block keys are accepted in a crossover value; goodValues strips them from the read-back too.
    QTest::newRow("crossover with blocks") << "Analog Output 1/Xover/LP"
                                           << R"({"Type":"BS_12","Freq":2500.5,"Block4":{}})"
                                           << R"({"Freq":2500.5,"Type":"BS_12"})";
}

void TestAdadctlValueText::goodValues()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Node *target = node(path);
    QString error;
    const QJsonValue value = ValueText::parse(target, text, &error);
    // An undefined value is parse's only refusal signal; the error text is what QVERIFY2 prints.
    QVERIFY2(!value.isUndefined(), qPrintable(error));
    // apply stores the value the way a preset load does, so the read-back shows what the node now
    // holds.
    ValueText::apply(target, value);

    QJsonValue current = ValueText::current(target);
    if (current.isObject()) {
        // The coefficients are the design's; the settings are what was asked.
        QJsonObject settings = current.toObject();
        settings.remove("Coeffs");
        // Block1 to Block4 are removed; a key that is not there is ignored by QJsonObject::remove.
        for (int block = 1; block <= 4; ++block)
            settings.remove(QString("Block%1").arg(block));
        current = settings;
    }
    QCOMPARE(ValueText::toText(current), shown);
}

void TestAdadctlValueText::badValues_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason"); // a part of the message

    QTest::newRow("switch as number") << "Analog Output 1/Mute"
                                      << "1"
                                      << "true or false";
    // Only the exact lower-case words are taken for a switch.
    QTest::newRow("switch, other case") << "Analog Output 1/Mute"
                                        << "True"
                                        << "true or false";
    QTest::newRow("switch, empty") << "Analog Output 1/Mute"
                                   << ""
                                   << "true or false";
    // The limits are inclusive: -120 and 3 are accepted in goodValues, while 3.1 and -120.01 are
    // refused here.
    QTest::newRow("volume above") << "Analog Output 1/Volume"
                                  << "3.1"
                                  << "-120..3 dB";
    QTest::newRow("volume below") << "Analog Output 1/Volume"
                                  << "-120.01"
                                  << "-120..3 dB";
    QTest::newRow("volume word") << "Analog Output 1/Volume"
                                 << "loud"
                                 << "not a number";
    // Only a decimal point is taken; a decimal comma makes the text not a number.
    QTest::newRow("volume comma") << "Analog Output 1/Volume"
                                  << "-6,5"
                                  << "not a number";
    // NaN and infinity are refused as not numbers, not as out of range.
    QTest::newRow("volume nan") << "Analog Output 1/Volume"
                                << "nan"
                                << "not a number";
    QTest::newRow("volume inf") << "Analog Output 1/Volume"
                                << "-inf"
                                << "not a number";
    QTest::newRow("volume empty") << "Analog Output 1/Volume"
                                  << ""
                                  << "not a number";
    QTest::newRow("delay negative") << "Analog Output 1/Delay"
                                    << "-0.01"
                                    << "0..15 ms";
    // This item parameter is given as a number from 0 to 4.
    QTest::newRow("ADD filter") << "DAC SABRE/ADD Filter"
                                << "5"
                                << "0..4";
    // Only case and spacing are forgiven in an item; other letters are refused, and the message
    // quotes the item that came nearest.
    QTest::newRow("item, other letters") << "DAC AK449X/Ch 1-2 Filter"
                                         << "sharp rolloff"
                                         << "\"Sharp roll-off\"";
    // A space inside a word does not match, although spaces between words may vary.
    QTest::newRow("item, a space inside a word") << "DAC SABRE/Filter"
                                                 << "Brick wa ll"
                                                 << "\"Brick  wall \"";
    // A value between two steps would reach the device rounded.
    QTest::newRow("volume finer than its step")
        << "Analog Input 1/Volume"
        << "2.55"
        << "finer than the step of 0.1 dB; 2.5 or 2.6 would do";
    // The two neighbouring steps are named lower first: -6.55 lies between -6.6 and -6.5.
    QTest::newRow("negative volume finer than its step")
        << "Analog Output 1/Volume"
        << "-6.55"
        << "finer than the step of 0.1 dB; -6.6 or -6.5 would do";
    // Only part of each message is matched, so its wording around these fragments may change.
    QTest::newRow("delay finer than its step") << "Analog Output 1/Delay"
                                               << "1.234"
                                               << "step of 0.01 ms; 1.23 or 1.24";
    QTest::newRow("subwoofer volume finer than its step") << "Subwoofer Volume"
                                                          << "0.3"
                                                          << "step of 0.5 dB; 0 or 0.5";
    // A parameter without a unit gives its step as a bare number.
    QTest::newRow("harmonic finer than its step") << "DAC SABRE/2nd Harmonic"
                                                  << "1.5"
                                                  << "step of 1; 1 or 2";
    // An item cannot be picked by its index; the text must be one of the item names.
    QTest::newRow("item by index") << "DAC SABRE/Filter"
                                   << "4"
                                   << "not one of";
    QTest::newRow("band not JSON") << "Analog Output 1/PEQ/EQ1"
                                   << "PEAK"
                                   << "JSON object";
    QTest::newRow("band array") << "Analog Output 1/PEQ/EQ1"
                                << "[1,2]"
                                << "JSON object";
    // The band type is case-sensitive, and a crossover's type is no band type.
    QTest::newRow("band, unknown type") << "Analog Output 1/PEQ/EQ1"
                                        << R"({"Type":"Peak","Freq":1000,"Q":2,"Gain":-3})"
                                        << "\"Type\"";
    QTest::newRow("band, crossover type") << "Analog Output 1/PEQ/EQ1"
                                          << R"({"Type":"LR_24","Freq":1000,"Q":2,"Gain":-3})"
                                          << "\"Type\"";
    // Every band key is required, and each value must be a JSON number; the message names the key.
    QTest::newRow("band, no gain") << "Analog Output 1/PEQ/EQ1"
                                   << R"({"Type":"PEAK","Freq":1000,"Q":2})"
                                   << "\"Gain\"";
    QTest::newRow("band, gain as text") << "Analog Output 1/PEQ/EQ1"
                                        << R"({"Type":"PEAK","Freq":1000,"Q":2,"Gain":"-3"})"
                                        << "\"Gain\"";
    QTest::newRow("band, low frequency") << "Analog Output 1/PEQ/EQ1"
                                         << R"({"Type":"PEAK","Freq":9,"Q":2,"Gain":-3})"
                                         << "10..25000 Hz";
    QTest::newRow("band, high Q") << "Analog Output 1/PEQ/EQ1"
                                  << R"({"Type":"PEAK","Freq":100,"Q":51,"Gain":-3})"
                                  << "0.5..50";
    QTest::newRow("band, high gain") << "Analog Output 1/PEQ/EQ1"
                                     << R"({"Type":"PEAK","Freq":100,"Q":1,"Gain":12.5})"
                                     << "-20..12 dB";
    // An unknown key is refused even when the right key is also present.
    QTest::newRow("band, misspelt key")
        << "Analog Output 1/PEQ/EQ1"
        << R"({"Type":"PEAK","Frequency":100,"Freq":100,"Q":1,"Gain":1})"
        << "\"Frequency\"";
    QTest::newRow("crossover, band type") << "Analog Output 1/Xover/HP"
                                          << R"({"Type":"PEAK","Freq":80})"
                                          << "\"Type\"";
    QTest::newRow("crossover, high frequency") << "Analog Output 1/Xover/HP"
                                               << R"({"Type":"LR_24","Freq":25001})"
                                               << "10..25000 Hz";
    // A band key in a crossover value is refused in the same way.
    QTest::newRow("crossover, band key") << "Analog Output 1/Xover/HP"
                                         << R"({"Type":"LR_24","Freq":80,"Q":1})"
                                         << "\"Q\"";
}

void TestAdadctlValueText::badValues()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    Node *target = node(path);
    // The value before parse is kept so the test can show a refused parse changed nothing.
    const QJsonValue before = ValueText::current(target);
    QString error;
    QVERIFY(ValueText::parse(target, text, &error).isUndefined());
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(ValueText::current(target), before);
}

void TestAdadctlValueText::notSettable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    // Each kind of node that cannot be set gives its own reason: presets, labels, read-only values
    // and groups.
    QTest::newRow("preset") << "Preset"
                            << "preset command";
    QTest::newRow("label") << "Analog Output 1/Label"
                           << "labels";
    QTest::newRow("level") << "Analog Output 1/Level"
                           << "read-only";
    QTest::newRow("version") << "Firmware Version"
                             << "read-only";
    QTest::newRow("channel") << "Analog Output 1"
                             << "group";
    // A band's coefficient row is a group, so it is refused like a channel.
    QTest::newRow("coefficient row") << "Analog Output 1/PEQ/EQ1/Coeffs"
                                     << "group";
}

void TestAdadctlValueText::notSettable()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!ValueText::isSettable(node(path), &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    error.clear();
    // parse must refuse with the same reason whatever the text, so one arbitrary text is enough.
    QVERIFY(ValueText::parse(node(path), "0", &error).isUndefined());
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestAdadctlValueText::currentForms_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("deviceBytes");
    QTest::addColumn<QString>("shown");

    // Raw bytes go in through setFromBytes, as from the device, and come out through current and
    // toText.
    QTest::newRow("switch") << "Analog Input 3/Mute" << QByteArray("\x01", 1) << "true";
    QTest::newRow("number") << "Analog Output 2/Volume" << QByteArray::fromHex("0000d0c0")
                            << "-6.5";
    QTest::newRow("item") << "DAC SABRE/Filter" << QByteArray("\x04", 1) << "Brick  wall ";
    // The preset, though of kind Item, reads back as a plain number rather than an item name.
    QTest::newRow("top-level item") << "Preset" << QByteArray("\x02", 1) << "3";
    // A level reads back in whole dB.
    QTest::newRow("level in whole dB")
        << "Analog Output 1/Level" << QByteArray::fromHex("6666bfc1") << "-23";
    // The device pads the text with zeros to the field's 32 bytes.
    const QByteArray version = QByteArray("2.4.1").leftJustified(32, '\0');
    // The padding zeros are not part of the shown text.
    QTest::newRow("version") << "Firmware Version" << version << "2.4.1";
}

void TestAdadctlValueText::currentForms()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, deviceBytes);
    Node *target = node(path);
    // setFromBytes reports whether it took the bytes; a row whose bytes are refused fails here.
    QVERIFY(target->setFromBytes(deviceBytes));
    QTEST(ValueText::toText(ValueText::current(target)), "shown");
}

void TestAdadctlValueText::rangesForList_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("range");

    // The access text tells whether a value is stored, not stored, read-only or not settable at
    // all.
    QTest::newRow("volume") << "Analog Output 1/Volume"
                            << "stored"
                            << "-120..3 dB, step 0.1";
    QTest::newRow("master volume") << "Master Volume"
                                   << "not stored"
                                   << "-120..3 dB, step 0.1";
    QTest::newRow("delay") << "Analog Output 1/Delay"
                           << "stored"
                           << "0..15 ms, step 0.01";
    QTest::newRow("switch") << "Analog Output 1/Mute"
                            << "stored"
                            << "true|false";
    // Item lists are quoted and joined with a bar.
    QTest::newRow("items") << "SPDIF Cable"
                           << "not stored"
                           << "\"Optic\"|\"Coaxial\"";
    QTest::newRow("level") << "Analog Input 1/Level"
                           << "read-only"
                           << "-150..0 dB";
    // A label's range is its length in characters.
    QTest::newRow("label") << "Analog Output 1/Label"
                           << "not settable"
                           << "up to 16 characters";
    // A crossover lists its types, then its frequency range, with parts joined by a semicolon.
    QTest::newRow("crossover")
        << "Analog Output 1/Xover/HP"
        << "stored"
        << "Type NONE|BW_6|BW_12|BW_18|BW_24|LR_12|LR_24|CH_12|CH_24|BS_12|BS_24; "
           "Freq 10..25000 Hz";
    QTest::newRow("band") << "Analog Output 1/PEQ/EQ1"
                          << "stored"
                          << "Type NONE|LOW_SHELF|HIGH_SHELF|PEAK|AP|AP2|LP12|HP12|SUBWOOFER; "
                             "Freq 10..25000 Hz; Q 0.5..50; Gain -20..12 dB";
}

void TestAdadctlValueText::rangesForList()
{
    QFETCH(QString, path);
    QTEST(ValueText::accessText(node(path)), "access");
    QTEST(ValueText::rangeText(node(path)), "range");
}

void TestAdadctlValueText::describeGivesTheLimits()
{
    // describe gives the same limits as JSON fields, for callers that read them rather than text.
    const QJsonObject volume = ValueText::describe(node("Analog Output 1/Volume"));
    QCOMPARE(volume.value("kind").toString(), QString("number"));
    QCOMPARE(volume.value("minimum").toDouble(), -120.0);
    QCOMPARE(volume.value("maximum").toDouble(), 3.0);
    QCOMPARE(volume.value("decimals").toInt(), 1);
    QCOMPARE(volume.value("unit").toString(), QString("dB"));

    const QJsonObject filter = ValueText::describe(node("DAC SABRE/Filter"));
    // The item names in describe keep their own spacing.
    QCOMPARE(filter.value("items").toArray().at(4).toString(), QString("Brick  wall "));

    const QJsonObject band = ValueText::describe(node("Analog Output 1/PEQ/EQ1"));
    // A band's JSON nests each field's limits under the field's name and lists the band types.
    QCOMPARE(band.value("Gain").toObject().value("maximum").toDouble(), 12.0);
    QVERIFY(band.value("types").toArray().contains("SUBWOOFER"));
}

QTEST_MAIN(TestAdadctlValueText)
#include "tst_adadctlvaluetext.moc"
