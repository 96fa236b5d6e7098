#include "params/paramtree.h"

#include "params/channelnodes.h"
#include "params/dacnodes.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xovernode.h"
#include "params/inputnode.h"
#include "params/outputnode.h"
#include "params/settingnodes.h"
#include "protocol/addressids.h"

namespace {
BuildContext rootContext(ParamHub *hub)
{
    BuildContext context;
    context.hub = hub;
    return context;
}
} // namespace

ParamTree::ParamTree(ParamHub *hub, const FrequencyGrid &frequencyGrid, int outputCount)
    : Node(rootContext(hub), QString(), NodeAddress())
    , m_analogOutputCount(qMax(0, outputCount))
    , m_hub(hub)
    , m_frequencyGrid(frequencyGrid)
{
    preset = addSetting<PresetNode>().get();
    presetSource = addSetting<PresetSourceNode>().get();
    masterVolume = addSetting<MasterVolumeNode>().get();
    volumeSource = addSetting<VolumeSourceNode>().get();
    subwooferVolume = addSetting<SubwooferVolumeNode>();
    subwooferMode = addSetting<SubwooferModeNode>();
    spdifCable = addSetting<SpdifCableNode>().get();
    inputSource = addSetting<InputSourceNode>();
    addSetting<AutoInputNode>();
    remoteScreen = addSetting<RemoteControlScreenNode>();

    firmwareVersion = addTop<FirmwareVersionNode>();
    pluginVersion = addTop<PluginVersionNode>();
    dacModel = addTop<DacModelNode>();

    dacAk449x = addTop<DacAk449xNode>();
    dacSabre = addTop<DacSabreNode>();

    for (int n = 1; n <= m_digitalInputCount; ++n)
        m_inputs.append(addTop<DigitalInputNode>(n).get());
    for (int n = 1; n <= m_analogInputCount; ++n)
        m_inputs.append(addTop<AnalogInputNode>(n).get());

    for (int n = 1; n <= m_analogOutputCount; ++n) {
        OutputNode *output =
            addTop<AnalogOutputNode>(n, m_digitalInputCount, m_analogInputCount).get();
        m_outputs.append(output);
        m_outputXovers.append(output->xover);
        m_outputPeqs.append(output->peq);
    }
    for (int n = 1; n <= m_digitalOutputCount; ++n)
        m_outputs.append(
            addTop<DigitalOutputNode>(n, m_digitalInputCount, m_analogInputCount).get());

    deriveLists();
}

// Out of line: the shared handles and the owned children go here, after the
// lists that refer to them are no longer used.
ParamTree::~ParamTree() = default;

BuildContext ParamTree::topContext() const
{
    BuildContext context;
    context.parent = const_cast<ParamTree *>(this);
    context.params = const_cast<QList<Node *> *>(&params);
    context.hub = m_hub;
    context.frequencyGrid = m_frequencyGrid;
    return context;
}

template<class T, class... Args> std::shared_ptr<T> ParamTree::addTop(Args &&...args)
{
    return adoptChild(std::make_shared<T>(topContext(), std::forward<Args>(args)...));
}

template<class T> std::shared_ptr<T> ParamTree::addSetting()
{
    std::shared_ptr<T> node = addTop<T>();
    // Device-wide settings stay out of presets.
    node->savable = false;
    return node;
}

void ParamTree::deriveLists()
{
    const NodeAddress levelAddress(AddressId::Level);
    for (Node *node : qAsConst(params)) {
        if (node->address == levelAddress)
            levelParams.append(node);
        else if (node->savable && !node->readOnly)
            storedParams.append(node);
    }
}

const QList<Node *> *ParamTree::list(ParamList list) const
{
    switch (list) {
    case AllParams:
        return &params;
    case LevelParams:
        return &levelParams;
    case StoredParams:
        return &storedParams;
    default:
        return nullptr;
    }
}

Node *ParamTree::nodeAt(ParamList list, int index) const
{
    const QList<Node *> *nodes = this->list(list);
    return nodes && index >= 0 && index < nodes->size() ? nodes->at(index) : nullptr;
}

int ParamTree::listSize(ParamList list) const
{
    const QList<Node *> *nodes = this->list(list);
    return nodes ? nodes->size() : 0;
}

Node *ParamTree::presetParam() const
{
    return preset;
}

InputNode *ParamTree::input(int i) const
{
    return i >= 0 && i < m_inputs.size() ? m_inputs.at(i) : nullptr;
}

OutputNode *ParamTree::output(int i) const
{
    return i >= 0 && i < m_outputs.size() ? m_outputs.at(i) : nullptr;
}

QJsonDocument ParamTree::writeDocument() const
{
    QJsonObject object;
    for (const Node *child : children) {
        if (child->savable && !child->readOnly)
            child->writeJson(object);
    }
    return QJsonDocument(object);
}

void ParamTree::readDocument(const QJsonDocument &document)
{
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    // Same rule as the containers: only what the document stores is read.
    for (Node *child : qAsConst(children)) {
        if (child->savable && !child->readOnly)
            child->readJson(object);
    }
}
