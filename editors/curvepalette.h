#pragma once

#include <QPen>

// The pen of the filter editors' curve `index`: a fixed palette of eight
// colours (the ninth curve and beyond take the first), width 3, cosmetic.
QPen curvePalettePen(int index, qreal alpha = 1.0);
