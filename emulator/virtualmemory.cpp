#include "emulator/virtualmemory.h"

#include "emulator/virtualwire.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char PresetId = 17;
constexpr char VolumeId = 7;
constexpr char MuteId = 9;
constexpr float SilenceDb = -150.0f;
// Preset n starts n × this many dB quieter, so a preset switch shows at once.
constexpr float PresetVolumeStepDb = -3.0f;

bool isVolume(const VirtualParameter &p)
{
    return p.kind == VirtualParameter::Kind::Number && p.path.endsWith(VolumeId)
        && p.path.size() > 1;
}

} // namespace

VirtualMemory::VirtualMemory(int outputCount)
    : m_parameters(VirtualParameterMap::build(outputCount))
{
    m_clock.start();
    for (int i = 0; i < m_parameters.size(); ++i) {
        const VirtualParameter &p = m_parameters.at(i);
        m_index.insert(p.path, i);
        m_global.append(p.defaultValue);
        for (int preset = 0; preset < PresetCount; ++preset) {
            const QByteArray value = isVolume(p)
                ? VirtualParameterMap::floatBytes(PresetVolumeStepDb * preset)
                : p.defaultValue;
            m_presets[preset].append(value);
        }
    }
    m_presetIndex = indexOf(QByteArray(1, PresetId));
}

QByteArray VirtualMemory::read(int index) const
{
    const VirtualParameter &p = m_parameters.at(index);
    if (p.kind == VirtualParameter::Kind::Level && m_simulateLevels)
        return simulatedLevel(index);
    if (index == m_presetIndex)
        return QByteArray(1, static_cast<char>(m_activePreset));
    return p.inPreset() ? m_presets[m_activePreset].at(index) : m_global.at(index);
}

bool VirtualMemory::store(int index, const QByteArray &bytes)
{
    const VirtualParameter &p = m_parameters.at(index);
    if (bytes.size() != p.length)
        return false;
    if (index == m_presetIndex) {
        selectPreset(static_cast<quint8>(bytes.at(0)));
        return true;
    }
    if (p.inPreset())
        m_presets[m_activePreset][index] = bytes;
    else
        m_global[index] = bytes;
    return true;
}

void VirtualMemory::selectPreset(int preset)
{
    m_activePreset = std::clamp(preset, 0, PresetCount - 1);
}

QByteArray VirtualMemory::presetValue(int preset, int index) const
{
    if (preset < 0 || preset >= PresetCount || !m_parameters.at(index).inPreset())
        return {};
    return m_presets[preset].at(index);
}

bool VirtualMemory::storePresetValue(int preset, int index, const QByteArray &bytes)
{
    const VirtualParameter &p = m_parameters.at(index);
    if (preset < 0 || preset >= PresetCount || !p.inPreset() || bytes.size() != p.length)
        return false;
    m_presets[preset][index] = bytes;
    return true;
}

void VirtualMemory::setText(int id, const QString &text)
{
    const int index = indexOf(QByteArray(1, static_cast<char>(id)));
    if (index >= 0)
        m_global[index] = VirtualParameterMap::versionBytes(text);
}

float VirtualMemory::storedFloat(const QByteArray &path) const
{
    const int index = indexOf(path);
    if (index < 0)
        return 0.0f;
    return VirtualWire::getFloat(read(index), 0);
}

// A programme-like level: a slow swell and a faster flutter per channel, moved
// by the channel's volume and silenced by its mute.
QByteArray VirtualMemory::simulatedLevel(int index) const
{
    const QByteArray channel = m_parameters.at(index).path.chopped(1);
    const int muteIndex = indexOf(channel + MuteId);
    if (muteIndex >= 0 && read(muteIndex).at(0) != 0)
        return VirtualParameterMap::floatBytes(SilenceDb);
    const double t = m_clock.elapsed() / 1000.0;
    const int seed =
        (static_cast<quint8>(channel.at(0)) * 31 + static_cast<quint8>(channel.at(1))) % 17;
    const double swell = 8.0 * std::sin(2.0 * M_PI * t / (2.0 + 0.3 * seed));
    const double flutter = 4.0 * std::sin(2.0 * M_PI * t * (3.0 + 0.7 * seed) + seed);
    const double base = -14.0 - 1.5 * seed;
    double level = base + swell + flutter + storedFloat(channel + VolumeId);
    level = std::clamp(level, static_cast<double>(SilenceDb), 0.0);
    return VirtualParameterMap::floatBytes(static_cast<float>(level));
}
