#include "widgets/volumeslider.h"

#include "params/limits.h"
#include "ui_volumeslider.h"
#include "widgets/taper.h"

#include <QPainter>

VolumeSlider::VolumeSlider(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::VolumeSlider>())
{
    ui->setupUi(this);
    ui->slider->setMinimum(0);
    ui->slider->setMaximum(faderMaximum());
    connect(ui->slider, &CustomSlider::entered, this, &VolumeSlider::onSliderEntered);
    setValueSilently(0.0);
}

VolumeSlider::~VolumeSlider() = default;

CustomSlider *VolumeSlider::slider() const
{
    return ui->slider;
}

VolumeMeter *VolumeSlider::meter() const
{
    return ui->meter;
}

double VolumeSlider::value() const
{
    return positionToDb(ui->slider->value());
}

double VolumeSlider::positionToDb(int position) const
{
    return faderPositionToDb(position, ui->slider->maximum());
}

void VolumeSlider::setValueAndNotify(double value)
{
    setValueSilently(value);
    emit editingFinishedWithValue(this->value());
}

bool VolumeSlider::isInRange(double value)
{
    return faderIsInRange(value);
}

// A value set from outside (the device, a preset, a mirror, a grouped peer)
// is where the next fader edit starts, even when the pointer has not left
// the fader since; otherwise the grouped strips would be moved by the
// outside change as well.
void VolumeSlider::setValueSilently(double value)
{
    ui->slider->setValueSilently(faderDbToPosition(value, ui->slider->maximum()));
    m_lastValue = this->value();
}

void VolumeSlider::setLevelSilently(double dB)
{
    ui->meter->setLevel(dB);
}

void VolumeSlider::onSliderEntered()
{
    m_lastValue = value();
}

void VolumeSlider::on_slider_valueChanged(int value)
{
    const double dB = positionToDb(value);
    // Computed once: the value signal reaches the mirrors, which may set this
    // fader silently before the peers get the delta.
    const double delta = dB - m_lastValue;
    bool changePossible = true;
    emit editingFinishedWithDelta(delta, &changePossible);
    if (changePossible && ParamLimits::VolumeMinDb <= dB && dB <= ParamLimits::VolumeMaxDb) {
        emit editingFinishedWithValue(dB);
        emit editingFinishedWithDelta(delta, nullptr);
        m_lastValue = this->value();
    } else {
        setValueSilently(m_lastValue);
    }
}

void VolumeSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont labelFont = font();
    if (font().pointSizeF() > 0)
        labelFont.setPointSizeF(font().pointSizeF() * 0.6);
    else
        labelFont.setPixelSize(qMax(1, qRound(font().pixelSize() * 0.6)));
    painter.setFont(labelFont);
    painter.setPen(palette().color(foregroundRole()));

    const CustomSlider *fader = ui->slider;
    const QRect groove = fader->grooveRect();
    const QRect handle = fader->handleRect();
    const int handleHeight = handle.height();
    const int top = fader->y() + groove.top() + handleHeight / 2;
    const int bottom = top + groove.height() - handleHeight;

    QRect labelRect = painter.fontMetrics().boundingRect(QString(QChar(0x2212)) + "120");
    const int handleLeft = fader->x() + handle.left();
    labelRect.translate(handleLeft - labelRect.width() - 5, 0);
    for (const FaderMark &mark : faderScaleMarks(top, bottom)) {
        const QRect rect = labelRect.translated(0, mark.y - labelRect.top() / 2);
        painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, mark.text);
    }
}
