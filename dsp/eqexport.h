#pragma once

#include "dsp/peqdesign.h"
#include "dsp/xoverdesign.h"
#include "protocol/biquadsection.h"

#include <QString>
#include <QVector>

// One band or crossover section to export, named for the file's header.
struct EqExportSection
{
    QString name; // "EQ2", "HP section 1"
    BiquadSection section;
};

// Writes a channel's filters for other tools: as filter text (the format
// room measurement programs and PC equalisers read, and EqTextParser reads
// back) and as biquad coefficients at 96000 Hz in the block form
// "biquad1, b0=..., b1=..., b2=..., a1=..., a2=...,".
class EqExport
{
public:
    // The five bands of a channel as "Filter n: ON PK Fc ... Gain ... Q ..."
    // lines; numbers in their shortest exact form, so reading them back gives
    // the same bands.
    static QString bandsText(const QString &channel, const QVector<PEQSettings> &bands);

    // Crossover sections as text: every second-order low or high pass section
    // (which every Butterworth, Linkwitz-Riley, Bessel and 24 dB Chebyshev
    // section is) as "LPQ"/"HPQ" with its own frequency and Q; a section the
    // text format has no keyword for gets a comment pointing to the biquad
    // export.
    static QString sectionsText(const QString &channel, const QVector<EqExportSection> &sections);

    // Coefficients as the device runs them, after the 8.24 conversion. Identity
    // sections are left out; a1 and a2 carry the device's sign (see the
    // header the text starts with).
    static QString biquadText(const QString &channel, const QVector<EqExportSection> &sections);

    // The section the device runs for one designed on the host.
    static BiquadSection asDeviceRuns(const BiquadSection &section);

    // Sections of a channel, for the two exports above.
    static QVector<EqExportSection> bandSections(const QVector<PEQSettings> &bands,
                                                 const QVector<BiquadSection> &sections);
    static QVector<EqExportSection> crossoverSections(const XoverFilterSettings &highpass,
                                                      const XoverCoefficients &highpassSections,
                                                      const XoverFilterSettings &lowpass,
                                                      const XoverCoefficients &lowpassSections);
};
