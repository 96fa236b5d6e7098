#pragma once

#include "dsp/eqtextdocument.h"

#include <QByteArray>
#include <QtGlobal>

// Reads the filter text of room measurement programs ("Filter Settings file",
// "Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 4.00") and of PC equalisers
// ("Preamp: -6 dB", "Filter: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.71", the short
// form "Filter 1: ON PK Fc 168.55, -2.98, 0.94").
//
// Text: UTF-8 or Latin-1 (UTF-16 with a byte order mark, as some editors save
// it), LF or CRLF, spaces and tabs in any mix, keywords in any case. Lines
// other than "Preamp:" and "Filter n:" are headers or free text and ignored. A
// broken line gives an error with its line number and only that line is
// skipped.
class EqTextParser
{
public:
    // Real files are a few kilobytes; anything this large is not one.
    static constexpr qint64 MaxBytes = 1024 * 1024;

    static EqTextDocument parse(const QByteArray &bytes);

    // Q of a peak given by its bandwidth in octaves ("BW Oct 0.167"), the
    // analogue relation both formats use: Q = sqrt(2^N) / (2^N - 1).
    static double qFromOctaves(double octaves);
};
