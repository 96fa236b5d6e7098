#include "params/filters/peqnode.h"

#include "dsp/filtertexts.h"
#include "params/filters/filterpreset.h"
#include "params/filters/iircoeffsnode.h"
#include "params/filters/peqsnode.h"
#include "protocol/addressids.h"
#include "protocol/filterrecords.h"

#include <QJsonValue>

PEQNode::PEQNode(const BuildContext &context, int bandNumber)
    : Node(context, QString("EQ%1").arg(bandNumber), NodeAddress(AddressId::PeqBand, bandNumber))
    , m_grid(context.frequencyGrid)
{
    coeffsNode = makeChild<IIRCoeffsNode>(QString("Coeffs")).get();

    m_coefficients = designPEQ(m_settings);
    refresh();
    registerParam();
}

QByteArray PEQNode::valueBytes() const
{
    return encodePEQRecord(m_settings, m_coefficients);
}

bool PEQNode::setFromBytes(const QByteArray &bytes)
{
    PEQSettings settings;
    BiquadSection section;
    if (!decodePEQRecord(bytes, &settings, &section))
        return false;
    set(settings, section);
    setConfirmed(bytes);
    return true;
}

void PEQNode::writeJson(QJsonObject &parentObject) const
{
    QJsonObject object;
    // The token of an unknown type is "NONE".
    object.insert("Type", peqPresetToken(m_settings.type));
    object.insert("Freq", m_settings.frequency);
    object.insert("Q", m_settings.q);
    object.insert("Gain", m_settings.gain);
    object.insert("Coeffs", sectionToJson(m_coefficients));
    parentObject.insert(name, object);
}

void PEQNode::readJson(const QJsonObject &parentObject)
{
    PEQSettings settings;
    if (checkJson(parentObject.value(name), &settings).isUsed())
        set(settings, designPEQ(settings));
}

JsonRead PEQNode::checkJson(const QJsonValue &json, PEQSettings *settings) const
{
    QJsonObject object;
    QString type;
    const JsonRead read = checkFilterEntry(json, &object, &type);
    if (!read.isUsed())
        return read;
    PEQSettings taken = m_settings;
    for (const JsonRead &number :
         {checkBoundedNumber(object, QStringLiteral("Freq"), PresetFilterFrequencyMin,
                             PresetFilterFrequencyMax, &taken.frequency),
          checkBoundedNumber(object, QStringLiteral("Q"), PresetBandQMin, PresetBandQMax, &taken.q),
          checkBoundedNumber(object, QStringLiteral("Gain"), PresetBandGainMin, PresetBandGainMax,
                             &taken.gain)}) {
        if (!number.isUsed())
            return number;
    }
    taken.type = peqTypeFromPresetToken(type);
    *settings = taken;
    return checkTypeToken(type, peqPresetToken(taken.type));
}

void PEQNode::set(const PEQSettings &settings, const BiquadSection &section)
{
    m_settings = settings;
    m_coefficients = section;
    refresh();
    notifyChanged(ChangeOrigin::Silent);
}

void PEQNode::edit(const PEQSettings &settings, const BiquadSection &section)
{
    m_settings = settings;
    m_coefficients = section;
    refresh();
    notifyChanged(ChangeOrigin::Edit);
}

QList<Node::Detail> PEQNode::details() const
{
    // The tree label of an unknown type is "None".
    return {{QStringLiteral("Type"), peqTreeLabel(m_settings.type)},
            {QStringLiteral("Freq"), QString("%1 Hz").arg(m_settings.frequency, 0, 'f', 0)},
            {QStringLiteral("Q"), QString("%1").arg(m_settings.q, 0, 'f', 2)},
            {QStringLiteral("Gain"), QString("%1 dB").arg(m_settings.gain, 0, 'f', 1)}};
}

const QVector<FreqPair> &PEQNode::response() const
{
    evaluateResponses();
    return m_response;
}

const QVector<FreqPair> &PEQNode::designedResponse() const
{
    evaluateResponses();
    return m_designedResponse;
}

void PEQNode::refresh()
{
    coeffsNode->show(m_coefficients);
    m_responsesStale = true;
    if (auto *bands = dynamic_cast<PEQSNode *>(parent))
        bands->sumResponses();
}

void PEQNode::evaluateResponses() const
{
    if (!m_responsesStale)
        return;
    m_responsesStale = false;
    if (!m_grid) {
        m_response.clear();
        m_designedResponse.clear();
        return;
    }
    m_response = sectionResponse(*m_grid, deviceSection(m_coefficients));
    m_designedResponse = sectionResponse(*m_grid, designPEQ(m_settings));
}
