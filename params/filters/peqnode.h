#pragma once

#include "dsp/peqdesign.h"
#include "dsp/response.h"
#include "params/jsonread.h"
#include "params/node.h"

#include <QVector>

class IIRCoeffsNode;

// One band "EQ1".."EQ5" of a channel's parametric equaliser: its settings, its
// section and the section's response over the shared frequency grid. One
// device parameter, carried as a 33-byte record.
class PEQNode : public Node
{
public:
    // `bandNumber` counts from 1; it is the index of the band's address.
    PEQNode(const BuildContext &context, int bandNumber);
    Kind kind() const override { return Kind::EqualizerBand; }

    QByteArray valueBytes() const override;
    // Takes the device's values as they are (no redesign); refuses records of
    // the wrong length, an unknown type or non-finite gain, frequency or q.
    bool setFromBytes(const QByteArray &bytes) override;
    void writeJson(QJsonObject &parentObject) const override;
    // Takes type, frequency, q and gain and redesigns; stored coefficients are ignored.
    void readJson(const QJsonObject &parentObject) override;
    // What readJson would make of `json`, changing nothing; when it is used,
    // *settings holds the band it would take. An unknown type reads as no
    // filter (clamped, about "Type").
    JsonRead checkJson(const QJsonValue &json, PEQSettings *settings) const;

    PEQSettings settings() const { return m_settings; }
    BiquadSection coefficients() const { return m_coefficients; }
    // Stores both as given, without redesign and without writing them.
    void set(const PEQSettings &settings, const BiquadSection &section);
    // A user edit: stores both and queues the band for writing.
    void edit(const PEQSettings &settings, const BiquadSection &section);
    // The response of the section as the device runs it (after the 8.24
    // conversion of the record).
    const QVector<FreqPair> &response() const;
    // The response of the band the settings design, before any conversion.
    const QVector<FreqPair> &designedResponse() const;
    // "Type", "Freq", "Q" and "Gain" as the tree view shows them.
    QList<Detail> details() const override;

    IIRCoeffsNode *coeffsNode = nullptr;

private:
    // Brings the coefficient rows in line; the responses and the channel's
    // sum follow when they are next asked for.
    void refresh();
    void evaluateResponses() const;

    PEQSettings m_settings;
    BiquadSection m_coefficients;
    FrequencyGrid m_grid;
    // Evaluated on demand: a read-all sets every band, and most are never
    // drawn before they change again.
    mutable bool m_responsesStale = true;
    mutable QVector<FreqPair> m_response;
    mutable QVector<FreqPair> m_designedResponse;
};
