#pragma once

#include "params/jsonread.h"
#include "params/node.h"

// A switch: one byte on the wire, a JSON bool in presets.
class SwitchNode : public Node
{
public:
    SwitchNode(const BuildContext &context, const QString &name, NodeAddress address);
    Kind kind() const override { return Kind::Switch; }

    QByteArray valueBytes() const override;
    bool setFromBytes(const QByteArray &bytes) override;
    void writeJson(QJsonObject &parentObject) const override;
    // Takes the value under its name when checkJson uses it.
    void readJson(const QJsonObject &parentObject) override;
    // What readJson would make of `json`, changing nothing.
    JsonRead checkJson(const QJsonValue &json) const;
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
