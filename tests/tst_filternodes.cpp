/*
 * Qt Test cases for the crossover filters and parametric-equaliser bands of one output channel.
 * Each case builds a fresh Channel: a small tree with a two-filter crossover and a bank of
 * equaliser bands under one output. It then feeds values in through device records (setFromBytes),
 * preset JSON (readJson) or direct set, edit and setBand calls. The checks cover the resulting
 * device record bytes, the texts the tree's item model shows, and the responses evaluated on a
 * shared logarithmic grid. Curves are compared with an independent evaluation of the 8.24
 * fixed-point words in the record, so the curve shown must be the filter the device runs.
 */
#include "dsp/filtertexts.h"
#include "dsp/response.h"
#include "params/filters/iircoeffsnode.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"
#include "params/paramhub.h"
#include "params/paramitemmodel.h"
#include "protocol/filterrecords.h"
#include "support/biquadcompare.h"
#include "support/filtercases.h"
#include "support/testsettings.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <QtEndian>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// A small model: a root, "Analog Output 3" (address 2, 3) and the filter nodes
// built under it, with the item model of the tree view and the start-up
// frequency grid.
struct Channel
{
    // The default grid is a logarithmic sweep from 10 Hz to 30 kHz, which the response tests
    // expect to hold 348 points. Passing nullptr leaves every node without a grid.
    explicit Channel(
        FrequencyGrid grid = std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01)))
        : grid(grid)
    {
        // The root has an empty name and a default address. It carries the context every
        // descendant is built with: the params list that each device parameter is appended to, the
        // hub and the grid.
        root = std::make_unique<Node>(BuildContext {nullptr, &params, &hub, grid}, QString(),
                                      NodeAddress());
        // The crossover and equaliser are built under this node, so the address paths checked
        // later for both share a common start.
        output = root->makeChild<Node>(QString("Analog Output 3"), NodeAddress(2, 3)).get();
        // Made before the equaliser bank, so its two filters take paramIndex 0 and 1 and the five
        // bands take 2 to 6. Swapping these two lines shifts every index the tests expect.
        xover = output->makeChild<XoverNode>(3).get();
        peqs = output->makeChild<PEQSNode>().get();
        // Made last, over the finished tree; childTexts reads every row through this model.
        model = std::make_unique<ParamItemModel>(root.get());
    }

    // Shared by every node's response evaluation; a null grid means no curve is computed.
    FrequencyGrid grid;
    ParamHub hub;
    // Filled during construction with each node that is a device parameter, in paramIndex order.
    QList<Node *> params;
    // Members are destroyed in reverse declaration order: the model goes before the tree, and the
    // tree goes before the params list and hub it was given pointers to.
    std::unique_ptr<Node> root;
    std::unique_ptr<ParamItemModel> model;
    // Non-owning pointers into the tree that root holds, kept for quick access in the tests.
    Node *output = nullptr;
    XoverNode *xover = nullptr;
    PEQSNode *peqs = nullptr;
};

// The texts of the rows under `node` in the tree view, in one column.
QStringList childTexts(const Channel &channel, const Node *node, int column)
{
    // Column 0 holds the row names and column 1 their displayed values. Rows are read in order,
    // and a node with no rows gives an empty list.
    const ParamItemModel &model = *channel.model;
    const QModelIndex parent = model.indexOf(node);
    QStringList texts;
    for (int i = 0; i < model.rowCount(parent); ++i)
        texts << model.index(i, column, parent).data().toString();
    return texts;
}

// The value column of a coefficient block, in the order A1, A2, B0, B1, B2.
QStringList rowValues(const Channel &channel, const IIRCoeffsNode *node)
{
    return childTexts(channel, node, 1);
}

// A filter's "Type" or "Freq" row as the tree view shows it.
QString detailText(const Channel &channel, const Node *node, int row)
{
    // Row 0 is Type and row 1 is Freq. QList::value gives an empty string for a row that does not
    // exist, so a missing row never throws.
    return childTexts(channel, node, 1).value(row);
}

// dB of the sections packed from `offset` in a device record, evaluated straight
// from H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2) at 96 kHz.
double recordMagnitudeDb(const QByteArray &record, int offset, int sections, double frequencyHz)
{
    // This is z^-1 on the unit circle for a 96 kHz sample rate. For example, at 24 kHz, a quarter
    // of the rate, it is -j.
    const std::complex<double> zInv = std::polar(1.0, -2.0 * M_PI * frequencyHz / 96000.0);
    std::complex<double> h = 1.0;
    // Each section spans five 32-bit words, 20 bytes. The sections' transfer functions multiply,
    // so their dB values add.
    for (int s = 0; s < sections; ++s) {
        double c[5];
        for (int i = 0; i < 5; ++i) {
            qint32 word;
            // memcpy reads the word without an alignment assumption. The word is little-endian and
            // signed, and dividing by 2^24 turns 8.24 fixed point into a double, so 16777216 reads
            // as 1.0.
            std::memcpy(&word, record.constData() + offset + 20 * s + 4 * i, 4);
            c[i] = qFromLittleEndian(word) / 16777216.0;
        }
        // Records store the denominator first: a1, a2, then b0, b1, b2. Words 0, 0, 2^24, 0, 0
        // give h = 1, which is 0 dB at every frequency.
        const double a1 = c[0], a2 = c[1], b0 = c[2], b1 = c[3], b2 = c[4];
        h *= (b0 + b1 * zInv + b2 * zInv * zInv) / (1.0 - a1 * zInv - a2 * zInv * zInv);
    }
    // Only the magnitude is kept; the phase of h is dropped.
    return 20.0 * std::log10(std::abs(h));
}

// Probe points from the bottom of the grid to near its top, used to compare curves with records.
const double probeFrequencies[] = {10.0, 80.0, 1000.0, 20000.0};

// Exact comparison of every pair, with no tolerance; vectors of different lengths are never equal.
bool sameResponse(const QVector<FreqPair> &a, const QVector<FreqPair> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Index of the grid point closest to a frequency.
int gridIndexNear(const QVector<FreqPair> &grid, double frequencyHz)
{
    // Linear scan in which a strict less-than keeps the lower index on a tie. In a grid the first
    // member of each pair is the frequency in Hz.
    int best = 0;
    for (int i = 1; i < grid.size(); ++i) {
        if (std::fabs(grid[i].first - frequencyHz) < std::fabs(grid[best].first - frequencyHz))
            best = i;
    }
    return best;
}
} // namespace

// Each private slot is one test case. A slot with a _data partner runs once for each row that
// partner adds.
class TestFilterNodes : public QObject
{
    Q_OBJECT

private slots:
    void crossoverStructure();
    void equaliserStructure();

