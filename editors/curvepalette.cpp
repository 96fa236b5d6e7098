#include "editors/curvepalette.h"

#include <algorithm>
#include <cmath>

namespace {

const QColor palette[curvePaletteSize] = {
    QColor(209, 78, 75),   QColor(27, 61, 119),   QColor(57, 158, 164), QColor(246, 219, 101),
    QColor(0, 145, 31),    QColor(123, 83, 75),   QColor(246, 134, 34), QColor(77, 147, 202),
    QColor(148, 103, 189), QColor(227, 119, 194), QColor(154, 160, 30), QColor(23, 190, 207),
    QColor(128, 128, 128), QColor(150, 30, 90),   QColor(90, 210, 150), QColor(100, 80, 220),
};

double linearChannel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QColor curvePaletteColour(int index)
{
    return index >= 0 && index < curvePaletteSize ? palette[index] : palette[0];
}

QPen curvePalettePen(int index, qreal alpha)
{
    QColor colour = curvePaletteColour(index);
    colour.setAlphaF(alpha);
    QPen pen(colour, 3);
    pen.setCosmetic(true);
    return pen;
}

double relativeLuminance(const QColor &colour)
{
    return 0.2126 * linearChannel(colour.redF()) + 0.7152 * linearChannel(colour.greenF())
        + 0.0722 * linearChannel(colour.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &colour, const QColor &background, double minimum)
{
    if (contrastRatio(colour, background) >= minimum)
        return colour;
    const bool darken = relativeLuminance(background) > 0.18;
    QColor shade = colour.toHsl();
    const qreal alpha = colour.alphaF();
    for (int step = 0; step < 100; ++step) {
        const qreal lightness = shade.lightnessF() + (darken ? -0.01 : 0.01);
        shade.setHslF(shade.hslHueF(), shade.hslSaturationF(), std::clamp(lightness, 0.0, 1.0),
                      alpha);
        if (contrastRatio(shade, background) >= minimum)
            break;
    }
    return shade.toRgb();
}
