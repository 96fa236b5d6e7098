#include "support/soakrun.h"

#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "params/choicenode.h"
#include "params/numbernode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/switchnode.h"
#include "support/sequencerrig.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <QtEndian>

#include <memory>

namespace {

// Ticks come faster than the window's one second, so a soak spends its time
// on exchanges rather than on waiting for the next probe.
constexpr int TickMs = 200;
constexpr int SettleTimeoutMs = 180000;
constexpr int BusySampleMs = 5;
// A busy stretch longer than this is counted as a hang.
constexpr qint64 HangMs = 60000;

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Numbers compare by value: the device may hold -0.0 where the tool has 0.0.
bool sameValue(const QByteArray &a, const QByteArray &b)
{
    if (a.size() == 4 && b.size() == 4)
        return qFromLittleEndian<float>(a.constData()) == qFromLittleEndian<float>(b.constData());
    return a == b;
}

class Soak
{
public:
    explicit Soak(const SoakConfig &config)
        : m_config(config)
        , m_random(config.seed)
        , m_rig(config.outputs)
    {
        collectEditable();
        QObject::connect(m_rig.session.get(), &DeviceSession::responseArrived, &m_context,
                         [this] { ++m_result.exchanges; });
        QObject::connect(m_rig.sequencer, &DeviceSequencer::writeFailed, &m_context,
                         [this](int index, int status) {
                             ++m_result.reportedFailures;
                             if (status != DeviceSequencer::NoAnswer)
                                 m_refused.insert(index);
                         });
        QObject::connect(&m_ticks, &QTimer::timeout, m_rig.sequencer, &DeviceSequencer::tick);
        QObject::connect(&m_busySampler, &QTimer::timeout, &m_context, [this] { sampleBusy(); });
    }

    SoakResult run()
    {
        QElapsedTimer clock;
        clock.start();
        m_busyClock.start();
        m_ticks.start(TickMs);
        m_busySampler.start(BusySampleMs);
        // The user goes on editing while the link misbehaves: each step may
        // start a fault and then brings a burst of edits.
        for (int step = 0; step < m_config.steps; ++step) {
            if (int(m_random.bounded(100)) < m_config.faultPercent)
                injectFault();
            const int burst = 1 + int(m_random.bounded(4));
            for (int i = 0; i < burst; ++i) {
                edit();
                pump(int(m_random.bounded(40)));
            }
            pump(int(m_random.bounded(250)));
        }
        settle();
        check();
        m_result.elapsedMs = clock.elapsed();
        return m_result;
    }

private:
    void collectEditable()
    {
        const Node *preset = m_rig.tree->presetParam();
        for (Node *node : qAsConst(m_rig.tree->storedParams)) {
            if (node == preset || node->readOnly)
                continue;
            if (dynamic_cast<NumberNode *>(node) || dynamic_cast<SwitchNode *>(node)
                || dynamic_cast<ChoiceNode *>(node))
                m_editable.append(node);
        }
    }

    // As a user's edit reaches the queue: the value changes, the index is queued.
    void edit()
    {
        Node *node = m_editable.at(int(m_random.bounded(m_editable.size())));
        if (auto *number = dynamic_cast<NumberNode *>(node)) {
            const SpinBoxParameters &p = number->parameters();
            number->setValueSilently(p.minimum
                                     + m_random.generateDouble() * (p.maximum - p.minimum));
        } else if (auto *check = dynamic_cast<SwitchNode *>(node)) {
            check->setCheckedSilently(!check->isChecked());
        } else if (auto *choice = dynamic_cast<ChoiceNode *>(node)) {
            choice->setCurrentIndexSilently(int(m_random.bounded(choice->items().size())));
        }
        m_edits.insert(node->paramIndex, node->valueBytes());
        m_refused.remove(node->paramIndex);
        ++m_result.edits;
        m_rig.hub->writeQueue()->enqueue(node->paramIndex);
    }

