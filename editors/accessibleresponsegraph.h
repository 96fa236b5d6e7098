#pragma once

#include <QAccessibleWidget>

class FrequencyResponseGraph;

// The response graph for a screen reader: a chart whose description sums up
// its curves in words, since the picture says nothing to it.
class AccessibleResponseGraph : public QAccessibleWidget
{
public:
    explicit AccessibleResponseGraph(FrequencyResponseGraph *graph);

    QString text(QAccessible::Text t) const override;
};
