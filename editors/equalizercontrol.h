#pragma once

#include "dsp/peqdesign.h"

#include <QGroupBox>

#include <memory>

namespace Ui {
class EqualizerControl;
}

// One band of the equaliser editor: type, frequency, q and gain.
class EqualizerControl : public QGroupBox
{
    Q_OBJECT

public:
    explicit EqualizerControl(QWidget *parent = nullptr);
    ~EqualizerControl() override;

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // Shows the settings without any signal. A type with no item leaves the
    // combo box where it was.
    void setSettings(const PEQSettings &settings);
    PEQSettings settings() const;

    // The ranges of the fields.
    struct Limits
    {
        double minHz, maxHz, minDb, maxDb, minQ, maxQ;
    };
    Limits limits() const;
    // Puts the keyboard into the frequency field, its text selected.
    void focusFrequency();

    // Offers the "Subwoofer" type or withdraws it, without any signal.
    void setSubwooferAllowed(bool allowed);
    bool subwooferAllowed() const;

signals:
    void changed(int index);

public slots:
    void on_type_currentIndexChanged(int comboIndex);
    void on_frequency_editingFinishedWithValue(double value);
    void on_q_editingFinishedWithValue(double value);
    void on_gain_editingFinishedWithValue(double value);

private:
    std::unique_ptr<Ui::EqualizerControl> ui;
    int m_index = 0;
};
