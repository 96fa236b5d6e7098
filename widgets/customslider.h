#pragma once

#include <QColor>
#include <QEvent>
#include <QRect>
#include <QSlider>

// A slider that reports where the style put its groove and handle (the fader
// prints its scale against them) and that can be set without signals. The
// wheel moves it only while it has the keyboard focus; otherwise the page
// under it scrolls.
// prints its scale against them) and that can be set without signals.
//
// A slider whose range runs both ways from 0 can fill its groove from 0 to
// the handle instead of from one end, so that +25 shows as much as -25.
class CustomSlider : public QSlider
{
    Q_OBJECT
    // The fill from 0; the themes set it.
    Q_PROPERTY(QColor fillColour READ fillColour WRITE setFillColour)
    // The frame it draws around itself while it has the keyboard focus; the
    // themes set it.
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor)

public:
    explicit CustomSlider(QWidget *parent = nullptr);

    QRect grooveRect() const { return m_grooveRect; }
    QColor focusColor() const { return m_focusColor; }
    void setFocusColor(const QColor &color);
    QRect handleRect() const { return m_handleRect; }

    // Also sets the property className "centre-slider", under which the
    // themes leave both pages of the groove plain.
    void setFillFromCentre(bool centre);
    bool fillsFromCentre() const { return m_fillFromCentre; }
    // Where the fill runs now, in the slider's coordinates (empty at 0 or
    // without centre fill).
    QRect centreFillRect() const;
    QColor fillColour() const { return m_fillColour; }
    void setFillColour(const QColor &colour);

signals:
    void entered();
    void editingFinishedWithValue(double value);

public slots:
    void setValueSilently(int newValue);
    void sliderValueChanged(int newValue);

protected:
    // What the pointer's entry arrives as.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    using EnterEvent = QEnterEvent;
#else
    using EnterEvent = QEvent;
#endif
    void enterEvent(EnterEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The handle's rectangle follows the value at once, not at the next paint.
    void sliderChange(SliderChange change) override;

private:
    void updateRects();
    void paintCentreFill();
    // The handle's rectangle were the slider at `value`.
    QRect handleRectAt(int value) const;

    QColor m_focusColor = QColor(0xc2, 0x41, 0x0c);
    QRect m_grooveRect;
    QRect m_handleRect;
    bool m_fillFromCentre = false;
    QColor m_fillColour = QColor(0x25, 0x49, 0x80);
};
