#include "emulator/parametermap.h"

#include "emulator/virtualstatus.h"
#include "emulator/virtualwire.h"

#include <cmath>

namespace VirtualParameterMap {

namespace {

constexpr int IdAnalogInput = 1;
constexpr int IdAnalogOutput = 2;
constexpr int IdDigitalInput = 3;
constexpr int IdMasterVolume = 6;
constexpr int IdVolume = 7;
constexpr int IdDelay = 8;
constexpr int IdMute = 9;
constexpr int IdInvert = 10;
constexpr int IdPeq = 11;
constexpr int IdPeqBand = 12;
constexpr int IdXover = 13;
constexpr int IdLowPass = 14;
constexpr int IdHighPass = 15;
constexpr int IdSources = 16;
constexpr int IdPreset = 17;
constexpr int IdLevel = 18;
constexpr int IdVolumeSource = 19;
constexpr int IdPresetSource = 20;
constexpr int IdSpdifCable = 21;
constexpr int IdAutoInput = 22;
constexpr int IdDacAk449x = 23;
constexpr int IdAkFilterFirst = 24;
constexpr int IdDacSabre = 28;
constexpr int IdSabreFilter = 29;
constexpr int IdSecondHarmonic = 30;
constexpr int IdThirdHarmonic = 31;
constexpr int IdAddFilter = 32;
constexpr int IdFirmwareVersion = 33;
constexpr int IdPluginVersion = 34;
constexpr int IdDacModel = 35;
constexpr int IdSubwooferChannel = 36;
constexpr int IdSubwooferVolume = 37;
constexpr int IdSubwooferMode = 38;
constexpr int IdRcScreen = 39;
constexpr int IdInputSource = 40;
constexpr int IdLabel = 41;

constexpr int EqualiserBands = 5;
constexpr int CrossoverSections = 4;
constexpr qint32 FixedOne = 1 << 24;

QByteArray id(int value)
{
    return QByteArray(1, static_cast<char>(value));
}

QByteArray indexed(int value, int index)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(value | 0x80));
    bytes.append(static_cast<char>(index));
    return bytes;
}

void putIdentitySection(QByteArray &record)
{
    for (qint32 word : {0, 0, FixedOne, 0, 0})
        VirtualWire::putInt32(record, word);
}

QByteArray crossoverDefault(bool highpass)
{
    QByteArray record;
    record.append('\0'); // type "None"
    record.append(static_cast<char>(highpass ? 1 : 0));
    VirtualWire::putFloat(record, 10.0f);
    for (int i = 0; i < CrossoverSections; ++i)
        putIdentitySection(record);
    return record;
}

QByteArray equaliserDefault()
{
    QByteArray record;
    record.append('\0');
    VirtualWire::putFloat(record, 0.0f); // gain
    VirtualWire::putFloat(record, 10.0f); // frequency
    VirtualWire::putFloat(record, 0.5f); // q
    putIdentitySection(record);
    return record;
}

// Appends parameters under a growing path and name prefix.
class Builder
{
public:
    QVector<VirtualParameter> parameters;

    void enter(const QByteArray &address, const QString &name)
    {
        m_paths.append(m_paths.isEmpty() ? address : m_paths.last() + address);
        m_names.append(m_names.isEmpty() ? name : m_names.last() + '/' + name);
    }
    void leave()
    {
        m_paths.removeLast();
        m_names.removeLast();
    }