    void crossoverFromDevice_data();
    void crossoverFromDevice();
    void crossoverDirectionByte_data();
    void crossoverDirectionByte();
    void crossoverTakesDeviceCoefficientsAsTheyAre();
    void equaliserFromDevice_data();
    void equaliserFromDevice();

    void crossoverRecordCarriesTheDesign_data();
    void crossoverRecordCarriesTheDesign();
    void equaliserRecordCarriesTheDesign_data();
    void equaliserRecordCarriesTheDesign();

    void crossoverPresetEntry_data();
    void crossoverPresetEntry();
    void equaliserPresetEntry_data();
    void equaliserPresetEntry();
    void presetEntriesRoundTrip();
    void unknownTypesAreWrittenAsNone();

    void crossoverTexts_data();
    void crossoverTexts();
    void equaliserTexts_data();
    void equaliserTexts();
    void coefficientRows_data();
    void coefficientRows();

    void crossoverResponseFollowsCoefficients();
    void crossoverCurveIsTheDeviceRecord_data();
    void crossoverCurveIsTheDeviceRecord();
    void equaliserCurveIsTheDeviceRecord_data();
    void equaliserCurveIsTheDeviceRecord();
    void quantisationOfALowHighPassShows();
    void equaliserSumAddsBandResponses();
    void bandsThatDoNotFitAreLeftOutOfTheSum();
    void bandAccessOutsideTheBands();
    void withoutGridNothingIsEvaluated();
    void crossoverForwardsToEitherFilter();

private:
    // Constructed with the test object and destroyed after the last slot, so its lifetime spans
    // every case.
    TestSettings m_settings;
};

// Checks the crossover's shape. HP comes before LP, and only the two filters count as device
// parameters. Each filter has four coefficient blocks that are not parameters. A fresh high-pass
// reads as type None at 10 Hz with identity blocks: B0 of 1 and everything else 0.
void TestFilterNodes::crossoverStructure()
{
    Channel channel;
    XoverNode *xover = channel.xover;
    QCOMPARE(xover->name, QString("Xover"));
    QCOMPARE(xover->paramIndex, -1);
    QCOMPARE(xover->children.size(), 2);
    QCOMPARE(xover->children.at(0), xover->highpass);
    QCOMPARE(xover->children.at(1), xover->lowpass);

    QCOMPARE(xover->highpass->name, QString("HP"));
    QCOMPARE(xover->lowpass->name, QString("LP"));
    QCOMPARE(xover->highpass->addressPath(), QByteArray::fromHex("82030d0f"));
    QCOMPARE(xover->lowpass->addressPath(), QByteArray::fromHex("82030d0e"));
    QVERIFY(xover->highpass->settings().highpass);
    QVERIFY(!xover->lowpass->settings().highpass);

    // Only the two filters are device parameters, in construction order.
    QCOMPARE(xover->highpass->paramIndex, 0);
    QCOMPARE(xover->lowpass->paramIndex, 1);
    QCOMPARE(channel.params.at(0), xover->highpass);
    QCOMPARE(channel.params.at(1), xover->lowpass);

    const XoverFilterNode *hp = xover->highpass;
    QCOMPARE(childTexts(channel, hp, 0),
             QStringList({"Type", "Freq", "Block1", "Block2", "Block3", "Block4"}));
    QCOMPARE(detailText(channel, hp, 0), QString("None"));
    QCOMPARE(detailText(channel, hp, 1), QString("10 Hz"));
    for (const IIRCoeffsNode *block : hp->blocks) {
        QCOMPARE(block->address, NodeAddress(0));
        QCOMPARE(block->paramIndex, -1);
        QCOMPARE(childTexts(channel, block, 0), QStringList({"A1", "A2", "B0", "B1", "B2"}));
        QCOMPARE(rowValues(channel, block), QStringList({"0", "0", "1", "0", "0"}));
    }
    // The default record is exactly the encoding of a type-0, 10 Hz high-pass with default
    // coefficients.
    QCOMPARE(hp->valueBytes(), encodeXoverRecord({0, true, 10.0}, XoverCoefficients {}));
}

// Bands are named EQ1 onward, and each band's path ends in its 1-based number. Each band follows
// the two crossover filters in paramIndex. Defaults are type None, 10 Hz, Q 0.50, 0.0 dB and
// identity coefficients.
void TestFilterNodes::equaliserStructure()
{
    Channel channel;
    PEQSNode *peqs = channel.peqs;
    QCOMPARE(peqs->name, QString("PEQ"));
    QCOMPARE(peqs->paramIndex, -1);
    QCOMPARE(peqs->children.size(), PEQSNode::bandCount);
    for (int i = 0; i < PEQSNode::bandCount; ++i) {
        const PEQNode *band = peqs->band(i);
        QVERIFY(band);
        QCOMPARE(band->name, QString("EQ%1").arg(i + 1));
        QCOMPARE(band->addressPath(), QByteArray::fromHex("82030b8c") + char(i + 1));
        // After the two crossover filters of the same channel.
        QCOMPARE(band->paramIndex, 2 + i);
        QCOMPARE(channel.params.at(2 + i), band);
        QCOMPARE(childTexts(channel, band, 0),
                 QStringList({"Type", "Freq", "Q", "Gain", "Coeffs"}));
        QCOMPARE(childTexts(channel, band, 1).mid(0, 4),
                 QStringList({"None", "10 Hz", "0.50", "0.0 dB"}));
        QCOMPARE(rowValues(channel, band->coeffsNode), QStringList({"0", "0", "1", "0", "0"}));
        QVERIFY(band->coefficients().isIdentity());
    }
    // Two crossover filters plus five bands.
    QCOMPARE(channel.params.size(), 7);
}

// Rows start from one valid 86-byte crossover record and vary it. Only the exact length is
// accepted. Type byte 10 passes while 11 is refused, and a NaN or infinite float in the frequency
// bytes 2 to 5 is refused.
void TestFilterNodes::crossoverFromDevice_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("accepted");

    const QByteArray good =
        encodeXoverRecord({4, true, 250.0}, designXoverFilter({4, true, 250.0}));
    QTest::newRow("valid") << good << true;
    QTest::newRow("85 bytes") << good.left(85) << false;
    QTest::newRow("87 bytes") << good + '\0' << false;
    // The size of an equaliser record, so the wrong kind of record is refused by its length alone.
    QTest::newRow("equaliser record") << QByteArray(33, '\0') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("type 11") << QByteArray(good).replace(0, 1, "\x0b") << false;
    QTest::newRow("type 10") << QByteArray(good).replace(0, 1, "\x0a") << true;
    QTest::newRow("nan frequency")
        << QByteArray(good).replace(2, 4, float32Bytes(std::numeric_limits<float>::quiet_NaN()))
        << false;
    QTest::newRow("infinite frequency")
        << QByteArray(good).replace(2, 4, float32Bytes(std::numeric_limits<float>::infinity()))
        << false;
    // Huge but finite words are in range by construction: 32-bit fixed point.
    QTest::newRow("extreme coefficients")
        << QByteArray(good).replace(6, 8, QByteArray::fromHex("ffffff7f00000080")) << true;
}

