#pragma once

#include "params/node.h"

#include <QPointer>
#include <QStringList>

class CustomComboBox;

// A choice from a fixed list: the item index as one byte on the wire, the item
// text in presets.
class ComboBoxNode : public Node
{
public:
    ComboBoxNode(const BuildContext &context, const QString &name, NodeAddress address,
                 const QStringList &items, int initialIndex);

    QByteArray valueBytes() const override;
    bool setFromBytes(const QByteArray &bytes) override;
    void writeJson(QJsonObject &parentObject) const override;
    void readJson(const QJsonObject &parentObject) override;

    int currentIndex() const;
    QString currentText() const;
    QStringList items() const { return m_items; }
    // Sets editor and mirrors without any change signal.
    void setCurrentIndexSilently(int index);

    // Fills the mirror with the items and ties it to the editor; the first call
    // binds the first mirror, the next one the second.
    void bindWidgets(CustomComboBox *mirror);

    CustomComboBox *editor() const { return m_editor; }

private:
    CustomComboBox *m_editor = nullptr;
    QPointer<CustomComboBox> m_firstMirror;
    QPointer<CustomComboBox> m_secondMirror;
    QStringList m_items;
};
