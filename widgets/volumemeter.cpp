#include "widgets/volumemeter.h"

#include "widgets/taper.h"

#include <QMap>
#include <QPainter>

#include <algorithm>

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

VolumeMeter::VolumeMeter(QWidget *parent)
    : QWidget(parent)
{ }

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
    m_level = dbToFraction()(dB);
    update();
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
    const int h = height();
    if (!m_image || m_image->height() != h)
        useRampForHeight(h);
    QPainter painter(this);
    painter.drawImage(0, 0, *m_image);
    const int darkRows = int(h * m_level);
    if (darkRows > 0)
        painter.fillRect(0, 0, width(), std::min(darkRows, h), QColor::fromRgbF(0, 0, 0, 0.5));
}