// A refused record must leave the node exactly as it was: the same bytes, the same curve and the
// same Type text. An accepted record must come back byte for byte and move the curve off the flat
// default.
void TestFilterNodes::crossoverFromDevice()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, accepted);

    Channel channel;
    XoverFilterNode *hp = channel.xover->highpass;
    const QByteArray before = hp->valueBytes();
    // Copied, not referenced, so the comparison after setFromBytes sees the old curve.
    const QVector<FreqPair> responseBefore = hp->response();
    const QString typeText = detailText(channel, hp, 0);

    QCOMPARE(hp->setFromBytes(record), accepted);
    if (accepted) {
        // A record read from the device writes back unchanged.
        QCOMPARE(hp->valueBytes(), record);
        QVERIFY(!sameResponse(hp->response(), responseBefore));
    } else {
        QCOMPARE(hp->valueBytes(), before);
        QVERIFY(sameResponse(hp->response(), responseBefore));
        QCOMPARE(detailText(channel, hp, 0), typeText);
    }
}

// Only the value 1 reads as high-pass; 0, 2 and any other byte read as low-pass.
void TestFilterNodes::crossoverDirectionByte_data()
{
    QTest::addColumn<quint8>("byte");
    QTest::addColumn<bool>("highpass");
    QTest::newRow("1 is high-pass") << quint8(1) << true;
    QTest::newRow("0 is low-pass") << quint8(0) << false;
    QTest::newRow("2 is low-pass") << quint8(2) << false;
}

void TestFilterNodes::crossoverDirectionByte()
{
    QFETCH(quint8, byte);
    QFETCH(bool, highpass);
    Channel channel;
    // Starts from the node's own valid record, so only byte 1 differs.
    QByteArray record = channel.xover->highpass->valueBytes();
    record[1] = char(byte);
    QVERIFY(channel.xover->highpass->setFromBytes(record));
    // The direction is taken from the record, even on the node that sits in the HP slot.
    QCOMPARE(channel.xover->highpass->settings().highpass, highpass);
}

// Only section 1 is given. Sections 2 to 4 stay default and must read and evaluate as identity.
void TestFilterNodes::crossoverTakesDeviceCoefficientsAsTheyAre()
{
    // The device says BW 24 at 1 kHz, but holds other sections: the node shows and
    // evaluates what the device runs, it does not redesign.
    Channel channel;
    XoverCoefficients held;
    held[0] = {0.5, -0.25, 0.125, 0.0, 0.0};
    // encodeXoverRecord packs the held sections as they are, with settings that would design
    // something else.
    QVERIFY(channel.xover->lowpass->setFromBytes(encodeXoverRecord({4, false, 1000.0}, held)));
    const XoverFilterNode *lp = channel.xover->lowpass;
    QCOMPARE(lp->settings().type, 4u);
    QCOMPARE(lp->settings().frequency, 1000.0);
    QVERIFY(lp->coefficients()[0] == held[0]);
    QVERIFY(lp->coefficients()[1].isIdentity());
    QCOMPARE(detailText(channel, lp, 0), QString("Butterworth, 24 dB/oct"));
    QCOMPARE(detailText(channel, lp, 1), QString("1000 Hz"));
    QCOMPARE(rowValues(channel, lp->blocks[0]), QStringList({"0.5", "-0.25", "0.125", "0", "0"}));
    // The curve is the cascade of exactly the held sections on the channel's grid.
    QVERIFY(sameResponse(lp->response(), cascadeResponse(*channel.grid, held)));
}

// Equaliser records are 33 bytes: the type in byte 0, then floats for gain at byte 1, frequency at
// byte 5 and Q at byte 9, then one section. Type 8 is the highest accepted.
void TestFilterNodes::equaliserFromDevice_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("accepted");

    const PEQSettings peak {3, 1000.0, 6.0, 2.0};
    const QByteArray good = encodePEQRecord(peak, designPEQ(peak));
    const QByteArray nan = float32Bytes(std::numeric_limits<float>::quiet_NaN());
    QTest::newRow("valid") << good << true;
    QTest::newRow("32 bytes") << good.left(32) << false;
    QTest::newRow("34 bytes") << good + '\0' << false;
    // A record of crossover size is refused.
    QTest::newRow("crossover record") << QByteArray(86, '\0') << false;
    QTest::newRow("type 9") << QByteArray(good).replace(0, 1, "\x09") << false;
    QTest::newRow("type 8") << QByteArray(good).replace(0, 1, "\x08") << true;
    QTest::newRow("nan gain") << QByteArray(good).replace(1, 4, nan) << false;
    QTest::newRow("nan frequency") << QByteArray(good).replace(5, 4, nan) << false;
    QTest::newRow("nan q") << QByteArray(good).replace(9, 4, nan) << false;
}

// Band 2 is used. The other bands stay identity, so an accepted record makes the channel's sum
// equal that band's curve, and a refused one leaves the flat sum as it was.
void TestFilterNodes::equaliserFromDevice()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, accepted);

    Channel channel;
    PEQNode *band = channel.peqs->band(2);
    const QByteArray before = band->valueBytes();
    const QVector<FreqPair> sumBefore = channel.peqs->sum();

    QCOMPARE(band->setFromBytes(record), accepted);
    if (accepted) {
        QCOMPARE(band->valueBytes(), record);
        // The channel's sum follows the band.
        QVERIFY(sameResponse(channel.peqs->sum(), band->response()));
        QVERIFY(!sameResponse(channel.peqs->sum(), sumBefore));
    } else {
        QCOMPARE(band->valueBytes(), before);
        QVERIFY(sameResponse(channel.peqs->sum(), sumBefore));
    }
}

// One row for each crossover type and direction at 1234.5 Hz, plus one row at each preset
// frequency limit.
void TestFilterNodes::crossoverRecordCarriesTheDesign_data()
{
    QTest::addColumn<XoverCase>("settingsCase");
    for (quint32 type = 0; type < xoverTypeCount; ++type) {
        for (bool highpass : {false, true}) {
            const QByteArray row =
                QString("%1 %2").arg(xoverShortLabel(type), highpass ? "HP" : "LP").toLatin1();
            QTest::newRow(row.constData())
                << XoverCase {XoverFilterSettings {type, highpass, 1234.5}};
        }
    }
    QTest::newRow("BW 24 LP at the lowest preset frequency")
        << XoverCase {XoverFilterSettings {4, false, 10.0}};
    QTest::newRow("CH 24 HP at the highest preset frequency")
        << XoverCase {XoverFilterSettings {8, true, 25000.0}};
}

