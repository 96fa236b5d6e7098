#include "dsp/eqtextparser.h"

#include <QtTest>

#include <cmath>

namespace {

// The text in UTF-16 behind its byte order mark, in the given byte order.
QByteArray utf16WithMark(const QString &text, QSysInfo::Endian order)
{
    QByteArray bytes;
    for (const QChar c : QStringLiteral("\xfeff") + text) {
        const auto high = char(c.unicode() >> 8);
        const auto low = char(c.unicode() & 0xff);
        bytes += order == QSysInfo::LittleEndian ? low : high;
        bytes += order == QSysInfo::LittleEndian ? high : low;
    }
    return bytes;
}

} // namespace

class TestEqTextParser : public QObject
{
    Q_OBJECT

private slots:
    void oneLine_data();
    void oneLine();
    void brokenLine_data();
    void brokenLine();
    void brokenLineSkipsOnlyThatLine();
    void wholeMeasurementExport();
    void preampsAddUp();
    void encodings_data();
    void encodings();
    void oversizedFileIsRefused();
    void binaryFileIsRefused_data();
    void binaryFileIsRefused();
    void commandsThatChangeTheMeaningAreNoted();
    void octavesToQ();
};

void TestEqTextParser::oneLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("filters"); // 0: skipped (OFF, None, header)
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("gain"); // NaN: no gain
    QTest::addColumn<double>("q"); // NaN: no Q
    QTest::addColumn<double>("slope");

    const double none = std::nan("");
    QTest::newRow("measurement export")
        << QByteArray("Filter 1: ON PK Fc 407 Hz Gain 0.5 dB Q 2.500") << 1 << "PK" << 407.0 << 0.5
        << 2.5 << 0.0;
    QTest::newRow("number omitted") << QByteArray("Filter: ON PK Fc 1000 Hz Gain -3 dB Q 2") << 1
                                    << "PK" << 1000.0 << -3.0 << 2.0 << 0.0;
    QTest::newRow("padded with spaces and tabs")
        << QByteArray("  Filter  12 :\tON   PK\tFc   63.0 Hz  Gain  -5.0 dB  Q  4.00  ") << 1
        << "PK" << 63.0 << -5.0 << 4.0 << 0.0;
    QTest::newRow("lower case") << QByteArray("filter 2: on pk fc 100 hz gain +3 db q 1") << 1
                                << "PK" << 100.0 << 3.0 << 1.0 << 0.0;
    QTest::newRow("units glued") << QByteArray("Filter 2: ON PK Fc 100Hz Gain -3dB Q 1") << 1
                                 << "PK" << 100.0 << -3.0 << 1.0 << 0.0;
    QTest::newRow("no units") << QByteArray("Filter 2: ON PK Fc 100 Gain -3 Q 1") << 1 << "PK"
                              << 100.0 << -3.0 << 1.0 << 0.0;
    QTest::newRow("kHz") << QByteArray("Filter 2: ON PK Fc 1.2 kHz Gain -3 dB Q 1") << 1 << "PK"
                         << 1200.0 << -3.0 << 1.0 << 0.0;
    QTest::newRow("short form") << QByteArray("Filter 1: ON PK Fc 168.55, -2.98, 0.94") << 1 << "PK"
                                << 168.55 << -2.98 << 0.94 << 0.0;
    QTest::newRow("short form high pass") << QByteArray("Filter 1: ON HPQ Fc 59.18, 0.00, 1.49")
                                          << 1 << "HPQ" << 59.18 << 0.0 << 1.49 << 0.0;
    QTest::newRow("high pass with Q") << QByteArray("Filter 1: ON HPQ Fc 43.6 Hz Q 1.14") << 1
                                      << "HPQ" << 43.6 << none << 1.14 << 0.0;
    QTest::newRow("shelf with centre and Q")
        << QByteArray("Filter 2: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.71") << 1 << "LSC" << 105.0 << 5.5
        << 0.71 << 0.0;
    QTest::newRow("corner shelf with Q")
        << QByteArray("Filter 1: ON LS Fc 80.0 Hz Gain 0.00 dB Q 0.80") << 1 << "LS" << 80.0 << 0.0
        << 0.8 << 0.0;
    QTest::newRow("corner shelf") << QByteArray("Filter 7: ON HS Fc 8000.0 Hz Gain -2.5 dB") << 1
                                  << "HS" << 8000.0 << -2.5 << none << 0.0;
    QTest::newRow("12 dB slope") << QByteArray("Filter 3: ON LS 12dB Fc 100 Hz Gain 4 dB") << 1
                                 << "LS 12dB" << 100.0 << 4.0 << none << 12.0;
    QTest::newRow("6 dB slope, spaced") << QByteArray("Filter 3: ON HS 6 dB Fc 8000 Hz Gain -2 dB")
                                        << 1 << "HS 6dB" << 8000.0 << -2.0 << none << 6.0;
    QTest::newRow("centre shelf with slope")
        << QByteArray("Filter: ON LSC 20 dB Fc 40 Hz Gain 5 dB") << 1 << "LSC 20dB" << 40.0 << 5.0
        << none << 20.0;
    QTest::newRow("low pass") << QByteArray("Filter 1: ON LP Fc 10000 Hz") << 1 << "LP" << 10000.0
                              << none << none << 0.0;
    QTest::newRow("all pass") << QByteArray("Filter 1: ON AP Fc 500 Hz Q 0.7") << 1 << "AP" << 500.0
                              << none << 0.7 << 0.0;
    QTest::newRow("bandwidth in octaves")
        << QByteArray("Filter 2: ON PEQ Fc 100 Hz Gain 1.0 dB BW Oct 1") << 1 << "PEQ" << 100.0
        << 1.0 << std::sqrt(2.0) << 0.0;
    QTest::newRow("band pass") << QByteArray("Filter 1: ON BP Fc 1000 Hz Q 2") << 1 << "BP"
                               << 1000.0 << none << 2.0 << 0.0;
    QTest::newRow("unknown type kept for the report")
        << QByteArray("Filter 1: ON MODAL Fc 50 Hz Gain -6 dB Q 5") << 1 << "MODAL" << 50.0 << -6.0
        << 5.0 << 0.0;
    QTest::newRow("off") << QByteArray("Filter 1: OFF PK Fc 1000 Hz Gain -3 dB Q 2") << 0 << ""
                         << 0.0 << none << none << 0.0;
    QTest::newRow("off and broken")
        << QByteArray("Filter 1: OFF PK Fc abc") << 0 << "" << 0.0 << none << none << 0.0;
    QTest::newRow("none type") << QByteArray("Filter 8: ON None") << 0 << "" << 0.0 << none << none
                               << 0.0;
    QTest::newRow("header line") << QByteArray("Filter Settings file") << 0 << "" << 0.0 << none
                                 << none << 0.0;
    QTest::newRow("header line with colon")
        << QByteArray("Equaliser: Generic") << 0 << "" << 0.0 << none << none << 0.0;
}

