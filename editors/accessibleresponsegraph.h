#pragma once

#include <QAccessibleWidget>
#include <QVector>

class FrequencyResponseGraph;

// The response graph for a screen reader: a chart whose description sums up
// its curves in words, since the picture says nothing to it. Its handles
// follow its child widgets as children of their own.
class AccessibleResponseGraph : public QAccessibleWidget
{
public:
    explicit AccessibleResponseGraph(FrequencyResponseGraph *graph);
    ~AccessibleResponseGraph() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    FrequencyResponseGraph *graph() const;
    QAccessibleInterface *handleInterface(int index) const;

    // Registered with QAccessible, which owns them; their ids, made on first use.
    mutable QVector<QAccessible::Id> m_handleIds;
};
