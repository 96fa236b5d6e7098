#include "support/sequencerrig.h"

#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "params/paramhub.h"
#include "params/paramtree.h"

#include <QEventLoop>
#include <QTimer>

FrequencyGrid SequencerRig::defaultGrid()
{
    return std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01));
}

SequencerRig::SequencerRig(int outputs, FrequencyGrid frequencyGrid)
    : processor(std::make_shared<VirtualProcessor>(outputs))
    , grid(std::move(frequencyGrid))
{
    processor->setLevelSimulation(false);
    VirtualHidBackend::attach(processor);

    hub = std::make_unique<ParamHub>();
    tree = std::make_unique<ParamTree>(hub.get(), grid, outputs);
    session = std::make_unique<DeviceSession>(tree.get(), hub.get());
    sequencer = session->sequencer();
    QObject::connect(sequencer, &DeviceSequencer::editingBlockedChanged, sequencer,
                     [this](bool blocked) { editingBlocked = blocked; });
    QObject::connect(session.get(), &DeviceSession::responseArrived, sequencer, [this] {
        if (beforeResponse)
            beforeResponse();
    });
    QObject::connect(session.get(), &DeviceSession::responseHandled, sequencer, [this] {
        if (afterResponse)
            afterResponse();
    });
}

SequencerRig::~SequencerRig()
{
    beforeResponse = nullptr;
    afterResponse = nullptr;
    session.reset(); // joins the thread before the backend goes
    sequencer = nullptr;
    tree.reset();
    hub.reset();
    VirtualHidBackend::detach();
    processor.reset();
}

bool SequencerRig::isIdle() const
{
    return sequencer->isIdle();
}

// Checked after each response rather than by polling: QTest::qWaitFor sleeps
// between its checks, which would dominate a sequence of a thousand exchanges.
bool SequencerRig::waitIdle(int timeoutMs)
{
    if (isIdle())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    afterResponse = [&] {
        if (isIdle())
            loop.quit();
    };
    limit.start(timeoutMs);
    loop.exec();
    afterResponse = nullptr;
    return isIdle();
}
