#include "widgets/customslider.h"

#include <QStyle>
#include <QStyleOptionSlider>

CustomSlider::CustomSlider(QWidget *parent)
    : QSlider(parent)
{
    connect(this, &QSlider::valueChanged, this, &CustomSlider::sliderValueChanged);
}

void CustomSlider::setValueSilently(int newValue)
{
    const bool wasBlocked = blockSignals(true);
    setValue(newValue);
    blockSignals(wasBlocked);
}

void CustomSlider::sliderValueChanged(int newValue)
{
    emit editingFinishedWithValue(double(newValue));
}

void CustomSlider::enterEvent(EnterEvent *event)
{
    QSlider::enterEvent(event);
    emit entered();
}

void CustomSlider::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    updateRects();
}

void CustomSlider::resizeEvent(QResizeEvent *event)
{
    QSlider::resizeEvent(event);
    updateRects();
}

void CustomSlider::updateRects()
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QStyle *sliderStyle = style()->proxy();
    m_grooveRect =
        sliderStyle->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    m_handleRect =
        sliderStyle->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}