void TestEqTextParser::oneLine()
{
    QFETCH(QByteArray, text);
    QFETCH(int, filters);
    QFETCH(QString, typeText);
    QFETCH(double, frequency);
    QFETCH(double, gain);
    QFETCH(double, q);
    QFETCH(double, slope);

    const EqTextDocument doc = EqTextParser::parse(text);
    QVERIFY(doc.refusal.isEmpty());
    QVERIFY2(doc.errors.isEmpty(), qPrintable(doc.errors.value(0).text));
    QCOMPARE(doc.filters.size(), filters);
    if (filters == 0)
        return;
    const EqTextFilter &f = doc.filters.first();
    QCOMPARE(f.line, 1);
    QCOMPARE(f.typeText, typeText);
    QCOMPARE(f.frequency, frequency);
    QCOMPARE(f.hasGain, !std::isnan(gain));
    if (f.hasGain)
        QCOMPARE(f.gain, gain);
    QCOMPARE(f.hasQ, !std::isnan(q));
    if (f.hasQ)
        QVERIFY(std::fabs(f.q - q) < 1e-12);
    QCOMPARE(f.slopeDb, slope);
}

void TestEqTextParser::brokenLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("missing number")
        << QByteArray("Filter 1: ON PK Fc Hz Gain -3 dB Q 2") << "Fc \"Hz\" is not a number";
    QTest::newRow("Fc abc") << QByteArray("Filter 1: ON PK Fc abc Hz Gain -3 dB Q 2")
                            << "Fc \"abc\" is not a number";
    QTest::newRow("gain at the end")
        << QByteArray("Filter 1: ON PK Fc 100 Hz Gain") << "Gain has no number";
    QTest::newRow("peak without Q")
        << QByteArray("Filter 1: ON PK Fc 100 Hz Gain -3 dB") << "PK has no Q";
    QTest::newRow("shelf without gain")
        << QByteArray("Filter 1: ON LS Fc 100 Hz") << "LS has no Gain";
    QTest::newRow("no frequency") << QByteArray("Filter 1: ON LP Q 0.7") << "LP has no Fc";
    QTest::newRow("negative frequency")
        << QByteArray("Filter 1: ON PK Fc -100 Hz Gain 1 dB Q 2") << "is not above 0 Hz";
    QTest::newRow("zero Q") << QByteArray("Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 0")
                            << "Q 0 is not above 0";
    QTest::newRow("short form cut short")
        << QByteArray("Filter 1: ON PK Fc 100, -3") << "the short form needs frequency, gain and Q";
    QTest::newRow("short form empty value")
        << QByteArray("Filter 1: ON PK Fc 100, , 2") << "Gain has no number";
    QTest::newRow("no ON") << QByteArray("Filter 1: PK Fc 100 Hz Gain 1 dB Q 1")
                           << "\"PK\" where ON or OFF belongs";
    QTest::newRow("empty") << QByteArray("Filter 1:") << "no ON or OFF";
    QTest::newRow("no type") << QByteArray("Filter 1: ON") << "no filter type";
    QTest::newRow("trailing word")
        << QByteArray("Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1 xyz") << "unexpected \"xyz\"";
    QTest::newRow("not a number: nan")
        << QByteArray("Filter 1: ON PK Fc nan Hz Gain 1 dB Q 1") << "Fc \"nan\" is not a number";
    QTest::newRow("beyond double") << QByteArray("Filter 1: ON PK Fc 1e400 Hz Gain 1 dB Q 1")
                                   << "Fc \"1e400\" is not a number";
    QTest::newRow("comma decimal")
        << QByteArray("Filter 1: ON PK Fc 100 Hz Gain -3,5 dB Q 1") << "unexpected \",\"";
    QTest::newRow("bandwidth without octaves")
        << QByteArray("Filter 1: ON PK Fc 100 Hz Gain 1 dB BW 2") << "BW without Oct";
    QTest::newRow("control bytes")
        << QByteArray("Filter 1: ON PK Fc 100\x01 Hz Gain 1.0 dB Q 1.000")
        << "control characters in a filter line";
    QTest::newRow("preamp without number") << QByteArray("Preamp: dB") << "Preamp";
    QTest::newRow("preamp in Hz") << QByteArray("Preamp: -3 Hz") << "Preamp";
}

