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
    const XoverFilterNode *hp = xover.highpass;
    const XoverFilterNode *lp = xover.lowpass;
    const QVector<EqExportSection> sections =
        EqExport::crossoverSections(hp ? hp->settings() : XoverFilterSettings {},
                                    hp ? hp->coefficients() : XoverCoefficients {},
                                    lp ? lp->settings() : XoverFilterSettings {},
                                    lp ? lp->coefficients() : XoverCoefficients {});
    return biquad ? EqExport::biquadText(channel, sections)
                  : EqExport::sectionsText(channel, sections);
}
