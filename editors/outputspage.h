#pragma once

#include <QKeySequence>
#include <QList>
#include <QWidget>

class ChannelControl;
class ParamTree;
class QBoxLayout;

// A page of output strips: outputs 1-8 on the first, the rest on the second.
// The first page is filled when made; the second when first shown.
class OutputsPage : public QWidget
{
    Q_OBJECT

public:
    // The strips of outputs `first` .. `first + count - 1`. A page that does
    // not start at output 1 carries a 2 in its widgets' names.
    OutputsPage(ParamTree *tree, int first, int count, QWidget *parent = nullptr);

    // Makes the strips; once.
    void fill();
    const QList<ChannelControl *> &strips() const { return m_strips; }

    // The digit keys of outputs 1-8; Shift with the same digits for 9-16.
    static QKeySequence muteKey(int output);

signals:
    // Each strip as it is made, in the order of the outputs.
    void stripMade(ChannelControl *strip);

private:
    void addStrip(int index);

    ParamTree *m_tree;
    const int m_first;
    const int m_count;
    QWidget *m_contents = nullptr;
    QBoxLayout *m_row = nullptr;
    QList<ChannelControl *> m_strips;
};
