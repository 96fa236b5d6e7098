#pragma once

#include "params/node.h"

// A switch: one byte on the wire, a JSON bool in presets.
class CheckBoxNode : public Node
{
public:
    CheckBoxNode(const BuildContext &context, const QString &name, NodeAddress address);

    QByteArray valueBytes() const override;
    bool setFromBytes(const QByteArray &bytes) override;
    void writeJson(QJsonObject &parentObject) const override;
    void readJson(const QJsonObject &parentObject) override;
    QString displayText() const override;

    bool isChecked() const { return m_checked; }
    // Sets the value without writing it.
    void setCheckedSilently(bool checked);
    // A user edit: queued for writing when it changes the value. `source` is
    // the view the edit came from.
    void setChecked(bool checked, const QObject *source = nullptr);

private:
    bool m_checked = false;
};
