#pragma once

#include <QList>
#include <QWidget>

class ParamTree;
class QGridLayout;
class QLabel;
class QScrollArea;

// The routing matrix: a switch per output and input, outputs down and inputs
// across, under headings that stay in view. Filled when first shown.
class RoutingPage : public QWidget
{
    Q_OBJECT

public:
    RoutingPage(ParamTree *tree, int channelCount, QWidget *parent = nullptr);

    // Makes the matrix; once.
    void fill();
    // The outputs' row headings; empty until filled.
    const QList<QLabel *> &rowLabels() const { return m_rowLabels; }
    // Shows output `index`'s new label (or its "Output n") in its row.
    void showChannelLabel(int index, const QString &text);

private:
    // Names the switches of one output after it and their input: the grid's
    // headings say nothing to a screen reader.
    void nameSwitches(int index);

    ParamTree *m_tree;
    const int m_channelCount;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_contents = nullptr;
    QGridLayout *m_table = nullptr;
    QList<QLabel *> m_rowLabels;
};