    VirtualParameter &add(const QByteArray &address, const QString &name,
                          VirtualParameter::Kind kind, int length, const QByteArray &defaultValue)
    {
        VirtualParameter p;
        p.path = m_paths.isEmpty() ? address : m_paths.last() + address;
        p.name = m_names.isEmpty() ? name : m_names.last() + '/' + name;
        p.kind = kind;
        p.length = length;
        p.defaultValue = defaultValue;
        parameters.append(p);
        return parameters.last();
    }
    VirtualParameter &check(const QByteArray &address, const QString &name)
    {
        return add(address, name, VirtualParameter::Kind::Check, 1, QByteArray(1, '\0'));
    }
    VirtualParameter &choice(const QByteArray &address, const QString &name, int items, int initial)
    {
        VirtualParameter &p = add(address, name, VirtualParameter::Kind::Choice, 1,
                                  QByteArray(1, static_cast<char>(initial)));
        p.itemCount = items;
        return p;
    }
    VirtualParameter &number(const QByteArray &address, const QString &name, float minimum,
                             float maximum)
    {
        VirtualParameter &p =
            add(address, name, VirtualParameter::Kind::Number, 4, floatBytes(0.0f));
        p.minimum = minimum;
        p.maximum = maximum;
        return p;
    }
    void level()
    {
        VirtualParameter &p =
            add(id(IdLevel), "Level", VirtualParameter::Kind::Level, 4, floatBytes(-150.0f));
        p.readOnly = true;
    }
    void version(int address, const QString &name)
    {
        VirtualParameter &p = add(id(address), name, VirtualParameter::Kind::Version, VersionSize,
                                  QByteArray(VersionSize, '\0'));
        p.readOnly = true;
    }
    void equaliser()
    {
        enter(id(IdPeq), "PEQ");
        for (int band = 1; band <= EqualiserBands; ++band)
            add(indexed(IdPeqBand, band), QString("EQ%1").arg(band),
                VirtualParameter::Kind::Equaliser, EqualiserRecordSize, equaliserDefault());
        leave();
    }

private:
    QVector<QByteArray> m_paths;
    QStringList m_names;
};

void addTopLevel(Builder &b)
{
    const auto global = [](VirtualParameter &p) {
        p.savable = false;
    };
    global(b.choice(id(IdPreset), "Preset", 4, 0));
    global(b.choice(id(IdPresetSource), "Preset Source", 2, 0));
    global(b.number(id(IdMasterVolume), "Master Volume", -120.0f, 3.0f));
    global(b.choice(id(IdVolumeSource), "Volume Source", 3, 0));
    global(b.number(id(IdSubwooferVolume), "Subwoofer Volume", -16.0f, 16.0f));
    global(b.choice(id(IdSubwooferMode), "Subwoofer Mode", 2, 0));
    global(b.choice(id(IdSpdifCable), "SPDIF Cable", 2, 0));
    global(b.choice(id(IdInputSource), "Input Source", 4, 0));
    global(b.check(id(IdAutoInput), "Auto Input"));
    global(b.choice(id(IdRcScreen), "RC Screen", 2, 0));
    b.version(IdFirmwareVersion, "Firmware Version");
    b.version(IdPluginVersion, "Plugin Version");
    b.version(IdDacModel, "DAC Model");
}

void addDacs(Builder &b)
{
    b.enter(id(IdDacAk449x), "DAC AK449X");
    for (int pair = 0; pair < 4; ++pair)
        b.choice(id(IdAkFilterFirst + pair),
                 QString("Ch %1-%2 Filter").arg(2 * pair + 1).arg(2 * pair + 2), 4, 2);
    b.leave();
    b.enter(id(IdDacSabre), "DAC SABRE");
    b.choice(id(IdSabreFilter), "Filter", 7, 0);
    b.number(id(IdSecondHarmonic), "2nd Harmonic", -100.0f, 100.0f);
    b.number(id(IdThirdHarmonic), "3rd Harmonic", -100.0f, 100.0f);
    b.number(id(IdAddFilter), "ADD Filter", 0.0f, 4.0f);
    b.leave();
}

void addInput(Builder &b, int address, const QString &kind, int number)
{
    b.enter(indexed(address, number), QString("%1 Input %2").arg(kind).arg(number));
    b.level();
    b.number(id(IdVolume), "Volume", -120.0f, 3.0f);
    b.check(id(IdMute), "Mute");
    b.equaliser();
    b.leave();
}

