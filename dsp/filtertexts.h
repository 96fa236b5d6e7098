#pragma once

#include <QString>
#include <QtGlobal>

// The words users see for the filter types, apart from the maths and the
// stable preset names of peqdesign.h and xoverdesign.h. They are here, low,
// because the exports and the import plan (dsp), the tree of parameters and
// the command line (params) and the editors all show them. A type out of
// range gives the words of type 0.

QString peqEditorLabel(quint32 type); // "Low pass 12 dB"
QString peqTreeLabel(quint32 type); // "Low Order"
QString xoverShortLabel(quint32 type); // "BW 12"
QString xoverLongLabel(quint32 type); // "Butterworth, 12 dB/oct"
