#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class ParamTree;
class QLabel;

namespace Ui {
class RemotePage;
}

// The remote control and subwoofer settings, with a switch per output that
// feeds the subwoofer. Filled when first shown.
class RemotePage : public QWidget
{
    Q_OBJECT

public:
    RemotePage(ParamTree *tree, int channelCount, QWidget *parent = nullptr);
    ~RemotePage() override;

    // Makes the form and binds it; once.
    void fill();
    // The outputs' names beside their subwoofer switches; empty until filled.
    const QList<QLabel *> &subwooferLabels() const { return m_subwooferLabels; }
    // Shows output `index`'s new label (or its "Output n") beside its switch.
    void showChannelLabel(int index, const QString &text);

private:
    // The grid says nothing to a screen reader: each switch names its output.
    void nameSwitch(int index);

    ParamTree *m_tree;
    const int m_channelCount;
    std::unique_ptr<Ui::RemotePage> m_form;
    QList<QLabel *> m_subwooferLabels;
};
