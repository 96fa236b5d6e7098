#pragma once

#include "dsp/response.h"
#include "editors/crossovercontrol.h"
#include "params/buildcontext.h"
#include "widgets/filedialogs.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class FrequencyResponseGraph;
class PEQSNode;
class XoverNode;

namespace Ui {
class CrossoverDialog;
}

// The crossover editor: one row per output channel beside one graph with a
// curve per channel. Every edit designs the filter and hands it to the
// channel's crossover node as a user edit (which queues it for writing), then
// signals changed().
class CrossoverDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CrossoverDialog(int outputCount, QWidget *parent = nullptr);
    ~CrossoverDialog() override;

    // Index i of each list is output channel i.
    void setNodes(const QList<XoverNode *> &xovers, const QList<PEQSNode *> &peqs);
    void setFrequencyGrid(const FrequencyGrid &grid) { m_grid = grid; }

    using QDialog::open;
    // Refreshes every row from its node, ticks "Show" only for `channel`,
    // re-sends every low-pass filter and shows the dialog.
    void open(int channel);

    const QList<CrossoverControl *> &controls() const { return m_controls; }
    FrequencyResponseGraph *graph() const;

    // Writes the crossover sections of the channel the dialog was opened for
    // to `path`, as filter text or as biquads; false, with the reason in
    // *error when given, when there is no such channel or the file cannot be
    // written.
    bool exportTo(const QString &path, bool biquad, QString *error = nullptr);
    // Output channel i's name on screen, for the file name Export suggests.
    void setChannelNamer(std::function<QString(int)> namer) { m_channelNamer = std::move(namer); }
    // The save dialog of Export (tests answer without a window).
    void setExportQuestion(FileQuestion question) { m_exportQuestion = std::move(question); }

signals:
    void changed();

public slots:
    void onControlChanged(int controlIndex, CrossoverControl::ChangedSubcontrol subcontrol);
    void onChannelLabelChanged(int channelIndex, const QString &text);
    void on_buttonBox_rejected();
    void on_showXoverPlusPEQ_toggled(bool checked);
    void on_showPhase_toggled(bool checked);
    void onExportClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onHandleMoved(int handle, double frequencyHz);
    // The filter changed by something else than this editor (an undo, an A/B switch).
    void onFilterChangedElsewhere(int channel);
    // The open channel's two handles, on its curve at their corners.
    void updateHandles();
    XoverNode *xoverAt(int channel) const;
    void fitRowsWidth();
    void fitScreen();
    void storeFilter(int channel, int subcontrol);
    void updateDeviceNote(int channel);
    void redrawCurve(int channel, bool visible);
    void redrawAll();

    std::unique_ptr<Ui::CrossoverDialog> ui;
    QList<CrossoverControl *> m_controls;
    QList<XoverNode *> m_xovers;
    QList<PEQSNode *> m_peqs;
    FrequencyGrid m_grid;
    std::function<QString(int)> m_channelNamer;
    FileQuestion m_exportQuestion = askToSaveFile();
    int m_openChannel = -1;
    int m_highpassHandle = -1;
    int m_lowpassHandle = -1;
    QList<const XoverNode *> m_followed;
    bool m_editing = false;
    bool m_sized = false;
};
