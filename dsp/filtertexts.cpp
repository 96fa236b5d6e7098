#include "dsp/filtertexts.h"

#include "protocol/filtersettings.h"

namespace {

struct PEQTexts
{
    const char *editorLabel;
    const char *treeLabel;
};

constexpr PEQTexts peqTexts[peqTypeCount] = {
    {"None", "None"},
    {"Low Shelf", "Low Shelf"},
    {"High Shelf", "High Shelf"},
    {"Peak", "Peak"},
    {"All Pass 180", "All 180"},
    {"All Pass 360", "All 360"},
    {"Low pass 12 dB", "Low Order"},
    {"High pass 12 dB", "High Order"},
    {"Subwoofer", "Subwoofer"},
};

struct XoverTexts
{
    const char *shortLabel;
    const char *longLabel;
};

constexpr XoverTexts xoverTexts[xoverTypeCount] = {
    {"None", "None"},
    {"BW 6", "Butterworth, 6 dB/oct"},
    {"BW 12", "Butterworth, 12 dB/oct"},
    {"BW 18", "Butterworth, 18 dB/oct"},
    {"BW 24", "Butterworth, 24 dB/oct"},
    {"LR 12", "Linkwitz-Riley, 12 dB/oct"},
    {"LR 24", "Linkwitz-Riley, 24 dB/oct"},
    {"CH 12", "Chebyshev, 12 dB/oct"},
    {"CH 24", "Chebyshev, 24 dB/oct"},
    {"BS 12", "Bessel, 12 dB/oct"},
    {"BS 24", "Bessel, 24 dB/oct"},
};

const PEQTexts &peqTextsOf(quint32 type)
{
    return peqTexts[type < peqTypeCount ? type : 0];
}

const XoverTexts &xoverTextsOf(quint32 type)
{
    return xoverTexts[type < xoverTypeCount ? type : 0];
}

} // namespace

QString peqEditorLabel(quint32 type)
{
    return QString::fromLatin1(peqTextsOf(type).editorLabel);
}

QString peqTreeLabel(quint32 type)
{
    return QString::fromLatin1(peqTextsOf(type).treeLabel);
}

QString xoverShortLabel(quint32 type)
{
    return QString::fromLatin1(xoverTextsOf(type).shortLabel);
}

QString xoverLongLabel(quint32 type)
{
    return QString::fromLatin1(xoverTextsOf(type).longLabel);
}