    void later(int ms, std::function<void()> action)
    {
        QTimer::singleShot(ms, m_faultTimers.get(), std::move(action));
    }

    void injectFault()
    {
        ++m_result.faults;
        VirtualProcessor *processor = m_rig.processor.get();
        const int ms = 100 + int(m_random.bounded(1400));
        switch (m_random.bounded(8)) {
        case 0:
            processor->setSilent(true);
            later(ms, [processor] { processor->setSilent(false); });
            break;
        case 1:
            processor->corruptNextAnswers(1 + int(m_random.bounded(6)));
            break;
        case 2:
            processor->malformNextAnswer(
                static_cast<VirtualEndpoint::Malformation>(m_random.bounded(5)));
            break;
        case 3:
            processor->delayNextAnswer(550 + int(m_random.bounded(2500)));
            break;
        case 4:
            processor->holdNextAnswer();
            break;
        case 5:
            processor->unplug(); // found again by the next open
            break;
        case 6:
            VirtualHidBackend::detach();
            later(ms, [this] { VirtualHidBackend::attach(m_rig.processor); });
            break;
        default: {
            const Node *node = m_editable.at(int(m_random.bounded(m_editable.size())));
            const QByteArray path = node->addressPath();
            processor->injectStatus(path, VirtualStatus::Injected);
            later(ms, [processor] { processor->clearInjectedStatuses(); });
            break;
        }
        }
    }

    void sampleBusy()
    {
        if (m_rig.isIdle()) {
            m_busyClock.restart();
            return;
        }
        m_result.longestBusyMs = qMax(m_result.longestBusyMs, m_busyClock.elapsed());
    }

    bool allSent() const
    {
        return m_rig.sequencer->isConnected() && m_rig.isIdle()
            && m_rig.hub->writeQueue()->queuedIndices().isEmpty();
    }

    // The faults stop; the tool gets the device back, writes what it kept and
    // reads everything once more.
    void settle()
    {
        m_faultTimers.reset(); // faults still timed to end would end nothing now
        m_rig.processor->clearFaults();
        VirtualHidBackend::attach(m_rig.processor);
        QElapsedTimer clock;
        clock.start();
        while (!allSent() && clock.elapsed() < SettleTimeoutMs)
            pump(20);
        m_ticks.stop();
        if (!m_rig.waitIdle(SettleTimeoutMs))
            ++m_result.hangs;
        m_rig.sequencer->readAll();
        if (!m_rig.waitIdle(SettleTimeoutMs))
            ++m_result.hangs;
        m_busySampler.stop();
        if (m_result.longestBusyMs > HangMs)
            ++m_result.hangs;
    }

    void check()
    {
        const QList<int> unwritten = m_rig.sequencer->unwrittenParams();
        for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
            const Node *node = m_rig.tree->params.at(it.key());
            const QByteArray device = m_rig.processor->value(node->addressPath());
            if (sameValue(device, it.value()) || m_refused.contains(it.key())
                || unwritten.contains(it.key()))
                continue;
            m_result.lost.append(node->parentName() + "/" + node->name);
        }
        for (const Node *node : qAsConst(m_editable)) {
            if (unwritten.contains(node->paramIndex))
                continue;
            if (!sameValue(node->valueBytes(), m_rig.processor->value(node->addressPath())))
                m_result.screenMismatches.append(node->parentName() + "/" + node->name);
        }
    }

    SoakConfig m_config;
    QRandomGenerator m_random;
    SequencerRig m_rig;
    QObject m_context;
    std::unique_ptr<QObject> m_faultTimers = std::make_unique<QObject>();
    QTimer m_ticks;
    QTimer m_busySampler;
    QElapsedTimer m_busyClock;
    QList<Node *> m_editable;
    QHash<int, QByteArray> m_edits; // the last value the user gave each parameter
    QSet<int> m_refused; // the device refused the last edit, and said so
    SoakResult m_result;
};

} // namespace

SoakResult runSoak(const SoakConfig &config)
{
    Soak soak(config);
    return soak.run();
}
