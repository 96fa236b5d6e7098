#include "widgets/volumemeter.h"

#include "widgets/taper.h"

#include <QAccessible>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

using RampCache = QMap<int, std::shared_ptr<QImage>>;

RampCache &rampCache()
{
    static RampCache cache;
    return cache;
}

std::shared_ptr<QImage> makeRamp(int width, int height)
{
    auto image = std::make_shared<QImage>(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const QRgb colour = meterColour(y * (1.0 / height)).rgba();
        auto *row = reinterpret_cast<QRgb *>(image->scanLine(y));
        std::fill(row, row + width, colour);
    }
    return image;
}

// Drops a cached ramp that no meter uses any more.
void releaseUnused(int height)
{
    RampCache &cache = rampCache();
    const auto it = cache.find(height);
    if (it != cache.end() && it.value().use_count() == 1)
        cache.erase(it);
}

} // namespace

namespace {
const QString dash = QStringLiteral("\u2014");
const QString levelsOff = QStringLiteral("levels off");
constexpr double clipDb = 0.0;
} // namespace

VolumeMeter::VolumeMeter(QWidget *parent)
    : QWidget(parent)
    , m_readout(levelsOff)
    , m_peakTimer(new QTimer(this))
    , m_staleTimer(new QTimer(this))
{
    m_peakTimer->setSingleShot(true);
    m_peakTimer->setInterval(PeakHoldMs);
    connect(m_peakTimer, &QTimer::timeout, this, &VolumeMeter::releasePeak);
    m_staleTimer->setSingleShot(true);
    m_staleTimer->setInterval(StaleAfterMs);
    connect(m_staleTimer, &QTimer::timeout, this, [this] { setLive(false); });
    setToolTip(QStringLiteral("Signal level; the top mark shows a clip at 0 dBFS until clicked"));
}

VolumeMeter::~VolumeMeter()
{
    if (!m_image)
        return;
    const int height = m_image->height();
    m_image.reset();
    releaseUnused(height);
}

bool VolumeMeter::hasCachedRamp(int height)
{
    return rampCache().contains(height);
}

void VolumeMeter::setLevel(double dB)
{
    m_live = true;
    m_staleTimer->start();
    m_levelDb = dB;
    m_level = dbToFraction()(dB);
    if (dB >= m_peakDb || !m_peakTimer->isActive()) {
        m_peakDb = dB;
        m_peakTimer->start();
    }
    if (dB >= clipDb)
        m_clipped = true;
    setReadout();
    update();
}

void VolumeMeter::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    if (!live) {
        m_staleTimer->stop();
        m_peakTimer->stop();
        m_level = 1.0;
        m_levelDb = m_peakDb = -150.0;
        m_clipped = false;
    }
    setReadout();
    update();
}

void VolumeMeter::setLevelsRead(bool read)
{
    m_levelsRead = read;
    if (!read)
        setLive(false);
    setReadout();
}

void VolumeMeter::setTrackColour(const QColor &colour)
{
    m_trackColour = colour;
    update();
}

void VolumeMeter::releasePeak()
{
    m_peakDb = m_levelDb;
    update();
}

void VolumeMeter::clearClip()
{
    m_clipped = false;
    update();
}

QString VolumeMeter::readoutText() const
{
    return m_readout;
}

void VolumeMeter::setReadout()
{
    QString text = m_levelsRead ? dash : levelsOff;
    if (m_live) {
        const int whole = int(std::lround(m_levelDb));
        text = whole < 0 ? QStringLiteral("\u2212%1 dB").arg(-whole)
                         : QStringLiteral("%1 dB").arg(whole);
    }
    if (text != m_readout) {
        m_readout = text;
        emit readoutChanged(text);
        // Readings come several times a second: only tell a listening
        // screen reader, and only when the spoken text changes.
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent event(this, text);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void VolumeMeter::mousePressEvent(QMouseEvent *event)
{
    clearClip();
    event->accept();
}

void VolumeMeter::useRampForHeight(int height)
{
    const bool hadImage = bool(m_image);
    const int oldHeight = hadImage ? m_image->height() : 0;
    RampCache &cache = rampCache();
    const auto it = cache.constFind(height);
    if (it != cache.constEnd()) {
        m_image = it.value();
    } else {
        m_image = makeRamp(width(), height);
        cache.insert(height, m_image);
    }
    if (hadImage)
        releaseUnused(oldHeight);
}

void VolumeMeter::paintEvent(QPaintEvent *)
{
    // The ramp follows the height even while it is not shown, so the first
    // reading costs no per-pixel work.
    const int h = height();
    if (!m_image || m_image->height() != h)
        useRampForHeight(h);
    QPainter painter(this);
    if (!m_live) {
        // No reading: an empty track, nothing of the ramp that could pass
        // for a level.
        painter.fillRect(rect(), m_trackColour);
        return;
    }
    painter.drawImage(0, 0, *m_image);
    const int darkRows = int(h * m_level);
    if (darkRows > 0)
        painter.fillRect(0, 0, width(), std::min(darkRows, h), QColor::fromRgbF(0, 0, 0, 0.5));
    const int peakRow = int(h * dbToFraction()(m_peakDb));
    if (m_peakDb > m_levelDb && peakRow < darkRows)
        painter.fillRect(0, std::max(peakRow - 1, 0), width(), 2, Qt::white);
    if (m_clipped) {
        painter.fillRect(0, 0, width(), ClipMarkHeight, Qt::white);
        painter.fillRect(1, 1, width() - 2, ClipMarkHeight - 2, QColor(255, 0, 0));
    }
}
