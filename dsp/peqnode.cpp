#include "dsp/peqnode.h"

#include "dsp/filterpreset.h"
#include "dsp/filterrecords.h"
#include "dsp/iircoeffsnode.h"
#include "dsp/peqsnode.h"

#include <QJsonValue>
#include <QTreeWidgetItem>

namespace {
constexpr int BandId = 12;

QTreeWidgetItem *addRow(QTreeWidgetItem *parent, const char *label)
{
    auto *row = new QTreeWidgetItem(parent); // owned by the parent row
    row->setText(0, QString::fromLatin1(label));
    return row;
}
} // namespace

PEQNode::PEQNode(const BuildContext &context, int bandNumber)
    : Node(context, QString("EQ%1").arg(bandNumber), NodeAddress(BandId, bandNumber))
    , m_grid(context.frequencyGrid)
{
    typeItem = addRow(treeItem, "Type");
    freqItem = addRow(treeItem, "Freq");
    qItem = addRow(treeItem, "Q");
    gainItem = addRow(treeItem, "Gain");
    coeffsNode = makeChild<IIRCoeffsNode>(QString("Coeffs")).get();

    m_coefficients = designPEQ(m_settings);
    m_response = QVector<FreqPair>(m_grid ? m_grid->size() : 0);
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
    const QJsonValue entry = parentObject.value(name);
    if (!entry.isObject())
        return;
    const QJsonObject object = entry.toObject();
    const QJsonValue token = object.value("Type");
    if (!token.isString())
        return;
    PEQSettings settings = m_settings;
    if (!readBoundedNumber(object, "Freq", PresetFilterFrequencyMin, PresetFilterFrequencyMax,
                           &settings.frequency)
        || !readBoundedNumber(object, "Q", PresetBandQMin, PresetBandQMax, &settings.q)
        || !readBoundedNumber(object, "Gain", PresetBandGainMin, PresetBandGainMax, &settings.gain))
        return;

    settings.type = peqTypeFromPresetToken(token.toString());
    set(settings, designPEQ(settings));
}

void PEQNode::set(const PEQSettings &settings, const BiquadSection &section)
{
    m_settings = settings;
    m_coefficients = section;
    refresh();
}

void PEQNode::refresh()
{
    // The tree label of an unknown type is "None".
    typeItem->setText(1, peqTreeLabel(m_settings.type));
    freqItem->setText(1, QString("%1 Hz").arg(m_settings.frequency, 0, 'f', 0));
    qItem->setText(1, QString("%1").arg(m_settings.q, 0, 'f', 2));
    gainItem->setText(1, QString("%1 dB").arg(m_settings.gain, 0, 'f', 1));
    coeffsNode->show(m_coefficients);
    if (m_grid && m_response.size() == m_grid->size())
        m_response = sectionResponse(*m_grid, m_coefficients);
    if (auto *bands = dynamic_cast<PEQSNode *>(parent))
        bands->sumResponses();
}
