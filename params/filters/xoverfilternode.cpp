#include "params/filters/xoverfilternode.h"

#include "dsp/filtertexts.h"
#include "params/filters/filterpreset.h"
#include "params/filters/iircoeffsnode.h"
#include "protocol/addressids.h"
#include "protocol/filterrecords.h"

#include <QJsonValue>

XoverFilterNode::XoverFilterNode(const BuildContext &context, const QString &name)
    : Node(context, name,
           NodeAddress(name == "LP" ? AddressId::XoverLowpass : AddressId::XoverHighpass))
    , m_grid(context.frequencyGrid)
{
    for (int i = 0; i < int(blocks.size()); ++i)
        blocks[i] = makeChild<IIRCoeffsNode>(QString("Block%1").arg(i + 1)).get();

    m_settings.type = 0;
    m_settings.highpass = name != "LP";
    m_settings.frequency = 10.0;
    m_coefficients = designXoverFilter(m_settings);
    refresh();
    registerParam();
}

QByteArray XoverFilterNode::valueBytes() const
{
    return encodeXoverRecord(m_settings, m_coefficients);
}

bool XoverFilterNode::setFromBytes(const QByteArray &bytes)
{
    XoverFilterSettings settings;
    XoverCoefficients coefficients;
    if (!decodeXoverRecord(bytes, &settings, &coefficients))
        return false;
    set(settings, coefficients);
    setConfirmed(bytes);
    return true;
}

void XoverFilterNode::writeJson(QJsonObject &parentObject) const
{
    QJsonObject object;
    // The token of an unknown type is "NONE".
    object.insert("Type", xoverPresetToken(m_settings.type));
    object.insert("Freq", m_settings.frequency);
    for (int i = 0; i < int(m_coefficients.size()); ++i)
        object.insert(QString("Block%1").arg(i + 1), sectionToJson(m_coefficients[i]));
    parentObject.insert(name, object);
}

void XoverFilterNode::readJson(const QJsonObject &parentObject)
{
    XoverFilterSettings settings;
    if (checkJson(parentObject.value(name), &settings).isUsed())
        set(settings, designXoverFilter(settings));
}

JsonRead XoverFilterNode::checkJson(const QJsonValue &json, XoverFilterSettings *settings) const
{
    QJsonObject object;
    QString type;
    const JsonRead read = checkFilterEntry(json, &object, &type);
    if (!read.isUsed())
        return read;
    double frequency = 0.0;
    const JsonRead number =
        checkBoundedNumber(object, QStringLiteral("Freq"), PresetFilterFrequencyMin,
                           PresetFilterFrequencyMax, &frequency);
    if (!number.isUsed())
        return number;
    XoverFilterSettings taken = m_settings; // the direction stays
    taken.type = xoverTypeFromPresetToken(type);
    taken.frequency = frequency;
    *settings = taken;
    return checkTypeToken(type, xoverPresetToken(taken.type));
}

void XoverFilterNode::set(const XoverFilterSettings &settings,
                          const XoverCoefficients &coefficients)
{
    m_settings = settings;
    m_coefficients = coefficients;
    refresh();
    notifyChanged(ChangeOrigin::Silent);
}

void XoverFilterNode::edit(const XoverFilterSettings &settings,
                           const XoverCoefficients &coefficients)
{
    m_settings = settings;
    m_coefficients = coefficients;
    refresh();
    notifyChanged(ChangeOrigin::Edit);
}

QList<Node::Detail> XoverFilterNode::details() const
{
    // The long label of an unknown type is "None".
    return {{QStringLiteral("Type"), xoverLongLabel(m_settings.type)},
            {QStringLiteral("Freq"), QString("%1 Hz").arg(m_settings.frequency, 0, 'f', 0)}};
}

void XoverFilterNode::refresh()
{
    for (int i = 0; i < int(blocks.size()); ++i)
        blocks[i]->show(m_coefficients[i]);
    m_responsesStale = true;
}

const QVector<FreqPair> &XoverFilterNode::response() const
{
    evaluateResponses();
    return m_response;
}

const QVector<FreqPair> &XoverFilterNode::designedResponse() const
{
    evaluateResponses();
    return m_designedResponse;
}

void XoverFilterNode::evaluateResponses() const
{
    if (!m_responsesStale)
        return;
    m_responsesStale = false;
    if (!m_grid || m_grid->isEmpty()) {
        m_response.clear();
        m_designedResponse.clear();
        return;
    }
    m_response = cascadeResponse(*m_grid, deviceCoefficients(m_coefficients));
    m_designedResponse = cascadeResponse(*m_grid, designXoverFilter(m_settings));
}