void addOutput(Builder &b, int number)
{
    b.enter(indexed(IdAnalogOutput, number), QString("Analog Output %1").arg(number));
    b.add(id(IdLabel), "Label", VirtualParameter::Kind::Label, LabelSize,
          QByteArray(LabelSize, '\0'))
        .savable = false;
    b.level();
    b.number(id(IdVolume), "Volume", -120.0f, 3.0f);
    b.check(id(IdMute), "Mute");
    b.check(id(IdInvert), "Invert");
    b.check(id(IdSubwooferChannel), "Subwoofer Channel").savable = false;
    b.enter(id(IdXover), "Xover");
    b.add(id(IdHighPass), "HP", VirtualParameter::Kind::Crossover, CrossoverRecordSize,
          crossoverDefault(true));
    b.add(id(IdLowPass), "LP", VirtualParameter::Kind::Crossover, CrossoverRecordSize,
          crossoverDefault(false));
    b.leave();
    b.equaliser();
    b.number(id(IdDelay), "Delay", 0.0f, 15.0f);
    b.enter(id(IdSources), "Sources");
    for (int n = 1; n <= DigitalInputs; ++n)
        b.check(indexed(IdDigitalInput, n), QString("Digital Input %1").arg(n));
    for (int n = 1; n <= AnalogInputs; ++n)
        b.check(indexed(IdAnalogInput, n), QString("Analog Input %1").arg(n));
    b.leave();
    b.leave();
}

bool finite(const QByteArray &bytes, std::initializer_list<int> offsets)
{
    for (int offset : offsets) {
        if (!std::isfinite(VirtualWire::getFloat(bytes, offset)))
            return false;
    }
    return true;
}

bool validLabel(const QByteArray &bytes)
{
    for (int i = 0; i < LabelSize; i += 4) {
        const quint32 code = static_cast<quint32>(VirtualWire::getInt32(bytes, i));
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}

constexpr int CrossoverTypeMax = 10;
constexpr int EqualiserTypeMax = 8;
// binary32 rounding of limits such as -120.0 or 0.1 steps must not refuse values.
constexpr float RangeTolerance = 1e-3f;

} // namespace

QVector<VirtualParameter> build(int outputCount)
{
    Builder b;
    addTopLevel(b);
    addDacs(b);
    for (int n = 1; n <= DigitalInputs; ++n)
        addInput(b, IdDigitalInput, "Digital", n);
    for (int n = 1; n <= AnalogInputs; ++n)
        addInput(b, IdAnalogInput, "Analog", n);
    for (int n = 1; n <= outputCount; ++n)
        addOutput(b, n);
    return b.parameters;
}

signed char validate(const VirtualParameter &parameter, const QByteArray &bytes)
{
    if (bytes.size() != parameter.length)
        return VirtualStatus::WrongLength;
    const quint8 first = static_cast<quint8>(bytes.at(0));
    bool ok = true;
    switch (parameter.kind) {
    case VirtualParameter::Kind::Check:
        ok = first <= 1;
        break;
    case VirtualParameter::Kind::Choice:
        ok = first < parameter.itemCount;
        break;
    case VirtualParameter::Kind::Number: {
        const float v = VirtualWire::getFloat(bytes, 0);
        ok = std::isfinite(v) && v >= parameter.minimum - RangeTolerance
            && v <= parameter.maximum + RangeTolerance;
        break;
    }
    case VirtualParameter::Kind::Label:
        ok = validLabel(bytes);
        break;
    case VirtualParameter::Kind::Crossover:
        ok = first <= CrossoverTypeMax && finite(bytes, {2});
        break;
    case VirtualParameter::Kind::Equaliser:
        ok = first <= EqualiserTypeMax && finite(bytes, {1, 5, 9});
        break;
    case VirtualParameter::Kind::Level:
    case VirtualParameter::Kind::Version:
        break;
    }
    return ok ? VirtualStatus::Ok : VirtualStatus::OutOfRange;
}

QByteArray versionBytes(const QString &text)
{
    QByteArray bytes = text.toLatin1().left(VersionSize - 1);
    bytes.append(QByteArray(VersionSize - bytes.size(), '\0'));
    return bytes;
}

QByteArray floatBytes(float value)
{
    QByteArray bytes;
    VirtualWire::putFloat(bytes, value);
    return bytes;
}

} // namespace VirtualParameterMap
