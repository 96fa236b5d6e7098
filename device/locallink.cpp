#include "device/locallink.h"

#include "device/devicesequencer.h"
#include "device/devicesession.h"

LocalLink::LocalLink(DeviceSession *session, QObject *parent)
    : DeviceLink(parent)
    , m_session(session)
{
    Q_ASSERT(session->sequencer());
    DeviceSequencer *s = session->sequencer();
    connect(s, &DeviceSequencer::connectionStatusChanged, this,
            &DeviceLink::connectionStatusChanged);
    connect(s, &DeviceSequencer::writeFailed, this, &DeviceLink::writeFailed);
    connect(s, &DeviceSequencer::writeConfirmed, this, &DeviceLink::writeConfirmed);
    connect(s, &DeviceSequencer::editingBlockedChanged, this, &DeviceLink::editingBlockedChanged);
    connect(s, &DeviceSequencer::unwrittenChanged, this, &DeviceLink::unwrittenChanged);
    connect(s, &DeviceSequencer::readFailed, this, &DeviceLink::readFailed);
    connect(s, &DeviceSequencer::readAllFinished, this, &DeviceLink::readAllFinished);
    connect(s, &DeviceSequencer::writeAllFinished, this, &DeviceLink::writeAllFinished);
    connect(s, &DeviceSequencer::progress, this, &DeviceLink::progress);
    connect(s, &DeviceSequencer::writesOnTheirWayChanged, this,
            &DeviceLink::writesOnTheirWayChanged);
    connect(s, &DeviceSequencer::notice, this, &DeviceLink::notice);
    connect(s, &DeviceSequencer::pluginProgressLabelChanged, this,
            &DeviceLink::pluginProgressLabelChanged);
    connect(s, &DeviceSequencer::pluginProgressChanged, this, &DeviceLink::pluginProgressChanged);
    connect(s, &DeviceSequencer::pluginProgressVisibleChanged, this,
            &DeviceLink::pluginProgressVisibleChanged);
    // Direct, as a signal to a signal is: the sequencer sets its state
    // around whatever the outcome's receiver runs (a modal box).
    connect(s, &DeviceSequencer::pluginTransferFinished, this, &DeviceLink::pluginTransferFinished);
    connect(session, &DeviceSession::ticked, this, &DeviceLink::ticked);
    connect(session, &DeviceSession::deviceChoiceMade, this, &DeviceLink::deviceChoiceMade);
    connect(session, &DeviceSession::deviceRefused, this, &DeviceLink::deviceRefused);
    connect(session, &DeviceSession::deviceBusy, this, &DeviceLink::deviceBusy);
}

DeviceSequencer *LocalLink::sequencer() const
{
    return m_session->sequencer();
}

bool LocalLink::isConnected() const
{
    return sequencer()->isConnected();
}

bool LocalLink::isVerified() const
{
    return sequencer()->isVerified();
}

int LocalLink::unwrittenCount() const
{
    return sequencer()->unwrittenParams().size();
}

int LocalLink::writesOnTheirWay() const
{
    return sequencer()->writesOnTheirWay();
}

bool LocalLink::isEditingBlocked() const
{
    return sequencer()->isEditingBlocked();
}

bool LocalLink::levelReading() const
{
    return sequencer()->levelReading();
}

void LocalLink::setOfflineEditsQuestion(OfflineEditsQuestion ask)
{
    sequencer()->setOfflineEditsQuestion(std::move(ask));
}

void LocalLink::setDeviceChoice(DeviceSession::DeviceChoice choose)
{
    m_session->setDeviceChoice(std::move(choose));
}

void LocalLink::start()
{
    m_session->startProbing();
}

void LocalLink::lookNow()
{
    m_session->probeNow();
}

void LocalLink::readAll()
{
    sequencer()->readAll();
}

void LocalLink::writeAll()
{
    sequencer()->writeAll();
}

void LocalLink::writePlugin(const QByteArray &image)
{
    sequencer()->setPluginImage(image);
    sequencer()->writePlugin();
}

void LocalLink::reboot()
{
    sequencer()->reboot();
}

void LocalLink::runBootloader()
{
    sequencer()->runBootloader();
}

void LocalLink::setLevelReading(bool on)
{
    sequencer()->setLevelReading(on);
}
