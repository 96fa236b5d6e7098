#pragma once

#include "editors/eqimportdialog.h"
#include "params/buildcontext.h"
#include "params/filters/peqsnode.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <memory>

class EqualizerControl;
class FrequencyResponseGraph;

namespace Ui {
class EqualizerDialog;
}

// The equaliser editor of one channel: a control per band, a curve per band
// and one for their sum. Every edit designs the band and hands it to the open
// node as a user edit (which queues it for writing), then signals changed().
class EqualizerDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int labelCount = 8;
    static constexpr int sumCurve = PEQSNode::bandCount;

    explicit EqualizerDialog(QWidget *parent = nullptr);
    ~EqualizerDialog() override;

    void setFrequencyGrid(const FrequencyGrid &grid) { m_grid = grid; }

    using QDialog::open;
    // Loads the node's bands, offers "Subwoofer" in the first band of input
    // channels only, draws and shows the dialog.
    void open(PEQSNode *node);

    PEQSNode *node() const { return m_node; }
    const QList<EqualizerControl *> &controls() const { return m_controls; }
    FrequencyResponseGraph *graph() const;

    // The channels an import can go to besides the open one (every input and
    // output, in tree order).
    void setImportChannels(const QList<EqImportChannel> &channels) { m_importChannels = channels; }
    // Reads a filter text and shows the import preview; nothing is written
    // before its "Apply".
    void importFile(const QString &path);
    // Writes the open channel's bands to `path` as filter text or as biquads;
    // false when the file cannot be written.
    bool exportTo(const QString &path, bool biquad);
    EqImportDialog *importDialog() const { return m_importDialog; }

signals:
    void changed();

public slots:
    void onControlChanged(int controlIndex);
    void onChannelLabelChanged(int channelIndex, const QString &text);
    void on_buttonBox_rejected();
    void onImportClicked();
    void onExportClicked();

private:
    void loadBands();
    void applyBand(int band, bool send);
    void redrawBand(int band);
    void redrawSum();
    void updateTitle();

    std::unique_ptr<Ui::EqualizerDialog> ui;
    QList<EqualizerControl *> m_controls;
    FrequencyGrid m_grid;
    std::array<QString, labelCount> m_labels;
    PEQSNode *m_node = nullptr;
    QList<EqImportChannel> m_importChannels;
    EqImportDialog *m_importDialog;
};
