#include "dsp/eqexport.h"

#include "dsp/filtertexts.h"
#include "protocol/fixedpoint.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double sampleRate = 96000.0;
// Relative tolerance for recognising the pattern of a pass section's numerator.
constexpr double PatternTolerance = 1e-9;

QString num(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString bandLine(int n, const PEQSettings &s)
{
    const QString head = QStringLiteral("Filter %1: ON ").arg(n);
    const QString fc = QStringLiteral("Fc %1 Hz").arg(num(s.frequency));
    const QString gain = QStringLiteral(" Gain %1 dB").arg(num(s.gain));
    const QString q = QStringLiteral(" Q %1").arg(num(s.q));
    switch (PEQType(s.type)) {
    case PEQType::Peak:
        return head + QStringLiteral("PK ") + fc + gain + q;
    case PEQType::LowShelf:
    case PEQType::Subwoofer:
        return head + QStringLiteral("LSC ") + fc + gain + q;
    case PEQType::HighShelf:
        return head + QStringLiteral("HSC ") + fc + gain + q;
    case PEQType::AllPass360:
        return head + QStringLiteral("AP ") + fc + q;
    case PEQType::LowPass12:
        return head + QStringLiteral("LP ") + fc;
    case PEQType::HighPass12:
        return head + QStringLiteral("HP ") + fc;
    case PEQType::AllPass180:
        // A first-order all-pass; the text format's AP is second order.
        return QStringLiteral("# Filter %1: All Pass 180 at %2 Hz has no keyword in this format; "
                              "see the biquad export")
            .arg(n)
            .arg(num(s.frequency));
    case PEQType::None:
        break;
    }
    return head + QStringLiteral("None");
}

bool near(double a, double b)
{
    return std::fabs(a - b) <= PatternTolerance * std::max(1.0, std::fabs(b));
}

// A cookbook low or high pass section: b0 = b2 and b1 = +-2 b0. Frequency and
// Q come back from the feedback terms: a2 = -(1 - alpha)/(1 + alpha) and
// a1 = 2 cos(w)/(1 + alpha), alpha = sin(w)/(2Q).
bool passLine(const BiquadSection &s, QString *line)
{
    const bool lowpass = near(s.b1, 2.0 * s.b0);
    const bool highpass = near(s.b1, -2.0 * s.b0);
    if (s.a2 == 0.0 || !near(s.b2, s.b0) || !(lowpass || highpass))
        return false;
    // Unity gain in the pass band (0 Hz or half the sample rate): a section
    // with a gain of its own (Chebyshev 12) is not one of the text's filters.
    const double passGain = lowpass ? (s.b0 + s.b1 + s.b2) / (1.0 - s.a1 - s.a2)
                                    : (s.b0 - s.b1 + s.b2) / (1.0 + s.a1 - s.a2);
    if (!near(passGain, 1.0))
        return false;
    const double alpha = (1.0 + s.a2) / (1.0 - s.a2);
    const double cs = s.a1 * (1.0 + alpha) / 2.0;
    if (!(alpha > 0.0) || cs <= -1.0 || cs >= 1.0)
        return false;
    const double w = std::acos(cs);
    const double frequency = w * sampleRate / (2.0 * pi);
    const double q = std::sin(w) / (2.0 * alpha);
    *line = QStringLiteral("ON %1 Fc %2 Hz Q %3")
                .arg(lowpass ? QStringLiteral("LPQ") : QStringLiteral("HPQ"))
                .arg(frequency, 0, 'f', 4)
                .arg(q, 0, 'f', 6);
    return true;
}

QString header(const QString &what, const QString &channel)
{
    return QStringLiteral("Filter Settings file\n\nROR Adad %1 export\nNotes: %2, sample rate "
                          "96000 Hz\nEqualiser: Generic\n\n")
        .arg(what, channel);
}

} // namespace

QString EqExport::bandsText(const QString &channel, const QVector<PEQSettings> &bands)
{
    QStringList lines;
    for (int i = 0; i < bands.size(); ++i)
        lines.append(bandLine(i + 1, bands[i]));
    return header(QStringLiteral("equaliser"), channel) + lines.join(QLatin1Char('\n'))
        + QLatin1Char('\n');
}

