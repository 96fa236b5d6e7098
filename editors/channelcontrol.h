#pragma once

#include "protocol/wirevalue.h"

#include <QGroupBox>
#include <QMetaType>

#include <memory>

class InputNode;
class OutputNode;
class PEQSNode;
class ParamTree;
Q_DECLARE_OPAQUE_POINTER(PEQSNode *)
Q_DECLARE_METATYPE(PEQSNode *)

namespace Ui {
class ChannelControl;
}

class CustomCheckBox;
class CustomComboBox;
class CustomDoubleSpinBox;
class CustomPushButton;
class QLabel;
class QPushButton;
class VolumeSlider;

// An edit passed from one grouped strip to the others.
struct Change
{
    enum Type {
        None = 0,
        Mute = 1, // set "mute" to `checked`
        Invert = 2, // set "invert" to `checked`
        Volume = 3, // add `delta` dB to "volume"
        Delay = 4, // add `delta` ms to "delay"
        Fader = 5, // add `delta` dB to the fader ("volumeSlider")
    };

    qint32 type = None;
    bool checked = false;
    double delta = 0.0;
};
Q_DECLARE_METATYPE(Change)

// The vertical strip of one channel: fader with level meter, volume, mute,
// polarity, delay and the filter buttons. It holds no values itself: the
// channel's nodes are bound to its widgets. Strips whose "Group" box is
// checked follow each other's edits; a relative edit moves every grouped
// strip by the same amount or none of them.
class ChannelControl : public QGroupBox
{
    Q_OBJECT

public:
    // A channel strip; an input strip has no group, delay, crossover or
    // polarity control.
    ChannelControl(const QString &title, bool isInput, QWidget *parent = nullptr);
    // The bare form, turned into the master strip by setMasterMode().
    explicit ChannelControl(QWidget *parent = nullptr);
    ~ChannelControl() override;

    void setInputNode(InputNode *node);
    void setOutputNode(OutputNode *node);
    void setMasterMode();
    void setMasterNode(ParamTree *tree);

    // The output's label; empty without an output node.
    QString label() const;
    void setLabel(const QString &text);
    // Shows a channel label as the title "  text  ". A label wider than the
    // strip is elided (whole in the tool tip) rather than widening the strip:
    // sixteen wide characters would otherwise push eight strips past the
    // window.
    void setLabelTitle(const QString &text);

    // Labels longer than this are cut while they are typed (the device keeps 16).
    static constexpr int maxLabelLength = LabelCodePoints;
    // A typed label cut to maxLabelLength, never between the two halves of a
    // character outside the BMP: half of one would reach the device as U+FFFD.
    static QString cutLabel(const QString &text);

    InputNode *inputNode() const { return m_inputNode; }
    OutputNode *outputNode() const { return m_outputNode; }

    CustomCheckBox *groupCheckBox() const;
    VolumeSlider *volumeSlider() const;
    CustomDoubleSpinBox *volumeSpinBox() const;
    CustomDoubleSpinBox *delaySpinBox() const;
    CustomPushButton *muteButton() const;
    CustomPushButton *invertButton() const;
    // Null in channel strips: only the master strip has these lists.
    CustomComboBox *volumeSourceComboBox() const;
    CustomComboBox *spdifCableComboBox() const;
    QPushButton *xoverButton() const;
    QPushButton *peqButton() const;
    // The meter's level in dB under the fader ("-12 dB"; "levels off" while
    // levels are not read, a dash while no reading came).
    QLabel *levelReadout() const { return m_levelReadout; }
    // The master strip's label above the S/PDIF list; null elsewhere.
    QLabel *spdifCableLabel() const { return m_spdifLabel; }

    // Whether the Xover and PEQ buttons show the crossover and equalizer as
    // doing something (a filter type other than None in any band).
    bool xoverMarked() const;
    bool peqMarked() const;

    // Applies an edit that came from another strip. A plain member, not a
    // slot: connecting by name would otherwise look for a child "change".
    // With `changePossible` set this only checks the edit and clears the flag
    // when this strip cannot follow it.
    void on_change(Change change, bool *changePossible);

    // What a screen reader calls the strip: its channel and, when it has
    // one, its label ("Output 3 Sub"). Its controls are named after it.
    QString stripName() const;

    // Presses within this distance of the top reach the title.
    static constexpr int titleHeight = 40;

signals:
    void changed(Change change, bool *changePossible);
    // A press on the title; an output strip opens its label editor.
    void titlePressed();
    // The Xover button of output `channelIndex`.
    void crossoverEditRequested(int channelIndex);
    // The PEQ button of the strip's channel.
    void equalizerEditRequested(PEQSNode *node);

public slots:
    // The label editor of the strip's output, over its window; returns once
    // it is closed.
    void editLabel();
    void on_peq_clicked();
    void on_xover_clicked();
    void toggleMute();
    void on_mute_toggled(bool checked);
    void on_invert_toggled(bool checked);
    void onVolumeChangedByDelta(double delta, bool *changePossible);
    void onDelayChangedByDelta(double delta, bool *changePossible);
    void onVolumeSliderChangedByDelta(double delta, bool *changePossible);
    // Whether levels are being read: off, the meter shows an empty track and
    // "levels off".
    void setLevelsLive(bool live);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    PEQSNode *peqNode() const;
    void followFilters();
    void showFilterMarks();
    bool sendsChanges() const;
    void emitChange(qint32 type, bool checked, double delta, bool *changePossible);
    void applySpinBoxDelta(CustomDoubleSpinBox *spinBox, double delta, bool *changePossible);
    void applySliderDelta(double delta, bool *changePossible);
    void nameControls();

    std::unique_ptr<Ui::ChannelControl> ui;
    InputNode *m_inputNode = nullptr;
    OutputNode *m_outputNode = nullptr;
    bool m_applyingGroupChange = false;
    QLabel *m_levelReadout = nullptr;
    QLabel *m_spdifLabel = nullptr;
    QString m_channelName;
    QString m_labelName;
};
