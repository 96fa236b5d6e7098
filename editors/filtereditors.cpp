/*
 * Builds the crossover and equaliser dialogs on first request and keeps their channel labels in
 * step with the hub. Each dialog gets the frequency grid, the tree's nodes and a function that
 * names channels. openCrossover and openEqualizer reach the dialogs only through the lazy getters,
 * so a dialog exists only after its first use. Both are parented to the window, and the destructor
 * also deletes them itself.
 */
#include "editors/filtereditors.h"

#include "editors/crossoverdialog.h"
#include "editors/eqimportdialog.h"
#include "editors/equalizerdialog.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/screennames.h"

FilterEditors::FilterEditors(ParamTree *tree, ParamHub *hub, FrequencyGrid grid, int channelCount,
                             QWidget *window)
    : QObject(window)
    , m_tree(tree)
    , m_hub(hub)
    , m_grid(std::move(grid))
    , m_channelCount(channelCount)
    , m_window(window)
{ }

FilterEditors::~FilterEditors()
{
    // Deleting a null pointer does nothing, so an editor that was never opened costs nothing here.
    delete m_equalizerDialog;
    delete m_crossoverDialog;
}

CrossoverDialog *FilterEditors::crossoverDialog()
{
    if (!m_crossoverDialog) {
        m_crossoverDialog = new CrossoverDialog(m_channelCount, m_window);
        m_crossoverDialog->setFrequencyGrid(m_grid);
        // The dialog edits the tree's output crossover and PEQ nodes directly.
        m_crossoverDialog->setNodes(m_tree->outputXovers(), m_tree->outputPeqs());
        m_crossoverDialog->setChannelNamer(
            [this](int channel) { return ScreenNames::labelledOutputName(*m_tree, channel); });
        showLabelsIn(m_crossoverDialog, &CrossoverDialog::onChannelLabelChanged);
    }
    return m_crossoverDialog;
}

EqualizerDialog *FilterEditors::equalizerDialog()
{
    if (!m_equalizerDialog) {
        m_equalizerDialog = new EqualizerDialog(m_window);
        m_equalizerDialog->setFrequencyGrid(m_grid);
        m_equalizerDialog->setImportChannels(eqImportChannels(*m_tree));
        m_equalizerDialog->setChannelNamer(
            [this](const PEQSNode *node) { return ScreenNames::channelName(*m_tree, node); });
        // The import lists the channels by the names their strips show.
        connect(m_hub, &ParamHub::channelLabelChanged, m_equalizerDialog,
                [this] { m_equalizerDialog->setImportChannels(eqImportChannels(*m_tree)); });
        showLabelsIn(m_equalizerDialog, &EqualizerDialog::onChannelLabelChanged);
    }
    return m_equalizerDialog;
}

void FilterEditors::openCrossover(int channelIndex)
{
    crossoverDialog()->open(channelIndex);
}

void FilterEditors::openEqualizer(PEQSNode *node)
{
    // A null node is dropped before the getter runs, so it never causes the equaliser to be built.
    if (node)
        equalizerDialog()->open(node);
}

template<typename Editor>
void FilterEditors::showLabelsIn(Editor *editor, void (Editor::*show)(int, const QString &))
{
    for (int i = 0; i < m_channelCount; ++i)
        (editor->*show)(i, ScreenNames::outputLabel(*m_tree, i));
    // The hub's (int, QString) signal feeds the editor's slot directly, with the same arguments.
    connect(m_hub, &ParamHub::channelLabelChanged, editor, show);
}
