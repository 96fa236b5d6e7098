#pragma once

#include "dsp/eqimportplan.h"
#include "dsp/peqdesign.h"
#include "params/buildcontext.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <array>

class FrequencyResponseGraph;
class PEQSNode;
class ParamTree;
class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class VolumeNode;

// A channel the import can go to: its equaliser and its volume (for the
// file's preamp).
struct EqImportChannel
{
    QString name;
    PEQSNode *peq = nullptr;
    VolumeNode *volume = nullptr;
};

// Every input and output channel of the tree, in tree order.
QList<EqImportChannel> eqImportChannels(const ParamTree &tree);

// The preview of an equaliser import. Nothing reaches the device until
// "Apply": the file's own response and the five-band result side by side,
// the difference in numbers, what was converted, clamped, dropped or is not
// possible, the channels to write to, and the preamp offered as a volume
// change. "Revert" puts back what "Apply" replaced.
class UndoRecorder;

class EqImportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EqImportDialog(QWidget *parent = nullptr);
    ~EqImportDialog() override;

    // Shows the plan; `current` is the channel the import was started from
    // and the only one ticked at first.
    void preview(const EqImportPlan &plan, const QString &fileName, const FrequencyGrid &grid,
                 const QList<EqImportChannel> &channels, PEQSNode *current);

    // Writes the bands (and, when ticked, the volume change) to every ticked
    // channel as user edits; remembers what they replace.
    void apply();
    // Restores the bands and volumes "Apply" replaced.
    void revert();

    // "Apply" and "Revert" each become one step of this history.
    void setUndoRecorder(UndoRecorder *recorder) { m_undo = recorder; }

    QCheckBox *preampBox() const { return m_preamp; }
    QListWidget *channelList() const { return m_channels; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *revertButton() const { return m_revert; }
    QPlainTextEdit *reportView() const { return m_report; }
    QLabel *differenceLabel() const { return m_difference; }
    FrequencyResponseGraph *graph() const { return m_graph; }

signals:
    // After "Apply" or "Revert" changed channels.
    void bandsChanged();

private:
    struct Replaced
    {
        PEQSNode *peq = nullptr;
        VolumeNode *volume = nullptr;
        double oldVolume = 0.0;
        bool volumeChanged = false;
        std::array<PEQSettings, EqImportPlan::BandCount> settings {};
        std::array<BiquadSection, EqImportPlan::BandCount> sections {};
    };

    void drawCurve(int curve, const QVector<double> &dB);
    void updateButtons();

    UndoRecorder *m_undo = nullptr;
    QString m_fileName;
    EqImportPlan m_plan;
    FrequencyGrid m_grid;
    QList<EqImportChannel> m_targets;
    QList<Replaced> m_replaced;
    FrequencyResponseGraph *m_graph;
    QLabel *m_file;
    QLabel *m_difference;
    QPlainTextEdit *m_report;
    QListWidget *m_channels;
    QCheckBox *m_preamp;
    QPushButton *m_apply;
    QPushButton *m_revert;
};
