#pragma once

#include "params/node.h"

#include <QPointer>

class QLabel;

// A version text reported by the device (firmware, plugin, DAC model).
class VersionNode : public Node
{
public:
    VersionNode(const BuildContext &context, const QString &name, NodeAddress address);

    // 32 zero bytes: the request only needs the length.
    QByteArray valueBytes() const override;
    bool setFromBytes(const QByteArray &bytes) override;
    // Only ever read from the device: never part of a preset.
    void writeJson(QJsonObject &) const override { }
    void readJson(const QJsonObject &) override { }

    QString text() const;
    // Sets the label that shows the same text (replacing any previous one).
    // The label stays owned by its window; the node only follows it.
    void bindWidgets(QLabel *mirror);

    QLabel *editor() const { return m_editor; }

private:
    QLabel *m_editor = nullptr;
    QPointer<QLabel> m_mirror;
};
