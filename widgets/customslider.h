#pragma once

#include <QColor>
#include <QRect>
#include <QSlider>

// A slider that reports where the style put its groove and handle (the fader
// prints its scale against them) and that can be set without signals. The
// wheel moves it only while it has the keyboard focus; otherwise the page
// under it scrolls.
class CustomSlider : public QSlider
{
    Q_OBJECT
    // The frame it draws around itself while it has the keyboard focus; the
    // themes set it.
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor)

public:
    explicit CustomSlider(QWidget *parent = nullptr);

    QRect grooveRect() const { return m_grooveRect; }
    QColor focusColor() const { return m_focusColor; }
    void setFocusColor(const QColor &color);
    QRect handleRect() const { return m_handleRect; }

signals:
    void entered();
    void editingFinishedWithValue(double value);

public slots:
    void setValueSilently(int newValue);
    void sliderValueChanged(int newValue);

protected:
    void enterEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateRects();

    QColor m_focusColor = QColor(0xc2, 0x41, 0x0c);
    QRect m_grooveRect;
    QRect m_handleRect;
};
