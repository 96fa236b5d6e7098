#pragma once

#include "emulator/parametermap.h"

#include <QElapsedTimer>
#include <QHash>

#include <array>

// The processor's memory: parameter values (four presets of the savable ones,
// one set of the rest), versions, DAC model, plugin memory and the simulated
// levels. Not thread-safe on its own: VirtualProcessor serialises access.
class VirtualMemory
{
public:
    static constexpr int PresetCount = 4;

    explicit VirtualMemory(int outputCount);

    const QVector<VirtualParameter> &parameters() const { return m_parameters; }
    int indexOf(const QByteArray &path) const { return m_index.value(path, -1); }

    // The value as the device would answer a read (levels simulated when on).
    QByteArray read(int index) const;
    // Stores bytes of the right length without range checks; writing the
    // preset parameter selects that preset.
    bool store(int index, const QByteArray &bytes);

    int activePreset() const { return m_activePreset; }
    void selectPreset(int preset);
    QByteArray presetValue(int preset, int index) const;
    bool storePresetValue(int preset, int index, const QByteArray &bytes);

    void setText(int id, const QString &text);

    void setLevelSimulation(bool on) { m_simulateLevels = on; }
    bool levelSimulation() const { return m_simulateLevels; }

    QByteArray plugin;

private:
    QByteArray simulatedLevel(int index) const;
    float storedFloat(const QByteArray &path) const;

    QVector<VirtualParameter> m_parameters;
    QHash<QByteArray, int> m_index;
    QVector<QByteArray> m_global;
    std::array<QVector<QByteArray>, PresetCount> m_presets;
    int m_activePreset = 0;
    int m_presetIndex = -1;
    bool m_simulateLevels = true;
    QElapsedTimer m_clock;
};
