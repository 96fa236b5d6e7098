// Draws the button and logo images of resources/images. Run on demand:
//   ror-imagegen <output dir> <path to Roboto-Regular.ttf>
// The PNGs it writes are committed; the program is not part of the build.

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

const QColor accent(0x25, 0x49, 0x80); // light theme accent
const QColor brightBlue(0x39, 0x77, 0xdf); // hover blue of the dark theme
const QColor white(Qt::white);
const QColor muteRed(0xff, 0x6b, 0x6b);

QPen roundPen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

using Painter = std::function<void(QPainter &)>;

bool save(const QString &dir, const QString &name, QSize size, const Painter &draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p);
    }
    const QString path = QDir(dir).filePath(name);
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Loudspeaker: magnet box and cone, facing right.
void drawSpeaker(QPainter &p, const QColor &color)
{
    QPainterPath body;
    body.moveTo(2.0, 7.0);
    body.lineTo(6.5, 7.0);
    body.lineTo(11.5, 2.5);
    body.lineTo(11.5, 17.5);
    body.lineTo(6.5, 13.0);
    body.lineTo(2.0, 13.0);
    body.closeSubpath();
    p.setPen(roundPen(color, 1.0));
    p.setBrush(color);
    p.drawPath(body);
}

void drawUnmuted(QPainter &p, const QColor &color)
{
    drawSpeaker(p, color);
    p.setPen(roundPen(color, 1.7));
    p.setBrush(Qt::NoBrush);
    // Two sound waves around the cone's centre.
    p.drawArc(QRectF(11.5 - 4.0, 10.0 - 4.0, 8.0, 8.0), -50 * 16, 100 * 16);
    p.drawArc(QRectF(11.5 - 7.5, 10.0 - 7.5, 15.0, 15.0), -50 * 16, 100 * 16);
}

void drawMuted(QPainter &p, const QColor &color, const QColor &cross)
{
    drawSpeaker(p, color);
    p.setPen(roundPen(cross, 1.8));
    p.drawLine(QPointF(14.5, 7.0), QPointF(20.0, 12.5));
    p.drawLine(QPointF(14.5, 12.5), QPointF(20.0, 7.0));
}

// Polarity: the phase sign (a slashed circle) and one period of a sine,
// starting upwards when not inverted and downwards when inverted.
void drawPolarity(QPainter &p, const QColor &color, bool inverted)
{
    p.setPen(roundPen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8.0, 9.5), 5.0, 5.0);
    p.drawLine(QPointF(3.0, 16.0), QPointF(13.0, 3.0));

    QPainterPath wave;
    const qreal x0 = 17.5, x1 = 29.0, mid = 9.5, amplitude = inverted ? 5.0 : -5.0;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const qreal t = qreal(i) / steps;
        const QPointF point(x0 + t * (x1 - x0), mid + amplitude * qSin(2.0 * M_PI * t));
        if (i == 0)
            wave.moveTo(point);
        else
            wave.lineTo(point);
    }
    p.drawPath(wave);
}

void drawCheckbox(QPainter &p, bool checked)
{
    const QRectF box(1.5, 1.5, 15.0, 15.0);
    if (checked) {
        p.setPen(QPen(brightBlue, 1.0));
        p.setBrush(accent);
        p.drawRoundedRect(box, 3.0, 3.0);
        p.setPen(roundPen(white, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(5.0, 9.2), QPointF(7.8, 12.0), QPointF(13.0, 6.0)}));
    } else {
        // A translucent fill keeps the box readable on white and on dark blue.
        p.setPen(QPen(QColor(0x8a, 0x99, 0xb3), 1.0));
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawRoundedRect(box, 3.0, 3.0);
    }
}

// A chevron that fills the image with a little margin, pointing down or up.
void drawChevron(QPainter &p, QSize size, const QColor &color, qreal width, bool down)
{
    const qreal m = width / 2.0 + 0.5;
    const qreal top = m, bottom = size.height() - m;
    const QPointF left(m, down ? top : bottom);
    const QPointF tip(size.width() / 2.0, down ? bottom : top);
    const QPointF right(size.width() - m, down ? top : bottom);
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({left, tip, right}));
}

