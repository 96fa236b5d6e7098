#pragma once

#include <QString>
#include <QVector>

// What a filter text file holds: the "Filter Settings" export of room
// measurement programs and the configuration text of PC equalisers (the
// format that headphone and speaker correction databases publish). Filled by
// EqTextParser; plain data, so the conversion, the fit and the tests can build
// documents without text.

// The filter keywords of the two formats, by meaning.
enum class EqTextType {
    Peak, // PK (also PEQ): centre frequency, gain, Q
    LowShelfCentre, // LSC: centre (half-gain) frequency, gain, Q or a slope
    HighShelfCentre, // HSC
    LowShelfCorner, // LS, "LS 12dB", "LS 6dB": corner frequency, gain, slope
    HighShelfCorner, // HS
    LowPass, // LP: 12 dB/octave, Q 0.7071
    HighPass, // HP
    LowPassQ, // LPQ: 12 dB/octave with a given Q
    HighPassQ, // HPQ
    AllPass, // AP: second-order all-pass with Q
    BandPass, // BP
    Notch, // NO
    Other, // any other keyword: kept so the report can name it
};

struct EqTextFilter
{
    int line = 0; // 1-based line of the file
    int number = 0; // the number after "Filter"; 0 when the line has none
    QString typeText; // the type as written, e.g. "LS 12dB"
    EqTextType type = EqTextType::Other;
    double frequency = 0.0; // Hz
    double gain = 0.0; // dB
    double q = 0.0;
    double slopeDb = 0.0; // shelf slope in dB per octave; 0 when none was given
    bool hasGain = false;
    bool hasQ = false;

    // "Filter 3 (line 7): PK 1000 Hz -3 dB Q 2" for reports.
    QString describe() const;
};

// A line the parser skipped or did not take into account, with its reason.
struct EqTextLineMessage
{
    int line = 0;
    QString text;
};

struct EqTextDocument
{
    QVector<EqTextFilter> filters; // switched-on filters, in file order
    QVector<EqTextLineMessage> errors; // broken lines; each skipped alone
    QVector<EqTextLineMessage> notes; // commands this tool does not apply
    int switchedOff = 0; // "OFF" filters and "None" types, skipped
    bool hasPreamp = false;
    double preampDb = 0.0; // sum of every "Preamp:" line
    // Non-empty when the whole file was refused (too large, not text); then
    // nothing else is filled.
    QString refusal;
};
