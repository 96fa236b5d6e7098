#pragma once

#include "dsp/xoverdesign.h"

#include <QGroupBox>

#include <memory>

namespace Ui {
class CrossoverControl;
}

// One row of the crossover editor: the high-pass and low-pass type and
// frequency of one output channel, and whether its curve is shown.
class CrossoverControl : public QGroupBox
{
    Q_OBJECT

public:
    // What a changed() signal is about.
    enum ChangedSubcontrol {
        HighpassChanged = 1,
        LowpassChanged = 2,
        GraphVisibleChanged = 3,
    };
    Q_ENUM(ChangedSubcontrol)

    explicit CrossoverControl(QWidget *parent = nullptr);
    ~CrossoverControl() override;

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // Shows both settings without any signal. A type with no item leaves its
    // combo box where it was.
    void setSettings(const XoverFilterSettings &highpass, const XoverFilterSettings &lowpass);
    XoverFilterSettings highpassSettings() const;
    XoverFilterSettings lowpassSettings() const;

    bool graphVisible() const;
    // Without any signal.
    void setGraphVisible(bool visible);

    // The tool tip of a type combo box for `type`.
    static QString typeToolTip(bool highpass, int type);

signals:
    void changed(int index, CrossoverControl::ChangedSubcontrol subcontrol);

public slots:
    void on_highpassType_currentIndexChanged(int comboIndex);
    void on_lowpassType_currentIndexChanged(int comboIndex);
    void on_graphVisible_stateChanged(int state);
    void on_highpassFrequency_editingFinished();
    void on_lowpassFrequency_editingFinished();

private:
    std::unique_ptr<Ui::CrossoverControl> ui;
    int m_index = -1;
};