void TestEqTextParser::brokenLine()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);

    const EqTextDocument doc = EqTextParser::parse(text);
    QVERIFY(doc.refusal.isEmpty());
    QVERIFY(doc.filters.isEmpty());
    QVERIFY(!doc.hasPreamp);
    QCOMPARE(doc.errors.size(), 1);
    QCOMPARE(doc.errors.first().line, 1);
    QVERIFY2(doc.errors.first().text.contains(error), qPrintable(doc.errors.first().text));
}

void TestEqTextParser::brokenLineSkipsOnlyThatLine()
{
    const QByteArray text = "Preamp: -4 dB\n"
                            "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\n"
                            "Filter 2: ON PK Fc abc Hz Gain -3 dB Q 2\n"
                            "Filter 3: ON PK Fc 300 Hz Gain 2 dB Q 1\n"
                            "Filter 4: ON PK Fc 400 Hz Gain\n"
                            "Filter 5: ON HS Fc 6000 Hz Gain -1 dB\n";
    const EqTextDocument doc = EqTextParser::parse(text);
    QCOMPARE(doc.filters.size(), 3);
    QCOMPARE(doc.filters[0].line, 2);
    QCOMPARE(doc.filters[1].line, 4);
    QCOMPARE(doc.filters[1].frequency, 300.0);
    QCOMPARE(doc.filters[2].line, 6);
    QCOMPARE(doc.errors.size(), 2);
    QCOMPARE(doc.errors[0].line, 3);
    QCOMPARE(doc.errors[1].line, 5);
    QVERIFY(doc.hasPreamp);
    QCOMPARE(doc.preampDb, -4.0);
}

