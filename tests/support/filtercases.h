#pragma once

#include "dsp/peqdesign.h"
#include "dsp/xoverdesign.h"

#include <QMetaType>

// Table cells wrap the settings, so the filter tests do not claim the
// settings' own meta-type ids.
struct XoverCase
{
    XoverFilterSettings settings;
};
struct PEQCase
{
    PEQSettings settings;
};
Q_DECLARE_METATYPE(XoverCase)
Q_DECLARE_METATYPE(PEQCase)
