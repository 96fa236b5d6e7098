#pragma once

#include "dsp/response.h"
#include "dsp/xoverdesign.h"
#include "params/node.h"

#include <QVector>

#include <array>

class IIRCoeffsNode;

// One crossover filter of an output channel, "HP" or "LP": its settings, its
// four sections and their response over the shared frequency grid. One device
// parameter, carried as an 86-byte record.
class XoverFilterNode : public Node
{
public:
    XoverFilterNode(const BuildContext &context, const QString &name);

    QByteArray valueBytes() const override;
    // Takes the device's values as they are (no redesign); refuses records of
    // the wrong length, an unknown type or a non-finite frequency.
    bool setFromBytes(const QByteArray &bytes) override;
    void writeJson(QJsonObject &parentObject) const override;
    // Takes type and frequency and redesigns; the stored sections are ignored.
    void readJson(const QJsonObject &parentObject) override;

    XoverFilterSettings settings() const { return m_settings; }
    XoverCoefficients coefficients() const { return m_coefficients; }
    // Stores both as given, without redesign and without writing them.
    void set(const XoverFilterSettings &settings, const XoverCoefficients &coefficients);
    // A user edit: stores both and queues the filter for writing.
    void edit(const XoverFilterSettings &settings, const XoverCoefficients &coefficients);
    const QVector<FreqPair> &response() const { return m_response; }
    // "Type" and "Freq" as the tree view shows them.
    QList<Detail> details() const override;

    std::array<IIRCoeffsNode *, 4> blocks {};

private:
    // Brings the coefficient rows and the response curve in line with the values held.
    void refresh();

    XoverFilterSettings m_settings;
    XoverCoefficients m_coefficients;
    FrequencyGrid m_grid;
    QVector<FreqPair> m_response;
};
