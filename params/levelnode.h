#pragma once

#include "params/node.h"

// A signal level in dB, only ever read from the device.
class LevelNode : public Node
{
public:
    static constexpr int FloorDb = -150;
    Kind kind() const override { return Kind::Level; }

    explicit LevelNode(const BuildContext &context);

    // Four zero bytes: the request only needs the length.
    QByteArray valueBytes() const override;
    // NaN leaves the level as it is (still a success). Levels below -150 dB,
    // minus infinity included, read -150. A level too large for any meter
    // (plus infinity or beyond the integer range) is refused.
    bool setFromBytes(const QByteArray &bytes) override;
    // Only ever read from the device: never part of a preset.
    void writeJson(QJsonObject &) const override { }
    void readJson(const QJsonObject &) override { }
    // "<level> dB".
    QString displayText() const override;

    // The level last taken, in whole dB as shown (-150 until one was read);
    // a meter shows at most 0.
    int level() const { return m_level; }

private:
    int m_level = FloorDb;
};
