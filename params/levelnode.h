#pragma once

#include "params/node.h"

#include <QPointer>

class QProgressBar;
class VolumeSlider;

// A signal level in dB, only ever read from the device.
class LevelNode : public Node
{
public:
    explicit LevelNode(const BuildContext &context);

    // Four zero bytes: the request only needs the length.
    QByteArray valueBytes() const override;
    // NaN leaves the display as it is (still a success). Levels below -150 dB,
    // minus infinity included, show -150. A level too large for any meter
    // (plus infinity or beyond the integer range) is refused.
    bool setFromBytes(const QByteArray &bytes) override;
    // Only ever read from the device: never part of a preset.
    void writeJson(QJsonObject &) const override { }
    void readJson(const QJsonObject &) override { }

    // The level last taken, in whole dB as shown (-150 until one was read).
    int level() const { return m_level; }

    // Sets the meter that follows the level (a channel strip's fader).
    void bindWidgets(VolumeSlider *meter);

    QProgressBar *editor() const { return m_editor; }

private:
    QProgressBar *m_editor = nullptr;
    QPointer<VolumeSlider> m_meter;
    int m_level;
};