// The preset entry names only Type and Freq, so the node must design the filter itself. The node
// is chosen by direction because a preset never sets the direction.
void TestFilterNodes::crossoverRecordCarriesTheDesign()
{
    QFETCH(XoverCase, settingsCase);
    const XoverFilterSettings settings = settingsCase.settings;
    Channel channel;
    XoverFilterNode *node = settings.highpass ? channel.xover->highpass : channel.xover->lowpass;
    const QJsonObject entry {{"Type", xoverPresetToken(settings.type)},
                             {"Freq", settings.frequency}};
    // readJson is given the parent object and looks up the entry under the node's own name.
    node->readJson(QJsonObject {{node->name, entry}});

    // The stored coefficients must equal the design exactly. The record's words need only fall
    // within sameWithinStep of it, since they are fixed point.
    const XoverCoefficients designed = designXoverFilter(settings);
    for (int i = 0; i < 4; ++i)
        QVERIFY(node->coefficients()[i] == designed[i]);

    XoverFilterSettings sent;
    XoverCoefficients words;
    QVERIFY(decodeXoverRecord(node->valueBytes(), &sent, &words));
    QCOMPARE(sent.type, settings.type);
    QCOMPARE(sent.highpass, settings.highpass);
    // The frequency goes out as a 32-bit float, so it is compared after the same round trip.
    QCOMPARE(sent.frequency, double(float(settings.frequency)));
    for (int i = 0; i < 4; ++i)
        QVERIFY2(sameWithinStep(words[i], designed[i]),
                 qPrintable(QString("section %1").arg(i + 1)));
}

// One row per equaliser type with the same peak-like settings, plus a deep narrow cut and a shelf
// at the top frequency.
void TestFilterNodes::equaliserRecordCarriesTheDesign_data()
{
    QTest::addColumn<PEQCase>("settingsCase");
    for (quint32 type = 0; type < peqTypeCount; ++type)
        QTest::newRow(qPrintable(peqPresetToken(type)))
            << PEQCase {PEQSettings {type, 1000.0, 6.0, 2.0}};
    QTest::newRow("deep cut, narrow") << PEQCase {PEQSettings {3, 80.0, -20.0, 50.0}};
    QTest::newRow("high shelf at 25 kHz") << PEQCase {PEQSettings {2, 25000.0, 12.0, 0.5}};
}

// The same check for band 0, fed from an EQ1 preset entry. Gain and Q travel as floats; the
// decoded frequency is not compared.
void TestFilterNodes::equaliserRecordCarriesTheDesign()
{
    QFETCH(PEQCase, settingsCase);
    const PEQSettings settings = settingsCase.settings;
    Channel channel;
    PEQNode *band = channel.peqs->band(0);
    const QJsonObject entry {{"Type", peqPresetToken(settings.type)},
                             {"Freq", settings.frequency},
                             {"Q", settings.q},
                             {"Gain", settings.gain}};
    band->readJson(QJsonObject {{"EQ1", entry}});
    const BiquadSection designed = designPEQ(settings);
    QVERIFY(band->coefficients() == designed);

    PEQSettings sent;
    BiquadSection words;
    QVERIFY(decodePEQRecord(band->valueBytes(), &sent, &words));
    QCOMPARE(sent.type, settings.type);
    QCOMPARE(sent.gain, double(float(settings.gain)));
    QCOMPARE(sent.q, double(float(settings.q)));
    QVERIFY(sameWithinStep(words, designed));
}

// Entries sit under the node's name, here LP. Frequency limits are 10 Hz and 25 kHz with a small
// tolerance: 0.0005 below and 0.0009 above pass, while 0.002 on either side fails. A refused entry
// leaves the defaults, type 0 at 10 Hz.
void TestFilterNodes::crossoverPresetEntry_data()
{
    QTest::addColumn<QJsonObject>("parent");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<double>("frequency");

    auto lp = [](const QJsonValue &entry) {
        return QJsonObject {{"LP", entry}};
    };
    QTest::newRow("valid") << lp(QJsonObject {{"Type", "LR_24"}, {"Freq", 2500.0}}) << true << 6u
                           << 2500.0;
    // Block1 values in the file are ignored; the coefficients are redesigned from Type and Freq,
    // which gives type 2.
    QTest::newRow("stored blocks are not read") << lp(QJsonObject {
        {"Type", "BW_12"}, {"Freq", 1000.0}, {"Block1", QJsonObject {{"A1", 5.0}, {"B0", 7.0}}}})
                                                << true << 2u << 1000.0;
    QTest::newRow("9.9995 Hz accepted")
        << lp(QJsonObject {{"Type", "BW_6"}, {"Freq", 9.9995}}) << true << 1u << 9.9995;
    QTest::newRow("25000.0009 Hz accepted")
        << lp(QJsonObject {{"Type", "BW_6"}, {"Freq", 25000.0009}}) << true << 1u << 25000.0009;
    QTest::newRow("9.998 Hz refused")
        << lp(QJsonObject {{"Type", "BW_6"}, {"Freq", 9.998}}) << false << 0u << 10.0;
    QTest::newRow("25000.002 Hz refused")
        << lp(QJsonObject {{"Type", "BW_6"}, {"Freq", 25000.002}}) << false << 0u << 10.0;
    // Tokens are matched case-sensitively. A string that matches no token still applies, as type
    // 0, together with its frequency.
    QTest::newRow("token in other case reads as none")
        << lp(QJsonObject {{"Type", "bw_12"}, {"Freq", 500.0}}) << true << 0u << 500.0;
    QTest::newRow("unknown token reads as none")
        << lp(QJsonObject {{"Type", "BW 12"}, {"Freq", 500.0}}) << true << 0u << 500.0;
    // A type that is not a string skips the whole entry, unlike an unknown string.
    QTest::newRow("numeric type skips the entry")
        << lp(QJsonObject {{"Type", 2}, {"Freq", 500.0}}) << false << 0u << 10.0;
    QTest::newRow("missing type") << lp(QJsonObject {{"Freq", 500.0}}) << false << 0u << 10.0;
    QTest::newRow("missing frequency")
        << lp(QJsonObject {{"Type", "BW_12"}}) << false << 0u << 10.0;
    QTest::newRow("frequency as text")
        << lp(QJsonObject {{"Type", "BW_12"}, {"Freq", "500"}}) << false << 0u << 10.0;
    QTest::newRow("entry not an object") << lp(QJsonArray {"BW_12", 500.0}) << false << 0u << 10.0;
    // The LP node looks only at its own key, so an HP entry changes nothing.
    QTest::newRow("entry under another name")
        << QJsonObject {{"HP", QJsonObject {{"Type", "BW_12"}, {"Freq", 500.0}}}} << false << 0u
        << 10.0;
}