void TestEqTextParser::wholeMeasurementExport()
{
    // A measurement program's export: headers, CRLF, numbered filters, None
    // entries after the used ones.
    const QByteArray text = "Filter Settings file\r\n"
                            "\r\n"
                            "Room EQ V5.20\r\n"
                            "Dated: 12.03.2026 20:14:02\r\n"
                            "\r\n"
                            "Notes:Living room, left speaker\r\n"
                            "\r\n"
                            "Equaliser: Generic\r\n"
                            "Left 48k.mdat\r\n"
                            "Filter  1: ON  PK       Fc   42.5 Hz  Gain  -6.8 dB  Q  5.12\r\n"
                            "Filter  2: ON  PK       Fc   71.0 Hz  Gain  -9.1 dB  Q  8.00\r\n"
                            "Filter  3: ON  LS       Fc   120 Hz   Gain   3.0 dB\r\n"
                            "Filter  4: ON  None\r\n"
                            "Filter  5: OFF PK       Fc   200 Hz   Gain  -2.0 dB  Q  3.00\r\n";
    const EqTextDocument doc = EqTextParser::parse(text);
    QVERIFY(doc.errors.isEmpty());
    QVERIFY(doc.notes.isEmpty());
    QVERIFY(!doc.hasPreamp);
    QCOMPARE(doc.filters.size(), 3);
    QCOMPARE(doc.switchedOff, 2);
    QCOMPARE(doc.filters[0].number, 1);
    QCOMPARE(doc.filters[0].line, 10);
    QCOMPARE(doc.filters[1].gain, -9.1);
    QCOMPARE(doc.filters[2].type, EqTextType::LowShelfCorner);
}

void TestEqTextParser::preampsAddUp()
{
    const EqTextDocument doc = EqTextParser::parse("Preamp: -6.8 dB\npreamp:-1\nPREAMP: +0.3 dB\n");
    QVERIFY(doc.hasPreamp);
    QVERIFY(std::fabs(doc.preampDb - (-7.5)) < 1e-12);
    QVERIFY(!EqTextParser::parse("Filter 1: ON LP Fc 100 Hz").hasPreamp);
}

void TestEqTextParser::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QString text = QStringLiteral("Notes: Salle à manger, mesure n°3\n"
                                        "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\n");
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with byte order mark") << QByteArray("\xef\xbb\xbf") + text.toUtf8();
    QTest::newRow("Latin-1") << text.toLatin1();
    QTest::newRow("UTF-16 little endian with byte order mark")
        << utf16WithMark(text, QSysInfo::LittleEndian);
    QTest::newRow("UTF-16 big endian with byte order mark")
        << utf16WithMark(text, QSysInfo::BigEndian);
    // A character beyond the BMP is a surrogate pair in UTF-16.
    const QString headphones = QStringLiteral("Notes: \U0001F3A7\n") + text.section('\n', 1);
    QTest::newRow("UTF-16 little endian, surrogate pair")
        << utf16WithMark(headphones, QSysInfo::LittleEndian);
    QTest::newRow("UTF-16 with an odd last byte")
        << utf16WithMark(text, QSysInfo::BigEndian) + QByteArray(1, '\n');
    // Invalid UTF-8 (a lone continuation byte) is read as Latin-1.
    QTest::newRow("UTF-8 with an invalid byte")
        << QByteArray("Notes: \x80\n") + text.section('\n', 1).toUtf8();
}

