#pragma once

#include "params/node.h"

#include <QJsonDocument>
#include <QList>

#include <memory>

class AnalogInputNode;
class DacAk449xNode;
class DacModelNode;
class DacSabreNode;
class FirmwareVersionNode;
class InputNode;
class InputSourceNode;
class MasterVolumeNode;
class OutputNode;
class PEQSNode;
class PluginVersionNode;
class PresetNode;
class PresetSourceNode;
class RemoteControlScreenNode;
class SpdifCableNode;
class SubwooferModeNode;
class SubwooferVolumeNode;
class VolumeSourceNode;
class XoverNode;

// The root of the parameter model: builds every node of the device in one
// fixed order (which fixes the address paths and the parameter indices) and
// keeps the lists the request sequencer walks.
class ParamTree : public Node
{
public:
    // The lists the request sequencer walks, by the number the device
    // requests have always used for them.
    enum ParamList { AllParams = 0, LevelParams = 1, StoredParams = 2 };

    // `outputCount` analog outputs (8, 12 or 16). Edits and events go to
    // `hub` (none without one).
    ParamTree(ParamHub *hub, const FrequencyGrid &frequencyGrid, int outputCount);
    ~ParamTree() override;

    // The node at `index` of the list; null outside the list.
    Node *nodeAt(ParamList list, int index) const;
    // The length of the list; 0 for a value that names none.
    int listSize(ParamList list) const;
    Node *presetParam() const;

    InputNode *input(int i) const;
    OutputNode *output(int i) const;
    const QList<XoverNode *> &outputXovers() const { return m_outputXovers; }
    const QList<PEQSNode *> &outputPeqs() const { return m_outputPeqs; }
    const QList<InputNode *> &inputs() const { return m_inputs; }
    const QList<OutputNode *> &outputs() const { return m_outputs; }

    int analogInputCount() const { return m_analogInputCount; }
    int digitalInputCount() const { return m_digitalInputCount; }
    int analogOutputCount() const { return m_analogOutputCount; }
    int digitalOutputCount() const { return m_digitalOutputCount; }

    // The preset document: every savable, writable top-level node under its name.
    QJsonDocument writeDocument() const;
    // Loads what the document holds; anything but an object is ignored.
    void readDocument(const QJsonDocument &document);

    QList<Node *> params;
    QList<Node *> levelParams;
    QList<Node *> storedParams;

    PresetNode *preset = nullptr;
    PresetSourceNode *presetSource = nullptr;
    MasterVolumeNode *masterVolume = nullptr;
    VolumeSourceNode *volumeSource = nullptr;
    SpdifCableNode *spdifCable = nullptr;
    std::shared_ptr<FirmwareVersionNode> firmwareVersion;
    std::shared_ptr<PluginVersionNode> pluginVersion;
    std::shared_ptr<DacModelNode> dacModel;
    std::shared_ptr<DacAk449xNode> dacAk449x;
    std::shared_ptr<DacSabreNode> dacSabre;
    std::shared_ptr<SubwooferVolumeNode> subwooferVolume;
    std::shared_ptr<SubwooferModeNode> subwooferMode;
    std::shared_ptr<RemoteControlScreenNode> remoteScreen;
    std::shared_ptr<InputSourceNode> inputSource;

private:
    // Null for a value that names no list.
    const QList<Node *> *list(ParamList list) const;
    // Top-level rows: the root has no row of its own.
    BuildContext topContext() const;
    template<class T, class... Args> std::shared_ptr<T> addTop(Args &&...args);
    template<class T> std::shared_ptr<T> addSetting();
    void deriveLists();

    const int m_analogInputCount = 12;
    const int m_digitalInputCount = 2;
    const int m_analogOutputCount;
    const int m_digitalOutputCount = 0;
    ParamHub *m_hub = nullptr;
    FrequencyGrid m_frequencyGrid;
    QList<XoverNode *> m_outputXovers;
    QList<PEQSNode *> m_outputPeqs;
    QList<InputNode *> m_inputs;
    QList<OutputNode *> m_outputs;
};
