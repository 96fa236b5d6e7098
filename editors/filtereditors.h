#pragma once

#include "params/buildcontext.h"

#include <QObject>

class CrossoverDialog;
class EqualizerDialog;
class PEQSNode;
class ParamHub;
class ParamTree;
class QWidget;

// The crossover and equaliser editors of a window, each made when first
// opened, named after the channels as the strips show them.
class FilterEditors : public QObject
{
    Q_OBJECT

public:
    // The editors are windows over `window`; the tree and its hub outlive
    // this object.
    FilterEditors(ParamTree *tree, ParamHub *hub, FrequencyGrid grid, int channelCount,
                  QWidget *window);
    // Deletes the editors, which hold nodes of the tree.
    ~FilterEditors() override;

    CrossoverDialog *crossoverDialog();
    EqualizerDialog *equalizerDialog();

public slots:
    void openCrossover(int channelIndex);
    // Nothing for a null node.
    void openEqualizer(PEQSNode *node);

private:
    // An editor made late starts with the labels the channels have now, and
    // follows them from then on.
    template<typename Editor>
    void showLabelsIn(Editor *editor, void (Editor::*show)(int, const QString &));

    ParamTree *m_tree;
    ParamHub *m_hub;
    FrequencyGrid m_grid;
    const int m_channelCount;
    QWidget *m_window;
    CrossoverDialog *m_crossoverDialog = nullptr;
    EqualizerDialog *m_equalizerDialog = nullptr;
};
