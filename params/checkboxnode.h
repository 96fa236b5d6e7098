#pragma once

#include "params/node.h"

#include <QPointer>

class CustomCheckBox;
class CustomPushButton;

// A switch: one byte on the wire, a JSON bool in presets.
class CheckBoxNode : public Node
{
public:
    CheckBoxNode(const BuildContext &context, const QString &name, NodeAddress address);

    QByteArray valueBytes() const override;
    bool setFromBytes(const QByteArray &bytes) override;
    void writeJson(QJsonObject &parentObject) const override;
    void readJson(const QJsonObject &parentObject) override;

    bool isChecked() const;
    // Sets editor and mirrors without any change signal.
    void setCheckedSilently(bool checked);

    // A user toggle of a mirror drives the tree editor, which then enqueues
    // the node once; the editor keeps the mirrors in step silently.
    void bindWidgets(CustomCheckBox *mirror);
    void bindWidgets(CustomPushButton *mirror);

    CustomCheckBox *editor() const { return m_editor; }

private:
    CustomCheckBox *m_editor = nullptr;
    QPointer<CustomCheckBox> m_mirrorCheckBox;
    QPointer<CustomPushButton> m_mirrorButton;
};
