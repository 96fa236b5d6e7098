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

void CustomSlider::enterEvent(EnterEvent *event)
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

void CustomSlider::setFillFromCentre(bool centre)
{
    m_fillFromCentre = centre;
    setProperty("className", centre ? QStringLiteral("centre-slider") : QString());
    // The sheet's rules for the class apply once the slider is polished again.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void CustomSlider::setFillColour(const QColor &colour)
{
    m_fillColour = colour;
    update();
}

QRect CustomSlider::handleRectAt(int value) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.sliderPosition = value;
    option.sliderValue = value;
    return style()->proxy()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                            this);
}

QRect CustomSlider::centreFillRect() const
{
    if (!m_fillFromCentre || orientation() != Qt::Horizontal)
        return {};
    const int zero = qBound(minimum(), 0, maximum());
    const int from = handleRectAt(zero).center().x();
    const int to = handleRectAt(sliderPosition()).center().x();
    if (from == to)
        return {};
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->proxy()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    return QRect(QPoint(qMin(from, to), groove.top()), QPoint(qMax(from, to), groove.bottom()));
}

// The groove, the fill from 0 to the handle, then the handle and the ticks.
void CustomSlider::paintCentreFill()
{
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // A style that fills the groove up to the handle fills none of it here.
    option.sliderPosition = minimum();
    option.subControls = QStyle::SC_SliderGroove;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    painter.fillRect(centreFillRect(), m_fillColour);
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    option.activeSubControls = isSliderDown() ? QStyle::SC_SliderHandle : QStyle::SC_None;
    if (isSliderDown())
        option.state |= QStyle::State_Sunken;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

void CustomSlider::setFocusColor(const QColor &color)
{
    m_focusColor = color;
    update();
}

void CustomSlider::paintEvent(QPaintEvent *event)
{
    if (m_fillFromCentre && orientation() == Qt::Horizontal)
        paintCentreFill();
    else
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

void CustomSlider::sliderChange(SliderChange change)
{
    QSlider::sliderChange(change);
    // Null until the slider is first laid out, as before.
    if (change == SliderValueChange && !m_handleRect.isNull())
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
