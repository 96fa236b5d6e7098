#pragma once

#include <QEvent>
#include <QRect>
#include <QSlider>

// A slider that reports where the style put its groove and handle (the fader
// prints its scale against them) and that can be set without signals.
class CustomSlider : public QSlider
{
    Q_OBJECT

public:
    explicit CustomSlider(QWidget *parent = nullptr);

    QRect grooveRect() const { return m_grooveRect; }
    QRect handleRect() const { return m_handleRect; }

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
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateRects();

    QRect m_grooveRect;
    QRect m_handleRect;
};
