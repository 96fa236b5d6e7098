#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

// The level bar beside the fader: a colour ramp, darkened above the level.
// The ramp image is computed once per height and shared by all meters.
class VolumeMeter : public QWidget
{
    Q_OBJECT

public:
    explicit VolumeMeter(QWidget *parent = nullptr);
    ~VolumeMeter() override;

    void setLevel(double dB);

    // Fraction of the height from the top at which the lit part begins.
    double level() const { return m_level; }
    // The ramp in use, or null before the first paint.
    const QImage *rampImage() const { return m_image.get(); }
    // Whether the shared cache holds a ramp for this height.
    static bool hasCachedRamp(int height);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void useRampForHeight(int height);

    std::shared_ptr<QImage> m_image;
    double m_level = 1.0;
};