void drawGear(QPainter &p, const QColor &color)
{
    const QPointF centre(14.0, 14.0);
    QPainterPath gear;
    gear.addEllipse(centre, 8.5, 8.5);
    const int teeth = 8;
    for (int i = 0; i < teeth; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-2.4, -12.0, 4.8, 6.0), 1.0, 1.0);
        QTransform rotation;
        rotation.translate(centre.x(), centre.y());
        rotation.rotate(i * 360.0 / teeth);
        gear = gear.united(rotation.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(centre, 3.6, 3.6);
    gear = gear.subtracted(hole);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(gear);
}

void drawExit(QPainter &p, const QColor &color)
{
    p.setPen(roundPen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    // Door frame open on the right, arrow leaving through it.
    p.drawPolyline(
        QPolygonF({QPointF(9.0, 3.0), QPointF(2.5, 3.0), QPointF(2.5, 16.0), QPointF(9.0, 16.0)}));
    p.drawLine(QPointF(7.0, 9.5), QPointF(17.5, 9.5));
    p.drawPolyline(QPolygonF({QPointF(13.5, 5.5), QPointF(17.5, 9.5), QPointF(13.5, 13.5)}));
}

// The logo is shown on both themes, so it carries its own dark-blue badge.
void drawLogo(QPainter &p, QSize size, const QString &family)
{
    const QRectF badge(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    QLinearGradient fill(badge.topLeft(), badge.bottomLeft());
    fill.setColorAt(0.0, QColor(0x2e, 0x5a, 0x9c));
    fill.setColorAt(1.0, QColor(0x1a, 0x37, 0x66));
    p.setPen(QPen(QColor(0x4a, 0x7c, 0xc9), 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(badge, 9.0, 9.0);

    // Emblem: level bars under a response curve.
    const qreal baseY = 54.0;
    const qreal heights[] = {12.0, 22.0, 30.0, 18.0, 9.0};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    for (int i = 0; i < 5; ++i)
        p.drawRoundedRect(QRectF(12.0 + i * 7.0, baseY - heights[i], 4.5, heights[i]), 1.5, 1.5);
    QPainterPath curve;
    curve.moveTo(9.0, 40.0);
    curve.cubicTo(20.0, 40.0, 24.0, 17.0, 32.0, 17.0);
    curve.cubicTo(40.0, 17.0, 44.0, 40.0, 50.0, 44.0);
    p.setPen(roundPen(white, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);

    QFont big(family);
    big.setPixelSize(30);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    p.setFont(big);
    p.setPen(white);
    p.drawText(QPointF(60.0, 38.0), QStringLiteral("ROR"));

    QFont small(family);
    small.setPixelSize(19);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 3.0);
    p.setFont(small);
    p.setPen(QColor(0xb4, 0xcb, 0xf0));
    p.drawText(QPointF(61.0, 60.0), QStringLiteral("Adad"));

    p.setPen(QPen(QColor(0x6e, 0x9b, 0xe0), 1.5));
    p.drawLine(QPointF(61.0, 45.0), QPointF(142.0, 45.0));
}

// Draws one image at `scale` times its size, named "<name>@<scale>x.png" for
// a scale above 1: Qt picks that file on a screen of that pixel ratio.
bool saveScaled(const QString &dir, const QString &name, QSize size, int scale, const Painter &draw)
{
    QString fileName = name + QStringLiteral(".png");
    if (scale > 1)
        fileName = name + QStringLiteral("@%1x.png").arg(scale);
    return save(dir, fileName, size * scale, [&](QPainter &p) {
        p.scale(scale, scale);
        draw(p);
    });
}

// The images of the dark theme's polarity button, and every image again at
// twice its size for HiDPI screens.
bool saveHiDpiImages(const QString &dir, const QString &family)
{
    const QSize mute(22, 20), polarity(31, 19), check(18, 18), gear(28, 28);
    const QColor lightPolarity(0x5b, 0x8c, 0xd6);
    const struct
    {
        const char *name;
        QSize size;
        Painter draw;
    } images[] = {
        {"checkbox_checked", check,
         [](QPainter &p) {
             drawCheckbox(p, true);
         }},
        {"checkbox_unchecked", check,
         [](QPainter &p) {
             drawCheckbox(p, false);
         }},
        {"unmuted", mute,
         [](QPainter &p) {
             drawUnmuted(p, accent);
         }},
        {"unmuted_blue", mute,
         [](QPainter &p) {
             drawUnmuted(p, white);
         }},
        {"muted", mute,
         [](QPainter &p) {
             drawMuted(p, white, muteRed);
         }},
        {"not_inverted", polarity,
         [&](QPainter &p) {
             drawPolarity(p, lightPolarity, false);
         }},
        // On the dark theme's blue button the light blue glyph was hard to see.
        {"not_inverted_blue", polarity,
         [](QPainter &p) {
             drawPolarity(p, white, false);
         }},
        {"inverted", polarity,
         [](QPainter &p) {
             drawPolarity(p, white, true);
         }},
        {"combobox_arrow", QSize(10, 7),
         [](QPainter &p) {
             drawChevron(p, QSize(10, 7), accent, 1.6, true);
         }},
        {"combobox_arrow_blue", QSize(12, 8),
         [](QPainter &p) {
             drawChevron(p, QSize(12, 8), white, 1.7, true);
         }},
        {"up_arrow_blue", QSize(11, 6),
         [](QPainter &p) {
             drawChevron(p, QSize(11, 6), white, 1.5, false);
         }},
        {"down_arrow_blue", QSize(11, 6),
         [](QPainter &p) {
             drawChevron(p, QSize(11, 6), white, 1.5, true);
         }},
        {"settings", gear,
         [](QPainter &p) {
             drawGear(p, accent);
         }},
        {"settings_blue", gear,
         [](QPainter &p) {
             drawGear(p, white);
         }},
        {"exit", QSize(20, 19),
         [](QPainter &p) {
             drawExit(p, accent);
         }},
        {"zero", gear,
         [](QPainter &) {
         }},
        {"logo", QSize(156, 73),
         [&](QPainter &p) {
             drawLogo(p, QSize(156, 73), family);
         }},
    };
    bool ok = saveScaled(dir, QStringLiteral("not_inverted_blue"), polarity, 1,
                         [](QPainter &p) { drawPolarity(p, white, false); });
    for (const auto &image : images)
        ok &= saveScaled(dir, QString::fromLatin1(image.name), image.size, 2, image.draw);
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output dir> <Roboto-Regular.ttf>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int fontId = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    if (families.isEmpty()) {
        std::fprintf(stderr, "cannot load the font %s\n", argv[2]);
        return 1;
    }
    const QString family = families.first();
    QDir().mkpath(dir);

    const QSize mute(22, 20), polarity(31, 19), check(18, 18), gear(28, 28);
    bool ok = saveHiDpiImages(dir, family);
    ok &= save(dir, "checkbox_checked.png", check, [](QPainter &p) { drawCheckbox(p, true); });
    ok &= save(dir, "checkbox_unchecked.png", check, [](QPainter &p) { drawCheckbox(p, false); });
    ok &= save(dir, "unmuted.png", mute, [](QPainter &p) { drawUnmuted(p, accent); });
    ok &= save(dir, "unmuted_blue.png", mute, [](QPainter &p) { drawUnmuted(p, white); });
    ok &= save(dir, "muted.png", mute, [](QPainter &p) { drawMuted(p, white, muteRed); });
    ok &= save(dir, "not_inverted.png", polarity,
               [](QPainter &p) { drawPolarity(p, QColor(0x5b, 0x8c, 0xd6), false); });
    ok &= save(dir, "inverted.png", polarity, [](QPainter &p) { drawPolarity(p, white, true); });
    ok &= save(dir, "combobox_arrow.png", QSize(10, 7),
               [](QPainter &p) { drawChevron(p, QSize(10, 7), accent, 1.6, true); });
    ok &= save(dir, "combobox_arrow_blue.png", QSize(12, 8),
               [](QPainter &p) { drawChevron(p, QSize(12, 8), white, 1.7, true); });
    ok &= save(dir, "up_arrow_blue.png", QSize(11, 6),
               [](QPainter &p) { drawChevron(p, QSize(11, 6), white, 1.5, false); });
    ok &= save(dir, "down_arrow_blue.png", QSize(11, 6),
               [](QPainter &p) { drawChevron(p, QSize(11, 6), white, 1.5, true); });
    ok &= save(dir, "settings.png", gear, [](QPainter &p) { drawGear(p, accent); });
    ok &= save(dir, "settings_blue.png", gear, [](QPainter &p) { drawGear(p, white); });
    ok &= save(dir, "exit.png", QSize(20, 19), [](QPainter &p) { drawExit(p, accent); });
    // The settings button's icon only reserves its size; the picture comes
    // from the style sheet.
    ok &= save(dir, "zero.png", gear, [](QPainter &) {});
    ok &= save(dir, "logo.png", QSize(156, 73),
               [&family](QPainter &p) { drawLogo(p, QSize(156, 73), family); });
    return ok ? 0 : 1;
}
