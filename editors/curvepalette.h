#pragma once

#include <QColor>
#include <QPen>

// The colours of the filter editors' curves: one per output channel, sixteen
// in all, the first eight the editors' original palette.
constexpr int curvePaletteSize = 16;

// Colour `index` as designed; an index outside the palette takes the first.
QColor curvePaletteColour(int index);

// The pen of the filter editors' curve `index`: its palette colour, width 3,
// cosmetic.
QPen curvePalettePen(int index, qreal alpha = 1.0);

// Relative luminance and contrast ratio as the web accessibility guidelines
// define them (sRGB, 1:1 to 21:1).
double relativeLuminance(const QColor &colour);
double contrastRatio(const QColor &a, const QColor &b);

// The colour itself when it reaches `minimum` contrast against the
// background, else the nearest shade of it (same hue, darker on a light
// background, lighter on a dark one) that does. Alpha is kept.
QColor readableOn(const QColor &colour, const QColor &background, double minimum = 3.0);