// Checks type and frequency after reading. An applied entry must give the designed sections, while
// a refused one must keep the old record.
void TestFilterNodes::crossoverPresetEntry()
{
    QFETCH(QJsonObject, parent);
    QFETCH(bool, applied);
    QFETCH(quint32, type);
    QFETCH(double, frequency);

    Channel channel;
    XoverFilterNode *lp = channel.xover->lowpass;
    const QByteArray before = lp->valueBytes();
    lp->readJson(parent);

    QCOMPARE(lp->settings().type, type);
    QCOMPARE(lp->settings().frequency, frequency);
    QVERIFY(!lp->settings().highpass); // the direction never comes from the file
    if (applied) {
        const XoverCoefficients designed = designXoverFilter(lp->settings());
        for (int i = 0; i < 4; ++i)
            QVERIFY(lp->coefficients()[i] == designed[i]);
        // The curve is built from the coefficients after quantisation to the device format, not
        // from the raw design.
        QVERIFY(sameResponse(lp->response(),
                             cascadeResponse(*channel.grid, deviceCoefficients(designed))));
    } else {
        QCOMPARE(lp->valueBytes(), before);
    }
}

// The limits are frequency 10 to 25000 Hz, Q 0.5 to 50 and gain -20 to 12 dB, each with the same
// small tolerance as the crossover frequency. Expected settings are ordered type, frequency, gain,
// Q.
void TestFilterNodes::equaliserPresetEntry_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<PEQCase>("expectedCase");

    // The settings of a fresh band, expected whenever an entry is refused.
    const PEQSettings unchanged {0, 10.0, 0.0, 0.5};
    auto entry = [](const QJsonValue &type, double freq, double q, double gain) {
        return QJsonObject {{"Type", type}, {"Freq", freq}, {"Q", q}, {"Gain", gain}};
    };
    QTest::newRow("valid peak") << entry("PEAK", 1000.0, 2.0, -6.0) << true
                                << PEQCase {PEQSettings {3, 1000.0, -6.0, 2.0}};
    // Values just past a limit but within the tolerance are kept as given, not clamped.
    QTest::newRow("limits with tolerance") << entry("SUBWOOFER", 9.9995, 0.4995, 12.0009) << true
                                           << PEQCase {PEQSettings {8, 9.9995, 12.0009, 0.4995}};
    QTest::newRow("upper limits") << entry("AP2", 25000.0009, 50.0009, -20.0009) << true
                                  << PEQCase {PEQSettings {5, 25000.0009, -20.0009, 50.0009}};
    QTest::newRow("frequency too low")
        << entry("PEAK", 9.998, 2.0, 0.0) << false << PEQCase {unchanged};
    QTest::newRow("q too small") << entry("PEAK", 1000.0, 0.498, 0.0) << false
                                 << PEQCase {unchanged};
    QTest::newRow("q too large") << entry("PEAK", 1000.0, 50.002, 0.0) << false
                                 << PEQCase {unchanged};
    QTest::newRow("gain too high")
        << entry("PEAK", 1000.0, 2.0, 12.002) << false << PEQCase {unchanged};
    QTest::newRow("gain too low") << entry("PEAK", 1000.0, 2.0, -20.002) << false
                                  << PEQCase {unchanged};
    QTest::newRow("token in other case reads as none")
        << entry("Peak", 1000.0, 2.0, 3.0) << true << PEQCase {PEQSettings {0, 1000.0, 3.0, 2.0}};
    QTest::newRow("numeric type skips the entry")
        << entry(3, 1000.0, 2.0, 3.0) << false << PEQCase {unchanged};
    // A missing field, or a numeric field stored as text, refuses the whole entry.
    QJsonObject noGain = entry("PEAK", 1000.0, 2.0, 3.0);
    noGain.remove("Gain");
    QTest::newRow("missing gain") << noGain << false << PEQCase {unchanged};
    QJsonObject textQ = entry("PEAK", 1000.0, 2.0, 3.0);
    textQ.insert("Q", "2");
    QTest::newRow("q as text") << textQ << false << PEQCase {unchanged};
}

// Band 4 is read from its own key, EQ5. Settings are compared field by field. An applied entry
// must give exactly the designed section, and a refused one the same record as before.
void TestFilterNodes::equaliserPresetEntry()
{
    QFETCH(QJsonObject, entry);
    QFETCH(bool, applied);
    QFETCH(PEQCase, expectedCase);
    const PEQSettings expected = expectedCase.settings;

    Channel channel;
    PEQNode *band = channel.peqs->band(4);
    const QByteArray before = band->valueBytes();
    band->readJson(QJsonObject {{"EQ5", entry}});

    const PEQSettings read = band->settings();
    QCOMPARE(read.type, expected.type);
    QCOMPARE(read.frequency, expected.frequency);
    QCOMPARE(read.gain, expected.gain);
    QCOMPARE(read.q, expected.q);
    if (applied)
        QVERIFY(band->coefficients() == designPEQ(expected));
    else
        QCOMPARE(band->valueBytes(), before);
}

// Sets two crossover filters and one band, writes the output to JSON, checks parts of the file,
// then reads it into a fresh channel.
void TestFilterNodes::presetEntriesRoundTrip()
{
    Channel source;
    const XoverFilterSettings hp {8, true, 80.0};
    // setFilter with true goes to the high-pass; the settings here are type 8 at 80 Hz, written as
    // CH_24.
    source.xover->setFilter(true, hp, designXoverFilter(hp));
    const XoverFilterSettings lp {3, false, 3150.0};
    source.xover->setFilter(false, lp, designXoverFilter(lp));
    const PEQSettings shelf {1, 120.0, -4.5, 0.9};
    source.peqs->setBand(1, shelf, designPEQ(shelf));

    QJsonObject document;
    // writeJson puts the output's object under its name, with Xover and PEQ objects inside it.
    source.output->writeJson(document);
    const QJsonObject output = document.value("Analog Output 3").toObject();
    const QJsonObject hpEntry = output.value("Xover").toObject().value("HP").toObject();
    QCOMPARE(hpEntry.value("Type").toString(), QString("CH_24"));
    QCOMPARE(hpEntry.value("Freq").toDouble(), 80.0);
    const XoverCoefficients hpDesign = designXoverFilter(hp);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject block = hpEntry.value(QString("Block%1").arg(i + 1)).toObject();
        // Blocks are written with the designed doubles, not the quantised device words.
        QCOMPARE(block.value("A1").toDouble(), hpDesign[i].a1);
        QCOMPARE(block.value("A2").toDouble(), hpDesign[i].a2);
        QCOMPARE(block.value("B0").toDouble(), hpDesign[i].b0);
        QCOMPARE(block.value("B1").toDouble(), hpDesign[i].b1);
        QCOMPARE(block.value("B2").toDouble(), hpDesign[i].b2);
    }
    const QJsonObject eq2 = output.value("PEQ").toObject().value("EQ2").toObject();
    QCOMPARE(eq2.value("Type").toString(), QString("LOW_SHELF"));
    QCOMPARE(eq2.value("Coeffs").toObject().value("B0").toDouble(), designPEQ(shelf).b0);
    // Every band is written, whether it was set or not.
    QCOMPARE(output.value("PEQ").toObject().size(), PEQSNode::bandCount);

    Channel target;
    target.output->readJson(document);
    // Both channels build the same parameter order, so paramIndex pairs each node with its twin.
    // Every device record must match byte for byte.
    for (Node *node : source.params) {
        const Node *twin = target.params.at(node->paramIndex);
        QCOMPARE(twin->valueBytes(), node->valueBytes());
    }
}

