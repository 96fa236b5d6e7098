#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class VolumeSlider;
}

class CustomSlider;
class VolumeMeter;

// The tapered dB fader with its printed scale and the level meter beside it.
// Edits are reported as a value and as a delta so that grouped channel strips
// can follow all-or-nothing.
class VolumeSlider : public QWidget
{
    Q_OBJECT

public:
    explicit VolumeSlider(QWidget *parent = nullptr);
    ~VolumeSlider() override;

    // Current fader value in dB.
    double value() const;
    // dB of a slider position.
    double positionToDb(int position) const;
    // Sets the fader, then reports the value it now shows (for grouped edits).
    void setValueAndNotify(double value);
    // Whether the fader can take a value without clamping it.
    static bool isInRange(double value);

    // The value the next edit is measured from.
    double lastValue() const { return m_lastValue; }
    CustomSlider *slider() const;
    VolumeMeter *meter() const;

signals:
    void editingFinishedWithValue(double value);
    void editingFinishedWithDelta(double delta, bool *changePossible);

public slots:
    // Moves the fader without any signal; the next edit is measured from it.
    void setValueSilently(double value);
    void setLevelSilently(double dB);
    void onSliderEntered();
    void on_slider_valueChanged(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<Ui::VolumeSlider> ui;
    double m_lastValue = 0.0;
};
