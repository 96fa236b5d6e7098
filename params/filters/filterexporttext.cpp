#include "params/filters/filterexporttext.h"

#include "dsp/eqexport.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"

QString peqExportText(const PEQSNode &peq, const QString &channel, bool biquad)
{
    QVector<PEQSettings> bands;
    QVector<BiquadSection> sections;
    for (int k = 0; k < PEQSNode::bandCount; ++k) {
        const PEQNode *band = peq.band(k);
        bands.append(band ? band->settings() : PEQSettings {});
        sections.append(band ? band->coefficients() : BiquadSection {});
    }
    if (biquad)
        return EqExport::biquadText(channel, EqExport::bandSections(bands, sections));
    return EqExport::bandsText(channel, bands);
}

QString xoverExportText(const XoverNode &xover, const QString &channel, bool biquad)
{
    const XoverFilterSettings hp =
        xover.highpass ? xover.highpass->settings() : XoverFilterSettings {};
    const XoverFilterSettings lp =
        xover.lowpass ? xover.lowpass->settings() : XoverFilterSettings {};
    if (biquad) {
        // The coefficients the nodes hold: after a device read, the device's own.
        return EqExport::biquadText(
            channel,
            EqExport::crossoverSections(
                hp, xover.highpass ? xover.highpass->coefficients() : XoverCoefficients {}, lp,
                xover.lowpass ? xover.lowpass->coefficients() : XoverCoefficients {}));
    }
    // The text gives each section by frequency and Q, which the design holds
    // exactly; quantised coefficients would blur the pattern they are read from.
    return EqExport::sectionsText(
        channel, EqExport::crossoverSections(hp, designXoverFilter(hp), lp, designXoverFilter(lp)));
}
