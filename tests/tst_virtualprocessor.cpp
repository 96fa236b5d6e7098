#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "emulator/virtualwire.h"
#include "protocol/protocol.h"

#include <QtTest>

#include <cmath>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QByteArray floatBytes(float value)
{
    return VirtualParameterMap::floatBytes(value);
}

QByteArray read(const QByteArray &path)
{
    return hex("01") + QByteArray(1, static_cast<char>(path.size())) + path;
}

QByteArray write(const QByteArray &path, const QByteArray &value)
{
    return hex("02") + QByteArray(1, static_cast<char>(path.size())) + path + value;
}

QByteArray pluginBlock(qint32 offset, const QByteArray &data)
{
    QByteArray request = hex("04");
    VirtualWire::putInt32(request, offset);
    return request + data;
}

QByteArray pluginRead(qint32 offset)
{
    QByteArray request = hex("03");
    VirtualWire::putInt32(request, offset);
    return request;
}

QByteArray status(quint8 command, signed char code)
{
    QByteArray response;
    response.append(static_cast<char>(command));
    response.append(static_cast<char>(code));
    return response;
}

QByteArray identity()
{
    QByteArray section;
    for (qint32 word : {0, 0, 1 << 24, 0, 0})
        VirtualWire::putInt32(section, word);
    return section;
}

QByteArray crossover(quint8 type, bool highpass, float frequency)
{
    QByteArray record;
    record.append(static_cast<char>(type));
    record.append(static_cast<char>(highpass ? 1 : 0));
    VirtualWire::putFloat(record, frequency);
    for (int i = 0; i < 4; ++i)
        record += identity();
    return record;
}

QByteArray equaliser(quint8 type, float gain, float frequency, float q)
{
    QByteArray record;
    record.append(static_cast<char>(type));
    VirtualWire::putFloat(record, gain);
    VirtualWire::putFloat(record, frequency);
    VirtualWire::putFloat(record, q);
    return record + identity();
}

QByteArray label(const QString &text)
{
    QByteArray bytes;
    for (uint code : text.toUcs4())
        VirtualWire::putInt32(bytes, static_cast<qint32>(code));
    return bytes + QByteArray(64 - bytes.size(), '\0');
}

const QByteArray MasterVolume = hex("06");
const QByteArray Preset = hex("11");
const QByteArray FirmwareVersion = hex("21");
const QByteArray DacModel = hex("23");
const QByteArray Output1Volume = hex("820107");
const QByteArray Output1Mute = hex("820109");
const QByteArray Output1Level = hex("820112");
const QByteArray Output1HighPass = hex("82010d0f");
const QByteArray Output1Band1 = hex("82010b8c01");
const QByteArray Input1Volume = hex("830107");

} // namespace

