#pragma once

#include <QAccessibleInterface>
#include <QPointer>

class FrequencyResponseGraph;

// One handle of a response graph for a screen reader: a slider named after
// what it moves ("EQ2 handle"), whose value is the band in words.
class AccessibleGraphHandle : public QAccessibleInterface
{
public:
    AccessibleGraphHandle(FrequencyResponseGraph *graph, int index);

    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

private:
    QPointer<FrequencyResponseGraph> m_graph;
    int m_index;
};