void TestEqTextParser::encodings()
{
    QFETCH(QByteArray, bytes);
    const EqTextDocument doc = EqTextParser::parse(bytes);
    QVERIFY(doc.refusal.isEmpty());
    QVERIFY(doc.errors.isEmpty());
    QCOMPARE(doc.filters.size(), 1);
    QCOMPARE(doc.filters[0].line, 2);
    QCOMPARE(doc.filters[0].gain, -3.0);
}

void TestEqTextParser::oversizedFileIsRefused()
{
    // 10 MB of valid filter lines: still refused as a whole, before parsing.
    const QByteArray line = "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\n";
    QByteArray big;
    big.reserve(10 * 1024 * 1024 + line.size());
    while (big.size() < 10 * 1024 * 1024)
        big += line;
    const EqTextDocument doc = EqTextParser::parse(big);
    QVERIFY(doc.refusal.contains(QStringLiteral("larger than")));
    QVERIFY(doc.filters.isEmpty());
    QVERIFY(doc.errors.isEmpty());

    // Right at the limit it is read.
    QByteArray atLimit = line.repeated(int(EqTextParser::MaxBytes / line.size()));
    atLimit.append(QByteArray(int(EqTextParser::MaxBytes - atLimit.size()), ' '));
    QCOMPARE(atLimit.size(), int(EqTextParser::MaxBytes));
    QVERIFY(EqTextParser::parse(atLimit).refusal.isEmpty());
}

void TestEqTextParser::binaryFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("image") << png;
    QByteArray noise;
    quint32 x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        noise.append(char((x >> 16) & 0xff));
    }
    QTest::newRow("random bytes") << noise;
    QTest::newRow("zero byte inside text")
        << QByteArray("Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\n\0", 42);
    QTest::newRow("control bytes without zero") << QByteArray(200, '\x01');
}

void TestEqTextParser::binaryFileIsRefused()
{
    QFETCH(QByteArray, bytes);
    const EqTextDocument doc = EqTextParser::parse(bytes);
    QVERIFY(doc.refusal.contains(QStringLiteral("binary")));
    QVERIFY(doc.filters.isEmpty());
}

void TestEqTextParser::commandsThatChangeTheMeaningAreNoted()
{
    const EqTextDocument doc = EqTextParser::parse("Preamp: -6 dB\n"
                                                   "Channel: L\n"
                                                   "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\n"
                                                   "# a comment: nothing to note\n"
                                                   "GraphicEQ: 25 -3; 40 -1\n");
    QCOMPARE(doc.filters.size(), 1);
    QCOMPARE(doc.notes.size(), 2);
    QCOMPARE(doc.notes[0].line, 2);
    QVERIFY(doc.notes[0].text.contains(QStringLiteral("Channel:")));
    QCOMPARE(doc.notes[1].line, 5);
}

void TestEqTextParser::octavesToQ()
{
    QVERIFY(std::fabs(EqTextParser::qFromOctaves(1.0) - std::sqrt(2.0)) < 1e-12);
    // One third of an octave: the well-known Q of about 4.32.
    QVERIFY(std::fabs(EqTextParser::qFromOctaves(1.0 / 3.0) - 4.318) < 1e-3);
}

QTEST_APPLESS_MAIN(TestEqTextParser)
#include "tst_eqtextparser.moc"
