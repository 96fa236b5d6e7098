#pragma once

#include "editors/eqimportdialog.h"
#include "params/buildcontext.h"
#include "params/filters/peqsnode.h"
#include "widgets/filedialogs.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class EqualizerControl;
class FrequencyResponseGraph;
class QLabel;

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
    // The note on how far the channel's curve, as the device runs it, strays
    // from the design; empty within the limit.
    QString deviceNote() const;

    // The channels an import can go to besides the open one (every input and
    // output, in tree order).
    void setImportChannels(const QList<EqImportChannel> &channels) { m_importChannels = channels; }
    // Reads a filter text and shows the import preview; nothing is written
    // before its "Apply".
    void importFile(const QString &path);
    // Writes the open channel's bands to `path` as filter text or as biquads;
    // false, with the reason in *error when given, when the file cannot be
    // written.
    bool exportTo(const QString &path, bool biquad, QString *error = nullptr);
    // The channel's name on screen, for the file name Export suggests.
    void setChannelNamer(std::function<QString(const PEQSNode *)> namer)
    {
        m_channelNamer = std::move(namer);
    }
    // The save dialog of Export (tests answer without a window).
    void setExportQuestion(FileQuestion question) { m_exportQuestion = std::move(question); }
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
    void onHandleMoved(int band, double frequencyHz, double gainDb);
    void onHandleTurned(int band, int notches);
    // The band changed by something else than this editor (an undo, an A/B switch).
    void onBandChangedElsewhere(const Node *band);
    void updateHandle(int band);
    void loadBands();
    void applyBand(int band, bool send);
    void redrawBand(int band);
    void redrawSum();
    void updateDeviceNote();
    void updateTitle();

    std::unique_ptr<Ui::EqualizerDialog> ui;
    QList<EqualizerControl *> m_controls;
    FrequencyGrid m_grid;
    std::array<QString, labelCount> m_labels;
    PEQSNode *m_node = nullptr;
    // Channels whose bands this editor already follows.
    QList<const PEQSNode *> m_followed;
    bool m_editing = false;
    QList<EqImportChannel> m_importChannels;
    EqImportDialog *m_importDialog;
    QLabel *m_deviceNote = nullptr;
    std::function<QString(const PEQSNode *)> m_channelNamer;
    FileQuestion m_exportQuestion = askToSaveFile();
};
