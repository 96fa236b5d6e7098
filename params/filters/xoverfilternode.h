#pragma once

#include "dsp/response.h"
#include "dsp/xoverdesign.h"
#include "params/jsonread.h"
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
    Kind kind() const override { return Kind::CrossoverFilter; }

    QByteArray valueBytes() const override;
    // Takes the device's values as they are (no redesign); refuses records of
    // the wrong length, an unknown type or a non-finite frequency.
    bool setFromBytes(const QByteArray &bytes) override;
    void writeJson(QJsonObject &parentObject) const override;
    // Takes type and frequency and redesigns; the stored sections are ignored.
    void readJson(const QJsonObject &parentObject) override;
    // What readJson would make of `json`, changing nothing; when it is used,
    // *settings holds the filter it would take (its direction stays). An
    // unknown type reads as no filter (clamped, about "Type").
    JsonRead checkJson(const QJsonValue &json, XoverFilterSettings *settings) const;

    XoverFilterSettings settings() const { return m_settings; }
    XoverCoefficients coefficients() const { return m_coefficients; }
    // Stores both as given, without redesign and without writing them.
    void set(const XoverFilterSettings &settings, const XoverCoefficients &coefficients);
    // A user edit: stores both and queues the filter for writing.
    void edit(const XoverFilterSettings &settings, const XoverCoefficients &coefficients);
    // The response of the coefficients as the device runs them (after the
    // 8.24 conversion of the record).
    const QVector<FreqPair> &response() const;
    // The response of the filter the settings design, before any conversion.
    const QVector<FreqPair> &designedResponse() const;
    // "Type" and "Freq" as the tree view shows them.
    QList<Detail> details() const override;

    std::array<IIRCoeffsNode *, 4> blocks {};

private:
    // Brings the coefficient rows in line with the values held; the response
    // curves follow when they are next asked for.
    void refresh();
    void evaluateResponses() const;

    XoverFilterSettings m_settings;
    XoverCoefficients m_coefficients;
    FrequencyGrid m_grid;
    // Evaluated on demand: a read-all sets every filter, and most are never
    // drawn before they change again.
    mutable bool m_responsesStale = true;
    mutable QVector<FreqPair> m_response;
    mutable QVector<FreqPair> m_designedResponse;
};