QString EqExport::sectionsText(const QString &channel, const QVector<EqExportSection> &sections)
{
    QStringList lines;
    int n = 0;
    for (const EqExportSection &s : sections) {
        if (s.section.isIdentity())
            continue;
        QString line;
        if (passLine(s.section, &line))
            lines.append(QStringLiteral("Filter %1: %2").arg(++n).arg(line));
        else
            lines.append(QStringLiteral("# %1: no keyword in this format for this section; see "
                                        "the biquad export")
                             .arg(s.name));
    }
    if (lines.isEmpty())
        lines.append(QStringLiteral("# no active sections"));
    return header(QStringLiteral("crossover"), channel) + lines.join(QLatin1Char('\n'))
        + QLatin1Char('\n');
}

BiquadSection EqExport::asDeviceRuns(const BiquadSection &s)
{
    BiquadSection r;
    r.a1 = fromFixed824(toFixed824(s.a1));
    r.a2 = fromFixed824(toFixed824(s.a2));
    r.b0 = fromFixed824(toFixed824(s.b0));
    r.b1 = fromFixed824(toFixed824(s.b1));
    r.b2 = fromFixed824(toFixed824(s.b2));
    return r;
}

QString EqExport::biquadText(const QString &channel, const QVector<EqExportSection> &sections)
{
    QStringList head {
        QStringLiteral("# ROR Adad biquad export: %1").arg(channel),
        QStringLiteral("# Sample rate 96000 Hz; coefficients as the device runs them (8.24 fixed "
                       "point, shortest exact decimal)."),
        QStringLiteral("# Sign convention: a1 and a2 are the negated feedback terms, as the device "
                       "and most DSP tools that read this form use them:"),
        QStringLiteral("#   y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2],"),
        QStringLiteral("#   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2)."),
        QStringLiteral("# For the textbook form 1 + a1 z^-1 + a2 z^-2, negate a1 and a2."),
    };
    QStringList blocks;
    int n = 0;
    for (const EqExportSection &s : sections) {
        if (s.section.isIdentity())
            continue;
        const BiquadSection d = asDeviceRuns(s.section);
        ++n;
        head.append(QStringLiteral("# biquad%1: %2").arg(n).arg(s.name));
        blocks.append(QStringLiteral("biquad%1,\nb0=%2,\nb1=%3,\nb2=%4,\na1=%5,\na2=%6,")
                          .arg(n)
                          .arg(num(d.b0), num(d.b1), num(d.b2), num(d.a1), num(d.a2)));
    }
    if (blocks.isEmpty())
        head.append(QStringLiteral("# no active sections"));
    return head.join(QLatin1Char('\n')) + QLatin1Char('\n')
        + (blocks.isEmpty() ? QString() : blocks.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

QVector<EqExportSection> EqExport::bandSections(const QVector<PEQSettings> &bands,
                                                const QVector<BiquadSection> &sections)
{
    QVector<EqExportSection> out;
    for (int i = 0; i < bands.size() && i < sections.size(); ++i) {
        const PEQSettings &b = bands[i];
        out.append({QStringLiteral("EQ%1 %2 %3 Hz %4 dB Q %5")
                        .arg(i + 1)
                        .arg(peqEditorLabel(b.type), num(b.frequency), num(b.gain), num(b.q)),
                    sections[i]});
    }
    return out;
}

QVector<EqExportSection> EqExport::crossoverSections(const XoverFilterSettings &hp,
                                                     const XoverCoefficients &hpSections,
                                                     const XoverFilterSettings &lp,
                                                     const XoverCoefficients &lpSections)
{
    QVector<EqExportSection> out;
    const auto add = [&out](const QString &which, const XoverFilterSettings &s,
                            const XoverCoefficients &c) {
        for (std::size_t i = 0; i < c.size(); ++i)
            out.append({QStringLiteral("%1 %2 %3 Hz section %4")
                            .arg(which, xoverShortLabel(s.type), num(s.frequency))
                            .arg(i + 1),
                        c[i]});
    };
    add(QStringLiteral("HP"), hp, hpSections);
    add(QStringLiteral("LP"), lp, lpSections);
    return out;
}
