#pragma once

#include <QByteArray>

// Filter texts shaped like real ones, shared by the import tests and the
// fit benchmark.

// A room correction of a measurement program: nine filters, most of them
// narrow bass cuts, a shelf and a broad treble cut.
inline QByteArray roomCorrectionNineFilters()
{
    return "Filter Settings file\r\n"
           "\r\n"
           "Room EQ V5.20\r\n"
           "Dated: 02.11.2026 21:40:12\r\n"
           "\r\n"
           "Notes:Left speaker, listening position\r\n"
           "\r\n"
           "Equaliser: Generic\r\n"
           "Left LP.mdat\r\n"
           "Filter  1: ON  PK       Fc   38.2 Hz  Gain  -7.4 dB  Q  6.20\r\n"
           "Filter  2: ON  PK       Fc   55.0 Hz  Gain  -4.1 dB  Q  9.50\r\n"
           "Filter  3: ON  PK       Fc   83.5 Hz  Gain -10.8 dB  Q  7.10\r\n"
           "Filter  4: ON  PK       Fc  121.0 Hz  Gain   3.2 dB  Q  4.00\r\n"
           "Filter  5: ON  PK       Fc  168.0 Hz  Gain  -5.6 dB  Q  5.80\r\n"
           "Filter  6: ON  LS       Fc  250.0 Hz  Gain   2.0 dB\r\n"
           "Filter  7: ON  PK       Fc  402.0 Hz  Gain  -1.5 dB  Q  2.10\r\n"
           "Filter  8: ON  PK       Fc 2300.0 Hz  Gain   1.2 dB  Q  1.40\r\n"
           "Filter  9: ON  PK       Fc 9100.0 Hz  Gain  -2.6 dB  Q  0.90\r\n"
           "Filter 10: ON  None\r\n";
}

// A speaker correction as published for PC equalisers: preamp, a high pass
// with its own Q, twenty filters across the whole range.
inline QByteArray speakerCorrectionTwentyFilters()
{
    return "Preamp: -5.3 dB\n"
           "Filter 1: ON HPQ Fc 41.5 Hz Q 1.05\n"
           "Filter 2: ON PK Fc 64 Hz Gain -3.9 dB Q 4.2\n"
           "Filter 3: ON PK Fc 97 Hz Gain 2.4 dB Q 1.7\n"
           "Filter 4: ON PK Fc 142 Hz Gain -6.2 dB Q 6.5\n"
           "Filter 5: ON LSC Fc 180 Hz Gain 1.8 dB Q 0.71\n"
           "Filter 6: ON PK Fc 265 Hz Gain -2.1 dB Q 3.1\n"
           "Filter 7: ON PK Fc 390 Hz Gain 1.1 dB Q 5.0\n"
           "Filter 8: ON PK Fc 610 Hz Gain -3.4 dB Q 2.6\n"
           "Filter 9: ON PK Fc 880 Hz Gain 0.9 dB Q 8.0\n"
           "Filter 10: ON PK Fc 1240 Hz Gain 2.7 dB Q 3.9\n"
           "Filter 11: ON PK Fc 1710 Hz Gain -1.6 dB Q 7.2\n"
           "Filter 12: ON PK Fc 2350 Hz Gain -4.4 dB Q 2.2\n"
           "Filter 13: ON PK Fc 3050 Hz Gain 1.9 dB Q 4.8\n"
           "Filter 14: ON PK Fc 3900 Hz Gain -2.8 dB Q 5.5\n"
           "Filter 15: ON PK Fc 5200 Hz Gain 3.3 dB Q 2.0\n"
           "Filter 16: ON PK Fc 6700 Hz Gain -1.2 dB Q 9.0\n"
           "Filter 17: ON PK Fc 8400 Hz Gain -3.7 dB Q 3.3\n"
           "Filter 18: ON PK Fc 11000 Hz Gain 2.2 dB Q 1.5\n"
           "Filter 19: ON HSC Fc 13500 Hz Gain -2.5 dB Q 0.8\n"
           "Filter 20: ON PK Fc 16500 Hz Gain -4.9 dB Q 2.4\n";
}
