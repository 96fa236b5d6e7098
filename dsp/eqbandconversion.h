#pragma once

#include "dsp/eqtextdocument.h"
#include "dsp/peqdesign.h"
#include "protocol/biquadsection.h"

#include <QString>
#include <QStringList>

// One filter of a filter text as a band of the device, when the device has a
// band of that kind.
struct EqBandCandidate
{
    bool possible = false;
    PEQSettings settings; // the band as converted, before the device's limits
    QString conversion; // what changed on the way; empty when nothing did
    QString impossible; // why there is no band, when !possible
};

// Meaning of each keyword, as the two formats document it, and the band of
// the device (at its 96000 Hz) that has the same response:
//
// - PK (PEQ): the cookbook peaking filter with centre frequency, gain and Q;
//   "BW Oct N" is turned into Q by the parser. Same as the device's Peak.
// - LSC / HSC with Q: the cookbook shelf whose Fc is the centre frequency,
//   where the response is half the shelf gain in dB. Same as the device's
//   Low / High Shelf with that Q. With a slope in dB per octave instead of a
//   Q ("LSC 20 dB") there is no band: the slope does not fix one Q.
// - LS / HS, "LS 12dB" / "HS 12dB": a second-order shelf at its steepest
//   monotonic slope (cookbook S = 1, Q 0.7071, or the Q the line gives) whose
//   Fc is the corner frequency: the frequency of the pole pair (for a boost)
//   or zero pair (for a cut) on the shelf's plateau side, where the response
//   of a large boost is 3 dB short of the plateau. The cookbook places those
//   pairs a factor 10^(|gain|/80) (the fourth root of the linear gain) below
//   (low shelf) or above (high shelf) the centre, on the bilinear transform's
//   warped frequency axis. So the device's centre frequency f0 follows from
//   tan(pi f0 / 96000) = tan(pi Fc / 96000) * 10^(+-|gain|/80), + for a low
//   shelf, - for a high shelf. Taking the plateau side for cuts too makes a
//   cut the exact inverse of the boost with the same numbers.
// - "LS 6dB" / "HS 6dB": first-order shelves. The device's shelves are second
//   order, so there is no band; nor for any other slope.
// - LP / HP: 12 dB/octave with Q 0.7071 at the corner frequency: the device's
//   "Low pass 12 dB" / "High pass 12 dB".
// - LPQ / HPQ: the same with a given Q. The device's pass bands have Q 0.7071
//   and cannot keep another Q; the conversion says so.
// - AP: the cookbook second-order all-pass with Fc and Q: "All Pass 360".
// - BP, NO and every other keyword: no band on this device.
class EqBandConversion
{
public:
    static constexpr double SampleRate = 96000.0;
    static constexpr double ButterworthQ = 0.7071067811865476;

    static EqBandCandidate convert(const EqTextFilter &filter);

    // The filter as its format defines it, as one section at 96000 Hz (the
    // device's sign convention). False when there is none to compare with:
    // a kind this code has no definition of, or Fc at or above 48000 Hz.
    static bool sourceSection(const EqTextFilter &filter, BiquadSection *section);

    // Holds a band within the device's limits (frequency 10..25000 Hz, gain
    // -20..12 dB, Q 0.5..50, for the values the type uses); one text per value
    // that changed, e.g. "gain 14 dB to 12 dB".
    static QStringList clampToDevice(PEQSettings *settings);
};