void TestFilterNodes::unknownTypesAreWrittenAsNone()
{
    Channel channel;
    // Types past the last known one are used here: 11 for a crossover filter and 9 for a band.
    channel.xover->setFilter(true, {11, true, 100.0}, XoverCoefficients {});
    channel.peqs->setBand(0, {9, 100.0, 0.0, 1.0}, BiquadSection {});
    QJsonObject xover;
    channel.xover->writeJson(xover);
    QCOMPARE(xover.value("Xover").toObject().value("HP").toObject().value("Type").toString(),
             QString("NONE"));
    QJsonObject peq;
    channel.peqs->writeJson(peq);
    QCOMPARE(peq.value("PEQ").toObject().value("EQ1").toObject().value("Type").toString(),
             QString("NONE"));
}

void TestFilterNodes::crossoverTexts_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("frequencyText");
    QTest::newRow("none") << 0u << 10.0 << "None"
                          << "10 Hz";
    QTest::newRow("BW 6") << 1u << 1234.4 << "Butterworth, 6 dB/oct"
                          << "1234 Hz";
    QTest::newRow("BW 18") << 3u << 1234.6 << "Butterworth, 18 dB/oct"
                           << "1235 Hz";
    QTest::newRow("LR 12") << 5u << 25000.0 << "Linkwitz-Riley, 12 dB/oct"
                           << "25000 Hz";
    QTest::newRow("CH 12") << 7u << 99.5 << "Chebyshev, 12 dB/oct"
                           << "100 Hz";
    QTest::newRow("BS 24") << 10u << 60.0 << "Bessel, 24 dB/oct"
                           << "60 Hz";
    QTest::newRow("unknown type") << 11u << 60.0 << "None"
                                  << "60 Hz";
}

// Sets the low-pass directly with a designed section; only the Type and Freq rows are checked.
void TestFilterNodes::crossoverTexts()
{
    QFETCH(quint32, type);
    QFETCH(double, frequency);
    QFETCH(QString, typeText);
    QFETCH(QString, frequencyText);
    Channel channel;
    const XoverFilterSettings settings {type, false, frequency};
    channel.xover->lowpass->set(settings, designXoverFilter(settings));
    QCOMPARE(detailText(channel, channel.xover->lowpass, 0), typeText);
    QCOMPARE(detailText(channel, channel.xover->lowpass, 1), frequencyText);
}

void TestFilterNodes::equaliserTexts_data()
{
    QTest::addColumn<PEQCase>("settingsCase");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("peak") << PEQCase {PEQSettings {3, 1000.4, -3.26, 1.414}}
                          << QStringList({"Peak", "1000 Hz", "1.41", "-3.3 dB"});
    QTest::newRow("all pass 180") << PEQCase {PEQSettings {4, 47.5, 12.0, 0.5}}
                                  << QStringList({"All 180", "48 Hz", "0.50", "12.0 dB"});
    QTest::newRow("low pass") << PEQCase {PEQSettings {6, 20000.0, 0.0, 50.0}}
                              << QStringList({"Low Order", "20000 Hz", "50.00", "0.0 dB"});
    QTest::newRow("high pass") << PEQCase {PEQSettings {7, 20.0, -20.0, 0.707}}
                               << QStringList({"High Order", "20 Hz", "0.71", "-20.0 dB"});
    QTest::newRow("unknown type") << PEQCase {PEQSettings {9, 100.0, 1.0, 1.0}}
                                  << QStringList({"None", "100 Hz", "1.00", "1.0 dB"});
}

// setBand takes the section as given. The coefficient rows show these arbitrary values, not a
// design for the settings.
void TestFilterNodes::equaliserTexts()
{
    QFETCH(PEQCase, settingsCase);
    const PEQSettings settings = settingsCase.settings;
    QFETCH(QStringList, texts);
    Channel channel;
    const BiquadSection section {0.125, -0.5, 1.5, 2.0, -0.75};
    channel.peqs->setBand(3, settings, section);
    const PEQNode *band = channel.peqs->band(3);
    QCOMPARE(childTexts(channel, band, 1).mid(0, 4), texts);
    QCOMPARE(rowValues(channel, band->coeffsNode),
             QStringList({"0.125", "-0.5", "1.5", "2", "-0.75"}));
}

// Coefficients are shown with six significant digits, and in exponent form when very small or very
// large.
void TestFilterNodes::coefficientRows_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("six significant digits") << 1.9075016260460762 << "1.9075";
    QTest::newRow("small") << 0.000553275224451457 << "0.000553275";
    QTest::newRow("tiny negative") << -1.2345678e-7 << "-1.23457e-07";
    QTest::newRow("large") << 1234567.0 << "1.23457e+06";
}

// Block 3 of the high-pass shows the value in A1 and B0 and its negation in A2. The negated text
// is checked against QString::number with 'g' and 6.
void TestFilterNodes::coefficientRows()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    Channel channel;
    IIRCoeffsNode *block = channel.xover->highpass->blocks[2];
    block->show(BiquadSection {value, -value, value, 0.0, 1.0});
    const QStringList expected {text, QString::number(-value, 'g', 6), text, "0", "1"};
    QCOMPARE(rowValues(channel, block), expected);
}

