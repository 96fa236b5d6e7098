#pragma once

#include <QWidget>

class ChannelControl;
class ParamTree;
class QBoxLayout;

// A page of input strips of one kind (digital or analog), filled when first
// shown.
class InputsPage : public QWidget
{
    Q_OBJECT

public:
    // `kind` is InputNode::Digital or InputNode::Analog.
    InputsPage(ParamTree *tree, int kind, QWidget *parent = nullptr);

    // Makes the strips; once.
    void fill();

signals:
    void stripMade(ChannelControl *strip);

private:
    ParamTree *m_tree;
    const int m_kind;
    QBoxLayout *m_row = nullptr;
    bool m_filled = false;
};