class TestVirtualProcessor : public QObject
{
    Q_OBJECT

private slots:
    void mapSizes_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::newRow("8 outputs") << 8;
        QTest::newRow("12 outputs") << 12;
        QTest::newRow("16 outputs") << 16;
    }
    void mapSizes()
    {
        QFETCH(int, outputs);
        const QVector<VirtualParameter> map = VirtualParameterMap::build(outputs);
        QCOMPARE(map.size(), 133 + 28 * outputs);
        int levels = 0;
        int stored = 0;
        QSet<QByteArray> paths;
        for (const VirtualParameter &p : map) {
            levels += p.kind == VirtualParameter::Kind::Level ? 1 : 0;
            stored += p.inPreset() ? 1 : 0;
            paths.insert(p.path);
            QCOMPARE(p.defaultValue.size(), p.length);
        }
        QCOMPARE(levels, 14 + outputs);
        QCOMPARE(stored, 106 + 25 * outputs);
        QCOMPARE(paths.size(), map.size());
        // The first 133 parameters do not depend on the variant.
        const QVector<VirtualParameter> smallest = VirtualParameterMap::build(8);
        for (int i = 0; i < 133; ++i)
            QCOMPARE(map.at(i).path, smallest.at(i).path);
    }

    void mapEntries_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("inPreset");
        QTest::newRow("preset") << 0 << Preset << "Preset" << 1 << false;
        QTest::newRow("master volume") << 2 << MasterVolume << "Master Volume" << 4 << false;
        QTest::newRow("rc screen") << 9 << hex("27") << "RC Screen" << 1 << false;
        QTest::newRow("dac model") << 12 << DacModel << "DAC Model" << 32 << false;
        QTest::newRow("ak filter 1")
            << 13 << hex("1718") << "DAC AK449X/Ch 1-2 Filter" << 1 << true;
        QTest::newRow("ak filter 4")
            << 16 << hex("171b") << "DAC AK449X/Ch 7-8 Filter" << 1 << true;
        QTest::newRow("sabre filter") << 17 << hex("1c1d") << "DAC SABRE/Filter" << 1 << true;
        QTest::newRow("add filter") << 20 << hex("1c20") << "DAC SABRE/ADD Filter" << 4 << true;
        QTest::newRow("digital input 1 level")
            << 21 << hex("830112") << "Digital Input 1/Level" << 4 << false;
        QTest::newRow("analog input 1 volume")
            << 38 << hex("810107") << "Analog Input 1/Volume" << 4 << true;
        QTest::newRow("analog input 1 band 1")
            << 40 << hex("81010b8c01") << "Analog Input 1/PEQ/EQ1" << 33 << true;
        QTest::newRow("output 1 label")
            << 133 << hex("820129") << "Analog Output 1/Label" << 64 << false;
        QTest::newRow("output 1 subwoofer channel")
            << 138 << hex("820124") << "Analog Output 1/Subwoofer Channel" << 1 << false;
        QTest::newRow("output 1 high-pass")
            << 139 << Output1HighPass << "Analog Output 1/Xover/HP" << 86 << true;
        QTest::newRow("output 1 low-pass")
            << 140 << hex("82010d0e") << "Analog Output 1/Xover/LP" << 86 << true;
        QTest::newRow("output 1 delay")
            << 146 << hex("820108") << "Analog Output 1/Delay" << 4 << true;
        QTest::newRow("output 1 routing digital 1")
            << 147 << hex("82011083 01") << "Analog Output 1/Sources/Digital Input 1" << 1 << true;
        QTest::newRow("output 1 routing analog 5")
            << 153 << hex("8201108105") << "Analog Output 1/Sources/Analog Input 5" << 1 << true;
        QTest::newRow("output 2 label")
            << 161 << hex("820229") << "Analog Output 2/Label" << 64 << false;
        QTest::newRow("output 3 volume")
            << 191 << hex("820307") << "Analog Output 3/Volume" << 4 << true;
        QTest::newRow("output 12 mute")
            << 444 << hex("820c09") << "Analog Output 12/Mute" << 1 << true;
        QTest::newRow("output 16 last routing")
            << 580 << hex("821010810c") << "Analog Output 16/Sources/Analog Input 12" << 1 << true;
    }
    void mapEntries()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, path);
        QFETCH(QString, name);
        QFETCH(int, length);
        QFETCH(bool, inPreset);
        const QVector<VirtualParameter> map = VirtualParameterMap::build(16);
        const VirtualParameter &p = map.at(index);
        QCOMPARE(p.path.toHex(), path.toHex());
        QCOMPARE(p.name, name);
        QCOMPARE(p.length, length);
        QCOMPARE(p.inPreset(), inPreset);
    }

    void defaults_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("master volume") << MasterVolume << floatBytes(0.0f);
        QTest::newRow("ak filter") << hex("1718") << hex("02");
        QTest::newRow("sabre filter") << hex("1c1d") << hex("00");
        QTest::newRow("output mute") << Output1Mute << hex("00");
        QTest::newRow("output label") << hex("820129") << QByteArray(64, '\0');
        QTest::newRow("high-pass") << Output1HighPass << crossover(0, true, 10.0f);
        QTest::newRow("low-pass") << hex("82010d0e") << crossover(0, false, 10.0f);
        QTest::newRow("band") << Output1Band1 << equaliser(0, 0.0f, 10.0f, 0.5f);
        QTest::newRow("firmware version")
            << FirmwareVersion << VirtualParameterMap::versionBytes("2.4.1");
        QTest::newRow("dac model") << DacModel << VirtualParameterMap::versionBytes("SABRE");
    }
    void defaults()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, value);
        VirtualProcessor processor(8);
        QCOMPARE(processor.handleMessage(read(path)).toHex(), (hex("0100") + value).toHex());
    }

    void commands_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("violation");
        const auto ok = [](quint8 command) {
            return status(command, VirtualStatus::Ok);
        };
        QTest::newRow("read") << read(Output1Mute) << hex("010000") << false;
        QTest::newRow("read unknown path")
            << read(hex("7f")) << status(1, VirtualStatus::UnknownPath) << false;
        QTest::newRow("read of a container")
            << read(hex("8201")) << status(1, VirtualStatus::UnknownPath) << false;
        QTest::newRow("read with trailing bytes")
            << read(MasterVolume) + hex("00") << status(1, VirtualStatus::BadRequest) << true;
        QTest::newRow("read, path cut short")
            << hex("010306") << status(1, VirtualStatus::BadRequest) << true;
        QTest::newRow("write number") << write(MasterVolume, floatBytes(-3.5f)) << ok(2) << false;
        QTest::newRow("write lowest volume")
            << write(Output1Volume, floatBytes(-120.0f)) << ok(2) << false;
        QTest::newRow("write volume too loud") << write(Output1Volume, floatBytes(3.5f))
                                               << status(2, VirtualStatus::OutOfRange) << false;
        QTest::newRow("write volume NaN") << write(Output1Volume, floatBytes(std::nanf("")))
                                          << status(2, VirtualStatus::OutOfRange) << false;
        QTest::newRow("write delay 15 ms")
            << write(hex("820108"), floatBytes(15.0f)) << ok(2) << false;
        QTest::newRow("write delay negative") << write(hex("820108"), floatBytes(-0.5f))
                                              << status(2, VirtualStatus::OutOfRange) << false;
        QTest::newRow("write too short")
            << write(MasterVolume, hex("0000")) << status(2, VirtualStatus::WrongLength) << false;
        QTest::newRow("write too long")
            << write(Output1Mute, hex("0100")) << status(2, VirtualStatus::WrongLength) << false;
        QTest::newRow("write unknown path")
            << write(hex("7f"), hex("01")) << status(2, VirtualStatus::UnknownPath) << false;
        QTest::newRow("write firmware version") << write(FirmwareVersion, QByteArray(32, '\0'))
                                                << status(2, VirtualStatus::ReadOnly) << false;
        QTest::newRow("write level") << write(Output1Level, floatBytes(-3.0f))
                                     << status(2, VirtualStatus::ReadOnly) << false;
        QTest::newRow("write check 1") << write(Output1Mute, hex("01")) << ok(2) << false;
        QTest::newRow("write check 2")
            << write(Output1Mute, hex("02")) << status(2, VirtualStatus::OutOfRange) << false;
        QTest::newRow("write last sabre filter") << write(hex("1c1d"), hex("06")) << ok(2) << false;
        QTest::newRow("write sabre filter 7")
            << write(hex("1c1d"), hex("07")) << status(2, VirtualStatus::OutOfRange) << false;
        QTest::newRow("write label") << write(hex("820129"), label("Left sub")) << ok(2) << false;
        QTest::newRow("write label surrogate")
            << write(hex("820129"), label("A").replace(0, 4, hex("00d80000")))
            << status(2, VirtualStatus::OutOfRange) << false;
        QTest::newRow("write crossover type 10")
            << write(Output1HighPass, crossover(10, true, 120.0f)) << ok(2) << false;
        QTest::newRow("write crossover type 11")
            << write(Output1HighPass, crossover(11, true, 120.0f))
            << status(2, VirtualStatus::OutOfRange) << false;
        QTest::newRow("write crossover 85 bytes")
            << write(Output1HighPass, crossover(1, true, 120.0f).left(85))
            << status(2, VirtualStatus::WrongLength) << false;
        QTest::newRow("write band type 8")
            << write(Output1Band1, equaliser(8, 3.0f, 50.0f, 0.7f)) << ok(2) << false;
        QTest::newRow("write band type 9") << write(Output1Band1, equaliser(9, 3.0f, 50.0f, 0.7f))
                                           << status(2, VirtualStatus::OutOfRange) << false;
        QTest::newRow("write, path longer than message")
            << hex("020906") << status(2, VirtualStatus::BadRequest) << true;
        QTest::newRow("unknown command")
            << hex("07") << status(7, VirtualStatus::UnknownCommand) << true;
        QTest::newRow("reboot") << hex("05a6354f5d") << ok(5) << false;
        QTest::newRow("bootloader") << hex("06a6354f5d") << ok(6) << false;
        QTest::newRow("reboot, other confirmation")
            << hex("055d4f35a6") << status(5, VirtualStatus::BadConfirmation) << true;
        QTest::newRow("reboot without confirmation")
            << hex("05") << status(5, VirtualStatus::BadRequest) << true;
        QTest::newRow("plugin read cut short")
            << hex("030000") << status(3, VirtualStatus::BadRequest) << true;
    }
    void commands()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, response);
        QFETCH(bool, violation);
        VirtualProcessor processor(8);
        QCOMPARE(processor.handleMessage(request).toHex(), response.toHex());
        QCOMPARE(processor.protocolViolations().size(), violation ? 1 : 0);
        const QVector<VirtualRequest> log = processor.requestLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.at(0).message, request);
        QCOMPARE(log.at(0).status, static_cast<signed char>(response.at(1)));
    }

    void refusedWriteChangesNothing()
    {
        VirtualProcessor processor(8);
        const QByteArray before = processor.value(Output1Volume);
        processor.handleMessage(write(Output1Volume, floatBytes(40.0f)));
        processor.handleMessage(write(Output1Volume, hex("00")));
        QCOMPARE(processor.value(Output1Volume), before);
    }

    // Every writable parameter stores what is written and reads it back; the
    // request log names the path and the value bytes.
    void writeThenReadEveryParameter()
    {
        VirtualProcessor processor(12);
        processor.setLevelSimulation(false);
        for (const VirtualParameter &p : processor.parameters()) {
            if (p.readOnly)
                continue;
            QByteArray value = p.defaultValue;
            switch (p.kind) {
            case VirtualParameter::Kind::Check:
                value = hex("01");
                break;
            case VirtualParameter::Kind::Choice:
                value = QByteArray(1, static_cast<char>(p.itemCount - 1));
                break;
            case VirtualParameter::Kind::Number:
                value = floatBytes(p.minimum);
                break;
            case VirtualParameter::Kind::Label:
                value = label("Ch");
                break;
            case VirtualParameter::Kind::Crossover:
                value = crossover(4, false, 2000.0f);
                break;
            case VirtualParameter::Kind::Equaliser:
                value = equaliser(3, -6.0f, 1000.0f, 2.0f);
                break;
            default:
                break;
            }
            processor.clearRequestLog();
            QCOMPARE(processor.handleMessage(write(p.path, value)).toHex(), QByteArray("0200"));
            const VirtualRequest entry = processor.requestLog().value(0);
            QCOMPARE(entry.path, p.path);
            QCOMPARE(entry.data, value);
            // Writing the preset parameter switches presets; the others read back.
            QCOMPARE(processor.handleMessage(read(p.path)), hex("0100") + value);
        }
        QVERIFY(processor.protocolViolations().isEmpty());
    }

    void presetsHoldTheirOwnValues()
    {
        VirtualProcessor processor(8);
        QCOMPARE(processor.handleMessage(write(Output1Volume, floatBytes(-20.0f))), hex("0200"));
        QCOMPARE(processor.handleMessage(write(MasterVolume, floatBytes(-30.0f))), hex("0200"));
        QCOMPARE(processor.handleMessage(write(Preset, hex("02"))), hex("0200"));
        QCOMPARE(processor.activePreset(), 2);
        QCOMPARE(processor.handleMessage(read(Preset)), hex("010002"));
        // The third preset starts quieter; the master volume is not part of presets.
        QCOMPARE(processor.handleMessage(read(Output1Volume)), hex("0100") + floatBytes(-6.0f));
        QCOMPARE(processor.handleMessage(read(Input1Volume)), hex("0100") + floatBytes(-6.0f));
        QCOMPARE(processor.handleMessage(read(MasterVolume)), hex("0100") + floatBytes(-30.0f));
        QCOMPARE(processor.handleMessage(write(Output1Volume, floatBytes(-1.0f))), hex("0200"));
        QCOMPARE(processor.handleMessage(write(Preset, hex("00"))), hex("0200"));
        QCOMPARE(processor.handleMessage(read(Output1Volume)), hex("0100") + floatBytes(-20.0f));
        QCOMPARE(processor.presetValue(2, Output1Volume), floatBytes(-1.0f));
        QCOMPARE(processor.presetValue(2, MasterVolume), QByteArray());
        QCOMPARE(processor.handleMessage(write(Preset, hex("04"))),
                 status(2, VirtualStatus::OutOfRange));
        QCOMPARE(processor.activePreset(), 0);
    }

    void reportedTexts_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("sabre") << "SABRE";
        QTest::newRow("ak449x") << "AK449X";
        QTest::newRow("too long") << QString(40, 'x');
    }
    void reportedTexts()
    {
        QFETCH(QString, model);
        VirtualProcessor processor(8);
        processor.setDacModel(model);
        processor.setPluginVersion("0.9");
        const QByteArray answer = processor.handleMessage(read(DacModel));
        QCOMPARE(answer.size(), 2 + 32);
        QCOMPARE(answer.at(answer.size() - 1), '\0');
        QCOMPARE(QString::fromLatin1(answer.mid(2).constData()), model.left(31));
        QCOMPARE(processor.handleMessage(read(hex("22"))).mid(2, 4), QByteArray("0.9\0", 4));
    }

    void levelsMoveLikeASignal()
    {
        VirtualProcessor processor(8);
        QSet<QByteArray> seen;
        for (int i = 0; i < 5; ++i) {
            const QByteArray answer = processor.handleMessage(read(Output1Level));
            QCOMPARE(answer.size(), 6);
            const float db = VirtualWire::getFloat(answer, 2);
            QVERIFY2(db >= -150.0f && db <= 0.0f, qPrintable(QString::number(db)));
            seen.insert(answer);
            QTest::qSleep(60);
        }
        QVERIFY(seen.size() > 1);
        processor.handleMessage(write(Output1Mute, hex("01")));
        QCOMPARE(processor.handleMessage(read(Output1Level)), hex("0100") + floatBytes(-150.0f));
        processor.setLevelSimulation(false);
        QVERIFY(processor.setValue(Output1Level, floatBytes(-23.9f)));
        QCOMPARE(processor.handleMessage(read(Output1Level)), hex("0100") + floatBytes(-23.9f));
    }

    void injectedStatus()
    {
        VirtualProcessor processor(8);
        processor.injectStatus(Output1Mute, 42);
        QCOMPARE(processor.handleMessage(read(Output1Mute)), status(1, 42));
        QCOMPARE(processor.handleMessage(write(Output1Mute, hex("01"))), status(2, 42));
        QCOMPARE(processor.value(Output1Mute), hex("00"));
        QCOMPARE(processor.handleMessage(read(Output1Volume)).left(2), hex("0100"));
        processor.clearInjectedStatuses();
        QCOMPARE(processor.handleMessage(read(Output1Mute)), hex("010000"));
    }

    void directMemoryAccess()
    {
        VirtualProcessor processor(8);
        QVERIFY(processor.setValue(Output1Volume, floatBytes(-9.0f)));
        QCOMPARE(processor.value(Output1Volume), floatBytes(-9.0f));
        QVERIFY(!processor.setValue(Output1Volume, hex("00")));
        QVERIFY(!processor.setValue(hex("7f"), hex("00")));
        QCOMPARE(processor.value(hex("7f")), QByteArray());
        QVERIFY(processor.setPresetValue(3, Output1Volume, floatBytes(-1.0f)));
        QVERIFY(!processor.setPresetValue(3, MasterVolume, floatBytes(-1.0f)));
        QVERIFY(processor.hasParameter(hex("82080d0e")));
        QVERIFY(!processor.hasParameter(hex("82090d0e")));
    }

    // An image of 117 bytes goes as a full block and a block of one data byte
    // padded to a whole word; the padding is stored and read back.
    void pluginWriteAndReadBack()
    {
        VirtualProcessor processor(8);
        QByteArray image;
        for (int i = 0; i < 117; ++i)
            image.append(static_cast<char>(i + 1));
        processor.setExpectedPluginSize(image.size());
        QCOMPARE(processor.handleMessage(pluginBlock(0, image.left(116))), hex("0400"));
        QCOMPARE(processor.handleMessage(pluginBlock(116, image.mid(116) + hex("000000"))),
                 hex("0400"));
        QCOMPARE(processor.pluginMemory(), image + hex("000000"));
        QCOMPARE(processor.handleMessage(pluginRead(0)), hex("0300") + image.left(116));
        QCOMPARE(processor.handleMessage(pluginRead(116)),
                 hex("0300") + image.mid(116) + hex("000000"));
        QCOMPARE(processor.handleMessage(pluginRead(120)), hex("0300"));
        QCOMPARE(processor.handleMessage(pluginRead(124)), status(3, VirtualStatus::BadOffset));
        QCOMPARE(processor.handleMessage(pluginRead(-4)), status(3, VirtualStatus::BadOffset));
        QVERIFY(processor.protocolViolations().isEmpty());
        const QVector<VirtualRequest> log = processor.requestLog();
        QCOMPARE(log.at(1).offset, 116);
        QCOMPARE(log.at(1).data.size(), 4);
    }

    void pluginBlockRefusals_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<signed char>("code");
        QTest::addColumn<bool>("violation");
        QTest::newRow("three data bytes unpadded")
            << pluginBlock(0, hex("010203")) << VirtualStatus::BadPadding << true;
        QTest::newRow("padding not zero")
            << pluginBlock(0, hex("01020304")) << VirtualStatus::BadPadding << true;
        QTest::newRow("block above 116 bytes")
            << pluginBlock(0, QByteArray(120, '\1')) << VirtualStatus::BadRequest << true;
        QTest::newRow("no data") << pluginBlock(0, QByteArray()) << VirtualStatus::BadRequest
                                 << true;
        QTest::newRow("gap after the image")
            << pluginBlock(232, QByteArray(116, '\1')) << VirtualStatus::BadOffset << false;
        QTest::newRow("negative offset")
            << pluginBlock(-116, QByteArray(116, '\1')) << VirtualStatus::BadOffset << false;
    }
    void pluginBlockRefusals()
    {
        QFETCH(QByteArray, request);
        QFETCH(signed char, code);
        QFETCH(bool, violation);
        VirtualProcessor processor(8);
        // Expected image: two data bytes, so a 4-byte last block has two bytes of padding.
        processor.setExpectedPluginSize(2);
        QCOMPARE(processor.handleMessage(request), status(4, code));
        QCOMPARE(processor.protocolViolations().size(), violation ? 1 : 0);
        QCOMPARE(processor.pluginMemory(), QByteArray());
    }

    void firstBlockAnsweredBusyWhileErasing()
    {
        VirtualProcessor processor(8);
        processor.setEraseBusyAnswers(2);
        const QByteArray block = QByteArray(116, '\7');
        for (int transfer = 0; transfer < 2; ++transfer) {
            QCOMPARE(processor.handleMessage(pluginBlock(0, block)),
                     status(4, VirtualStatus::BusyErasing));
            QCOMPARE(processor.handleMessage(pluginBlock(0, block)),
                     status(4, VirtualStatus::BusyErasing));
            QCOMPARE(processor.handleMessage(pluginBlock(0, block)), hex("0400"));
            QCOMPARE(processor.handleMessage(pluginBlock(116, block)), hex("0400"));
        }
        QCOMPARE(processor.pluginMemory(), block + block);
    }

    void newTransferReplacesThePlugin()
    {
        VirtualProcessor processor(8);
        processor.setPluginMemory(QByteArray(400, '\5'));
        QCOMPARE(processor.handleMessage(pluginBlock(0, hex("0a0b0c0d"))), hex("0400"));
        QCOMPARE(processor.pluginMemory(), hex("0a0b0c0d"));
    }
};

QTEST_APPLESS_MAIN(TestVirtualProcessor)
#include "tst_virtualprocessor.moc"
