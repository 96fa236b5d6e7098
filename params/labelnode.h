#pragma once

#include "params/node.h"

class CustomLineEdit;

// An output's name, kept in the device as 16 UCS-4 code points. Not part of presets.
class LabelNode : public Node
{
public:
    explicit LabelNode(const BuildContext &context);

    QByteArray valueBytes() const override;
    bool setFromBytes(const QByteArray &bytes) override;
    // Never in presets.
    void writeJson(QJsonObject &) const override { }
    void readJson(const QJsonObject &) override { }

    QString text() const;
    // Sets the text silently (channel titles still follow) and enqueues a write.
    void setLabel(const QString &text);

    CustomLineEdit *editor() const { return m_editor; }

private:
    CustomLineEdit *m_editor = nullptr;
};
