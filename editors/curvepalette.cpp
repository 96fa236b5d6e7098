#include "editors/curvepalette.h"

#include <QColor>

namespace {
const QColor palette[] = {
    QColor(209, 78, 75), QColor(27, 61, 119), QColor(57, 158, 164), QColor(246, 219, 101),
    QColor(0, 145, 31),  QColor(123, 83, 75), QColor(246, 134, 34), QColor(77, 147, 202),
};
constexpr int paletteSize = int(sizeof palette / sizeof palette[0]);
} // namespace

QPen curvePalettePen(int index, qreal alpha)
{
    QColor colour = index >= 0 && index < paletteSize ? palette[index] : palette[0];
    colour.setAlphaF(alpha);
    QPen pen(colour, 3);
    pen.setCosmetic(true);
    return pen;
}