// A fresh low-pass is flat: every point is (0, 0). After an LR 24 design, the shown curve follows
// the quantised coefficients, and designedResponse follows the raw design.
void TestFilterNodes::crossoverResponseFollowsCoefficients()
{
    Channel channel;
    XoverFilterNode *lp = channel.xover->lowpass;
    // 348 points for the default 10 Hz to 30 kHz grid.
    QCOMPARE(lp->response().size(), 348);
    for (const FreqPair &point : lp->response()) // type 0: flat
        QCOMPARE(point, (FreqPair {0.0, 0.0}));

    const XoverFilterSettings settings {6, false, 1000.0}; // LR 24
    lp->set(settings, designXoverFilter(settings));
    const QVector<FreqPair> &response = lp->response();
    // The curve is what the device runs: the coefficients after the 8.24 record.
    QVERIFY(sameResponse(response,
                         cascadeResponse(*channel.grid, deviceCoefficients(lp->coefficients()))));
    // designedResponse is the cascade of the unquantised design.
    QVERIFY(sameResponse(lp->designedResponse(),
                         cascadeResponse(*channel.grid, designXoverFilter(settings))));
    // A Linkwitz-Riley low-pass passes the bass, is -6 dB at its corner and steep above.
    QVERIFY(std::fabs(response.first().first) < 0.01);
    // A grid point need not land on exactly 1 kHz, hence the nearest point and a 0.2 dB margin.
    QVERIFY(std::fabs(response[gridIndexNear(*channel.grid, 1000.0)].first + 6.0) < 0.2);
    QVERIFY(response[gridIndexNear(*channel.grid, 10000.0)].first < -70.0);
}

// Type 0 is left out because it is flat. Each other type gets a high-pass at 80 Hz and at 25 Hz,
// and a low-pass at 2 kHz.
void TestFilterNodes::crossoverCurveIsTheDeviceRecord_data()
{
    QTest::addColumn<XoverCase>("filter");
    for (quint32 type = 1; type < xoverTypeCount; ++type) {
        const QByteArray name = QByteArray::number(type);
        QTest::newRow(("high-pass type " + name + " at 80 Hz").constData())
            << XoverCase {{type, true, 80.0}};
        QTest::newRow(("low-pass type " + name + " at 2 kHz").constData())
            << XoverCase {{type, false, 2000.0}};
        QTest::newRow(("high-pass type " + name + " at 25 Hz").constData())
            << XoverCase {{type, true, 25.0}};
    }
}

// Re-evaluates the four sections packed from byte 6 of the record and compares them with the
// node's curve to within 0.01 dB. Each comparison is made at the grid point nearest a probe
// frequency, and QFAIL reports the first mismatch with both values.
void TestFilterNodes::crossoverCurveIsTheDeviceRecord()
{
    QFETCH(XoverCase, filter);
    Channel channel;
    XoverFilterNode *node =
        filter.settings.highpass ? channel.xover->highpass : channel.xover->lowpass;
    node->edit(filter.settings, designXoverFilter(filter.settings));
    const QByteArray record = node->valueBytes();
    QCOMPARE(record.size(), XoverRecordSize);

    for (double hz : probeFrequencies) {
        const int k = gridIndexNear(*channel.grid, hz);
        // The record is evaluated at the grid point's own frequency, not at hz, so both sides see
        // the same frequency.
        const double expected = recordMagnitudeDb(record, 6, 4, (*channel.grid)[k].first);
        const double shown = node->response()[k].first;
        if (std::fabs(shown - expected) > 0.01)
            QFAIL(qPrintable(QString("at %1 Hz the curve shows %2 dB, the record gives %3 dB")
                                 .arg(hz)
                                 .arg(shown)
                                 .arg(expected)));
    }
}

// Types 1 to 8, each at a low and a mid frequency with different gain and Q.
void TestFilterNodes::equaliserCurveIsTheDeviceRecord_data()
{
    QTest::addColumn<PEQCase>("band");
    for (quint32 type = 1; type <= 8; ++type) {
        const QByteArray name = QByteArray::number(type);
        QTest::newRow(("type " + name + " at 40 Hz").constData())
            << PEQCase {{type, 40.0, 6.0, 0.7}};
        QTest::newRow(("type " + name + " at 3 kHz").constData())
            << PEQCase {{type, 3000.0, -9.0, 4.0}};
    }
}

// The single section starts at byte 13. Only band 1 is set, so the channel sum must equal its
// curve exactly at every probe point.
void TestFilterNodes::equaliserCurveIsTheDeviceRecord()
{
    QFETCH(PEQCase, band);
    Channel channel;
    channel.peqs->editBand(1, band.settings, designPEQ(band.settings));
    const QByteArray record = channel.peqs->band(1)->valueBytes();
    QCOMPARE(record.size(), PEQRecordSize);

    // A copy of band 1's curve, taken after editBand has updated it.
    const QVector<FreqPair> curve = channel.peqs->bandResponse(1);
    for (double hz : probeFrequencies) {
        const int k = gridIndexNear(*channel.grid, hz);
        const double expected = recordMagnitudeDb(record, 13, 1, (*channel.grid)[k].first);
        if (std::fabs(curve[k].first - expected) > 0.01)
            QFAIL(qPrintable(QString("at %1 Hz the curve shows %2 dB, the record gives %3 dB")
                                 .arg(hz)
                                 .arg(curve[k].first)
                                 .arg(expected)));
        QCOMPARE(channel.peqs->sum()[k].first, curve[k].first);
    }
}

// Compares the quantised curve with the designed one for a low high-pass, where the two differ
// visibly, and for a mid-band peak, where they do not.
void TestFilterNodes::quantisationOfALowHighPassShows()
{
    // An 80 Hz LR 24 high-pass: its poles sit so close to z = 1 that 24
    // fractional bits move the response at 10 Hz by more than 2 dB.
    Channel channel;
    XoverFilterNode *hp = channel.xover->highpass;
    const XoverFilterSettings settings {6, true, 80.0};
    hp->edit(settings, designXoverFilter(settings));
    const ResponseDifference difference =
        largestDifference(*channel.grid, hp->response(), hp->designedResponse());
    QVERIFY2(difference.dB > 2.0, qPrintable(QString::number(difference.dB)));
    QCOMPARE(difference.frequencyHz, 10.0);
    // The designed curve is the ideal filter: -48 dB an octave... at 10 Hz,
    // three octaves below, about -72 dB.
    QVERIFY(std::fabs(hp->designedResponse().first().first + 72.0) < 2.0);

    // A band at 1 kHz survives the conversion within a hundredth of a dB.
    const PEQSettings peak {3, 1000.0, 6.0, 2.0};
    channel.peqs->editBand(0, peak, designPEQ(peak));
    // The sum of the quantised bands is compared with the sum of the designed ones.
    QVERIFY(largestDifference(*channel.grid, channel.peqs->sum(), channel.peqs->designedSum()).dB
            < 0.01);
}

