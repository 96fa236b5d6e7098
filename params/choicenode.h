#pragma once

#include "params/jsonread.h"
#include "params/node.h"

#include <QStringList>

// A choice from a fixed list: the item index as one byte on the wire, the item
// text in presets.
class ChoiceNode : public Node
{
public:
    ChoiceNode(const BuildContext &context, const QString &name, NodeAddress address,
               const QStringList &items, int initialIndex);
    Kind kind() const override { return Kind::Choice; }

    QByteArray valueBytes() const override;
    bool setFromBytes(const QByteArray &bytes) override;
    void writeJson(QJsonObject &parentObject) const override;
    // Takes the value under its name when checkJson uses it.
    void readJson(const QJsonObject &parentObject) override;
    // What readJson would make of `json`, changing nothing.
    JsonRead checkJson(const QJsonValue &json) const;
    QString displayText() const override { return currentText(); }

    // -1 when no item is chosen.
    int currentIndex() const { return m_index; }
    QString currentText() const { return m_items.value(m_index); }
    QStringList items() const { return m_items; }
    // Sets the value without writing it; an index outside the items chooses none.
    void setCurrentIndexSilently(int index);
    // A user edit: acted on when it changes the choice. `source` is the view
    // the edit came from.
    void setCurrentIndex(int index, const QObject *source = nullptr);

private:
    int bounded(int index) const;

    QStringList m_items;
    int m_index = -1;
};
