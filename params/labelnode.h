#pragma once

#include "params/node.h"

// An output's name, kept in the device as 16 UCS-4 code points. Not part of presets.
class LabelNode : public Node
{
public:
    explicit LabelNode(const BuildContext &context);
    Kind kind() const override { return Kind::Label; }

    QByteArray valueBytes() const override;
    bool setFromBytes(const QByteArray &bytes) override;
    // Never in presets.
    void writeJson(QJsonObject &) const override { }
    void readJson(const QJsonObject &) override { }
    QString displayText() const override { return m_text; }

    QString text() const { return m_text; }
    // A user edit: the text (cut to 16 UTF-16 units) is shown on the channel
    // titles and queued for writing.
    void setLabel(const QString &text, const QObject *source = nullptr);
    // The zero-based output number.
    int channelIndex() const;

protected:
    void edited() override;

private:
    void announce();

    QString m_text;
};
