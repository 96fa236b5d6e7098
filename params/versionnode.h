#pragma once

#include "params/node.h"

// A version text reported by the device (firmware, plugin, DAC model).
class VersionNode : public Node
{
public:
    VersionNode(const BuildContext &context, const QString &name, NodeAddress address);
    Kind kind() const override { return Kind::Version; }

    // 32 zero bytes: the request only needs the length.
    QByteArray valueBytes() const override;
    bool setFromBytes(const QByteArray &bytes) override;
    // Only ever read from the device: never part of a preset.
    void writeJson(QJsonObject &) const override { }
    void readJson(const QJsonObject &) override { }
    QString displayText() const override { return m_text; }

    // Empty until the device reports.
    QString text() const { return m_text; }

private:
    QString m_text;
};