// The sum adds both members of each pair point by point, with exact equality. Adding dB values
// multiplies gains.
void TestFilterNodes::equaliserSumAddsBandResponses()
{
    Channel channel;
    PEQSNode *peqs = channel.peqs;
    const PEQSettings boost {3, 1000.0, 6.0, 2.0};
    const PEQSettings cut {2, 5000.0, -4.0, 0.7};
    peqs->setBand(0, boost, designPEQ(boost));
    peqs->setBand(4, cut, designPEQ(cut));

    const QVector<FreqPair> a = peqs->bandResponse(0);
    const QVector<FreqPair> b = peqs->bandResponse(4);
    const QVector<FreqPair> &sum = peqs->sum();
    QCOMPARE(sum.size(), channel.grid->size());
    for (int i = 0; i < sum.size(); ++i) {
        QCOMPARE(sum[i].first, a[i].first + b[i].first);
        QCOMPARE(sum[i].second, a[i].second + b[i].second);
    }
    // The 6 dB peak at 1 kHz must show in the sum to within 0.5 dB.
    QVERIFY(std::fabs(sum[gridIndexNear(*channel.grid, 1000.0)].first - 6.0) < 0.5);

    // Setting a band back to identity takes it out again.
    peqs->setBand(0, PEQSettings {}, BiquadSection {});
    // With band 0 back at identity, the sum is band 4's curve alone.
    QVERIFY(sameResponse(peqs->sum(), b));
}

// Replaces children 1 and 3 of the bank with nodes the sum must skip: a band whose curve is
// shorter than the grid and a coefficient node that is not a band.
void TestFilterNodes::bandsThatDoNotFitAreLeftOutOfTheSum()
{
    Channel channel;
    PEQSNode *peqs = channel.peqs;
    const PEQSettings boost {3, 1000.0, 6.0, 2.0};
    peqs->setBand(0, boost, designPEQ(boost));
    peqs->setBand(1, boost, designPEQ(boost));

    // A band evaluated over a shorter grid, and a child that is no band at all.
    auto shortGrid = std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 1000.0, 0.01));
    QList<Node *> otherParams;
    // Built with a separate params list and no hub, so it does not join the channel's parameters.
    // Its grid stops at 1 kHz.
    PEQNode stranger(BuildContext {peqs, &otherParams, nullptr, shortGrid}, 2);
    stranger.set(boost, designPEQ(boost));
    QVERIFY(!stranger.response().isEmpty());
    QVERIFY(stranger.response().size() < channel.grid->size());
    IIRCoeffsNode notABand(BuildContext {peqs, &otherParams, nullptr, channel.grid}, "X");
    Node *originalSecond = peqs->children[1];
    Node *originalFourth = peqs->children[3];
    // These are direct writes to children, so sumResponses must be called by hand afterwards.
    peqs->children[1] = &stranger;
    peqs->children[3] = &notABand;

    peqs->sumResponses();
    // Child 1 is skipped for its length and child 3 for its kind, which leaves band 0 alone. A
    // non-band child also gives a null band and a paramIndex of -1.
    QVERIFY(sameResponse(peqs->sum(), peqs->bandResponse(0)));
    QVERIFY(!peqs->band(3));
    QCOMPARE(peqs->bandParamIndex(3), -1);

    // Restored before the local nodes go out of scope, so the tree points only at its own nodes
    // again.
    peqs->children[1] = originalSecond;
    peqs->children[3] = originalFourth;
    peqs->sumResponses();
    const QVector<FreqPair> single = peqs->bandResponse(0);
    // Bands 0 and 1 carry the same boost, so at point 100 the sum is twice one band's dB.
    QCOMPARE(peqs->sum()[100].first, 2 * single[100].first);
}

// Indices -1, 5 and 100 lie outside the five bands. Lookups return null, -1, an empty curve or
// default settings, and setBand does nothing.
void TestFilterNodes::bandAccessOutsideTheBands()
{
    Channel channel;
    PEQSNode *peqs = channel.peqs;
    const QVector<FreqPair> sumBefore = peqs->sum();
    for (int index : {-1, 5, 100}) {
        QVERIFY(!peqs->band(index));
        QCOMPARE(peqs->bandParamIndex(index), -1);
        QVERIFY(peqs->bandResponse(index).isEmpty());
        const PEQSettings defaults = peqs->bandSettings(index);
        QCOMPARE(defaults.type, 0u);
        QCOMPARE(defaults.frequency, 10.0);
        QCOMPARE(defaults.gain, 0.0);
        QCOMPARE(defaults.q, 0.5);
        peqs->setBand(index, PEQSettings {3, 1000.0, 6.0, 2.0}, designPEQ({3, 1000.0, 6.0, 2.0}));
    }
    QVERIFY(sameResponse(peqs->sum(), sumBefore));
    // The last real band is index 4, which is parameter 6 and is still untouched.
    QCOMPARE(peqs->bandParamIndex(4), 6);
    QCOMPARE(peqs->bandSettings(4).q, 0.5);
}

// With a null grid no curve is computed, but settings and texts still follow setBand.
void TestFilterNodes::withoutGridNothingIsEvaluated()
{
    Channel channel(nullptr);
    QVERIFY(channel.xover->highpass->response().isEmpty());
    QVERIFY(channel.peqs->sum().isEmpty());
    const PEQSettings boost {3, 1000.0, 6.0, 2.0};
    channel.peqs->setBand(0, boost, designPEQ(boost));
    QVERIFY(channel.peqs->bandResponse(0).isEmpty());
    QCOMPARE(detailText(channel, channel.peqs->band(0), 0), QString("Peak"));
}

// XoverNode routes by the bool: true goes to the high-pass and false to the low-pass. Setting one
// filter leaves the other as it was.
void TestFilterNodes::crossoverForwardsToEitherFilter()
{
    Channel channel;
    XoverNode *xover = channel.xover;
    const XoverFilterSettings hp {2, true, 80.0};
    xover->setFilter(true, hp, designXoverFilter(hp));
    QCOMPARE(xover->filterSettings(true).type, 2u);
    QCOMPARE(xover->filterSettings(false).type, 0u);
    QVERIFY(sameResponse(xover->filterResponse(true), xover->highpass->response()));
    // The low-pass is still type 0 and flat, so the two curves differ.
    QVERIFY(!sameResponse(xover->filterResponse(true), xover->filterResponse(false)));

    const XoverFilterSettings lp {9, false, 5000.0};
    xover->setFilter(false, lp, designXoverFilter(lp));
    QCOMPARE(xover->lowpass->settings().type, 9u);
    QCOMPARE(xover->highpass->settings().frequency, 80.0);
    QCOMPARE(xover->filterParamIndex(true), xover->highpass->paramIndex);
    QCOMPARE(xover->filterParamIndex(false), xover->lowpass->paramIndex);
}

// Generates a main that runs the slots of one TestFilterNodes; the moc include supplies the
// meta-object for the Q_OBJECT class.
QTEST_MAIN(TestFilterNodes)
#include "tst_filternodes.moc"
