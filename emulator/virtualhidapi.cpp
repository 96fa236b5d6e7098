// hidapi implemented over the attached virtual processor. Tests and the demo
// link this instead of the system library; the tool cannot tell.
#include "emulator/virtualhidbackend.h"

#include "emulator/virtualprocessor.h"
#include "protocol/protocol.h"

#include <hidapi.h>

#include <QMutex>
#include <QMutexLocker>

#include <utility>

struct hid_device_
{
    std::shared_ptr<VirtualProcessor> processor;
    int connection = 0;
};

namespace {

struct Registry
{
    QMutex mutex;
    std::shared_ptr<VirtualProcessor> processor;
    VirtualHidBackend::Counters counters;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void VirtualHidBackend::attach(std::shared_ptr<VirtualProcessor> processor)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.processor = std::move(processor);
}

void VirtualHidBackend::attachDemo(int outputCount)
{
    auto processor = std::make_shared<VirtualProcessor>(outputCount);
    processor->setDacModel(QStringLiteral("SABRE"));
    processor->setFirmwareVersion(QStringLiteral("2.4.1"));
    processor->setPluginVersion(QStringLiteral("1.0.7"));
    processor->setLevelSimulation(true);
    processor->setUsbTiming(true);
    attach(std::move(processor));
}

void VirtualHidBackend::detach()
{
    Registry &r = registry();
    std::shared_ptr<VirtualProcessor> old;
    {
        QMutexLocker locker(&r.mutex);
        old = std::move(r.processor);
        r.processor.reset();
    }
    if (old)
        old->unplug();
}

std::shared_ptr<VirtualProcessor> VirtualHidBackend::processor()
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    return r.processor;
}

VirtualHidBackend::Counters VirtualHidBackend::counters()
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    return r.counters;
}

void VirtualHidBackend::resetCounters()
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.counters = {};
}

namespace {

void count(int VirtualHidBackend::Counters::*field)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    ++(r.counters.*field);
}

} // namespace

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void)
{
    count(&VirtualHidBackend::Counters::init);
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_exit(void)
{
    count(&VirtualHidBackend::Counters::exit);
    return 0;
}

HID_API_EXPORT hid_device *HID_API_CALL hid_open(unsigned short vendor_id,
                                                 unsigned short product_id,
                                                 const wchar_t * /*serial_number*/)
{
    count(&VirtualHidBackend::Counters::openAttempts);
    if (vendor_id != Protocol::VendorId || product_id != Protocol::ProductId)
        return nullptr;
    std::shared_ptr<VirtualProcessor> processor = VirtualHidBackend::processor();
    if (!processor)
        return nullptr;
    // Owned by the caller until hid_close, as with the real library.
    auto device = std::make_unique<hid_device_>();
    device->connection = processor->open();
    device->processor = std::move(processor);
    count(&VirtualHidBackend::Counters::opened);
    return device.release();
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device *dev, const unsigned char *data, size_t length)
{
    count(&VirtualHidBackend::Counters::writes);
    if (!dev || !data)
        return -1;
    return dev->processor->write(dev->connection, data, length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device *dev, unsigned char *data,
                                                 size_t length, int milliseconds)
{
    count(&VirtualHidBackend::Counters::reads);
    if (!dev || !data)
        return -1;
    return dev->processor->read(dev->connection, data, length, milliseconds);
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device *dev)
{
    if (!dev)
        return;
    count(&VirtualHidBackend::Counters::closed);
    std::unique_ptr<hid_device_> owned(dev);
}

} // extern "C"
