#pragma once

#include <QtGlobal>

// Filter coefficients travel to the processor as signed 32-bit words with 24
// fractional bits: the range is -128 to just under +128 in steps of 2^-24.

// Scales by 2^24 and truncates toward zero; values beyond the 32-bit range
// saturate. Not-a-number has no meaningful word and is sent as 0.
qint32 toFixed824(double x);

double fromFixed824(qint32 n);
