#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

class QTimer;

// The level bar beside the fader: a colour ramp, darkened above the level.
// The ramp image is computed once per height and shared by all meters.
//
// A meter shows a level only while readings arrive: without one for
// StaleAfterMs (levels not read, device gone, a read-all under way) it shows
// an empty track, never the last value as if it were live, and its readout
// says why: "levels off" while levels are not read, else a dash.
// Above the bar a peak mark holds the highest recent level for PeakHoldMs;
// a reading at or above 0 dBFS lights the clip mark until the meter is clicked.
class VolumeMeter : public QWidget
{
    Q_OBJECT
    // The empty track; the themes set it (a ramp dimmed under it would
    // still read as a full bar).
    Q_PROPERTY(QColor trackColour READ trackColour WRITE setTrackColour)

public:
    static constexpr int PeakHoldMs = 2000;
    static constexpr int StaleAfterMs = 1500;
    static constexpr int ClipMarkHeight = 4;

    explicit VolumeMeter(QWidget *parent = nullptr);
    ~VolumeMeter() override;

    // A reading: the meter is live until no reading came for StaleAfterMs.
    void setLevel(double dB);
    // Off: an empty track; the peak and the clip mark are dropped.
    void setLive(bool live);
    bool isLive() const { return m_live; }
    // Whether levels are being read at all; off, the meter goes dark at once
    // and its readout says "levels off".
    void setLevelsRead(bool read);
    bool levelsRead() const { return m_levelsRead; }

    QColor trackColour() const { return m_trackColour; }
    void setTrackColour(const QColor &colour);

    // Fraction of the height from the top at which the lit part begins.
    double level() const { return m_level; }
    double levelDb() const { return m_levelDb; }
    double peakDb() const { return m_peakDb; }
    bool isClipped() const { return m_clipped; }
    // "-12 dB"; without a reading "levels off" while levels are not read,
    // else a dash.
    QString readoutText() const;
    // The ramp in use, or null before the first paint.
    const QImage *rampImage() const { return m_image.get(); }
    // Whether the shared cache holds a ramp for this height.
    static bool hasCachedRamp(int height);

public slots:
    // The peak falls back to the current level (the hold timer calls it).
    void releasePeak();
    void clearClip();

signals:
    void readoutChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void useRampForHeight(int height);
    void setReadout();

    std::shared_ptr<QImage> m_image;
    double m_level = 1.0;
    double m_levelDb = -150.0;
    double m_peakDb = -150.0;
    bool m_live = false;
    bool m_levelsRead = false;
    QColor m_trackColour = QColor(0xec, 0xe9, 0xef);
    bool m_clipped = false;
    QString m_readout;
    QTimer *m_peakTimer = nullptr;
    QTimer *m_staleTimer = nullptr;
};
