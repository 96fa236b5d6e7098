#pragma once

#include <QString>

class PEQSNode;
class XoverNode;

// The export texts of a channel's filters as its nodes hold them (after a
// device read, the device's own coefficients): filter text, or biquads as the
// device runs them. `channel` names the channel in the header.
QString peqExportText(const PEQSNode &peq, const QString &channel, bool biquad);
QString xoverExportText(const XoverNode &xover, const QString &channel, bool biquad);
