#include "widgets/customslider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

CustomSlider::CustomSlider(QWidget *parent)
    : QSlider(parent)
{
    // Click or Tab, never the wheel: a wheel turn on the way down the page
    // must not take the focus and with it the right to move the slider.
    setFocusPolicy(Qt::StrongFocus);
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

void CustomSlider::enterEvent(QEvent *event)
{
    QSlider::enterEvent(event);
    emit entered();
}

void CustomSlider::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        event->ignore(); // to the scroll area beneath
        return;
    }
    QSlider::wheelEvent(event);
}

void CustomSlider::setFocusColor(const QColor &color)
{
    m_focusColor = color;
    update();
}

void CustomSlider::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    updateRects();
    // Drawn over the slider itself, so that the focus moves nothing; around
    // the handle's lane only, clear of a scale printed beside it.
    if (hasFocus()) {
        QRect mark = rect();
        if (!m_handleRect.isNull()) {
            if (orientation() == Qt::Vertical)
                mark = QRect(m_handleRect.left() - 3, 0, m_handleRect.width() + 6, height());
            else
                mark = QRect(0, m_handleRect.top() - 3, width(), m_handleRect.height() + 6);
            mark &= rect();
        }
        QPainter painter(this);
        painter.setPen(QPen(m_focusColor, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(mark).adjusted(1, 1, -1, -1));
    }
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
