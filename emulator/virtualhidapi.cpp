// hidapi implemented over the devices on the virtual bus. Tests and the demo
// link this instead of the system library; the tool cannot tell.
#include "emulator/virtualhidbackend.h"

#include "emulator/virtualforeigndevice.h"
#include "emulator/virtualprocessor.h"
#include "protocol/protocol.h"

#include <hidapi.h>

#include <QMutex>
#include <QMutexLocker>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

const char *const VirtualHidBackend::ProcessorPath = "virtual/processor";

namespace {

struct BusDevice
{
    QByteArray path;
    VirtualHidBackend::Strings strings;
    std::shared_ptr<VirtualProcessor> processor;
    std::shared_ptr<VirtualForeignDevice> foreign;
    QVector<QByteArray> reports;
};

// A device on the virtual bus, before its processor or look-alike is set.
std::shared_ptr<BusDevice> busDevice(const QByteArray &path,
                                     const VirtualHidBackend::Strings &strings)
{
    auto device = std::make_shared<BusDevice>();
    device->path = path;
    device->strings = strings;
    return device;
}

struct Registry
{
    QMutex mutex;
    QVector<std::shared_ptr<BusDevice>> devices;
    VirtualHidBackend::Counters counters;
    VirtualHidBackend::WriteObserver writeObserver;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

void unplug(const std::shared_ptr<BusDevice> &device)
{
    if (device->processor)
        device->processor->unplug();
}

} // namespace

struct hid_device_
{
    std::shared_ptr<BusDevice> device;
    int connection = 0;
    QString strings[3];
};

void VirtualHidBackend::attach(std::shared_ptr<VirtualProcessor> processor)
{
    detach();
    attachAt(ProcessorPath, std::move(processor));
}

void VirtualHidBackend::attachAt(const QByteArray &path,
                                 std::shared_ptr<VirtualProcessor> processor,
                                 const Strings &strings)
{
    auto device = busDevice(path, strings);
    device->processor = std::move(processor);
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.devices.append(std::move(device));
}

void VirtualHidBackend::attachForeign(const QByteArray &path,
                                      std::shared_ptr<VirtualForeignDevice> foreign,
                                      const Strings &strings)
{
    auto device = busDevice(path, strings);
    device->foreign = std::move(foreign);
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.devices.prepend(std::move(device));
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
    QVector<std::shared_ptr<BusDevice>> old;
    {
        QMutexLocker locker(&r.mutex);
        old.swap(r.devices);
    }
    for (const auto &device : qAsConst(old))
        unplug(device);
}

void VirtualHidBackend::detachPath(const QByteArray &path)
{
    Registry &r = registry();
    std::shared_ptr<BusDevice> gone;
    {
        QMutexLocker locker(&r.mutex);
        for (int i = 0; i < r.devices.size(); ++i) {
            if (r.devices.at(i)->path == path) {
                gone = r.devices.takeAt(i);
                break;
            }
        }
    }
    if (gone)
        unplug(gone);
}

std::shared_ptr<VirtualProcessor> VirtualHidBackend::processor()
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    for (const auto &device : qAsConst(r.devices))
        if (device->processor)
            return device->processor;
    return {};
}

QVector<QByteArray> VirtualHidBackend::reportsWritten(const QByteArray &path)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    for (const auto &device : qAsConst(r.devices))
        if (device->path == path)
            return device->reports;
    return {};
}

void VirtualHidBackend::setWriteObserver(WriteObserver observer)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.writeObserver = std::move(observer);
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

// Owned by the list, freed by hid_free_enumeration.
wchar_t *copyWide(const QString &text)
{
    const std::wstring wide = text.toStdWString();
    auto *copy = static_cast<wchar_t *>(std::calloc(wide.size() + 1, sizeof(wchar_t)));
    std::wmemcpy(copy, wide.c_str(), wide.size());
    return copy;
}

int copyString(const QString &text, wchar_t *string, size_t maxlen)
{
    if (!string || maxlen == 0)
        return -1;
    const std::wstring wide = text.toStdWString();
    const size_t n = qMin(wide.size(), maxlen - 1);
    std::wmemcpy(string, wide.c_str(), n);
    string[n] = L'\0';
    return 0;
}

hid_device *openDevice(const std::shared_ptr<BusDevice> &device)
{
    auto handle = std::make_unique<hid_device_>();
    if (device->processor)
        handle->connection = device->processor->open();
    handle->device = device;
    handle->strings[0] = device->strings.manufacturer;
    handle->strings[1] = device->strings.product;
    handle->strings[2] = device->strings.serial;
    count(&VirtualHidBackend::Counters::opened);
    // Owned by the caller until hid_close, as with the real library.
    return handle.release();
}

bool present(const std::shared_ptr<BusDevice> &device)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    return r.devices.contains(device);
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

struct hid_device_info HID_API_EXPORT *HID_API_CALL hid_enumerate(unsigned short vendor_id,
                                                                  unsigned short product_id)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    ++r.counters.enumerations;
    hid_device_info *first = nullptr;
    hid_device_info **next = &first;
    for (const auto &device : qAsConst(r.devices)) {
        if ((vendor_id && vendor_id != Protocol::VendorId)
            || (product_id && product_id != Protocol::ProductId))
            continue;
        auto *info = static_cast<hid_device_info *>(std::calloc(1, sizeof(hid_device_info)));
        info->path = strdup(device->path.constData());
        info->vendor_id = Protocol::VendorId;
        info->product_id = Protocol::ProductId;
        info->serial_number = copyWide(device->strings.serial);
        info->manufacturer_string = copyWide(device->strings.manufacturer);
        info->product_string = copyWide(device->strings.product);
        info->bus_type = HID_API_BUS_USB;
        *next = info;
        next = &info->next;
    }
    if (first)
        ++r.counters.listsOut;
    return first;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info *devs)
{
    if (devs)
        count(&VirtualHidBackend::Counters::listsFreed);
    while (devs) {
        hid_device_info *next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

HID_API_EXPORT hid_device *HID_API_CALL hid_open(unsigned short vendor_id,
                                                 unsigned short product_id,
                                                 const wchar_t * /*serial_number*/)
{
    count(&VirtualHidBackend::Counters::openAttempts);
    if (vendor_id != Protocol::VendorId || product_id != Protocol::ProductId)
        return nullptr;
    std::shared_ptr<BusDevice> device;
    {
        Registry &r = registry();
        QMutexLocker locker(&r.mutex);
        if (r.devices.isEmpty())
            return nullptr;
        device = r.devices.first();
    }
    return openDevice(device);
}

HID_API_EXPORT hid_device *HID_API_CALL hid_open_path(const char *path)
{
    count(&VirtualHidBackend::Counters::openAttempts);
    if (!path)
        return nullptr;
    std::shared_ptr<BusDevice> device;
    {
        Registry &r = registry();
        QMutexLocker locker(&r.mutex);
        for (const auto &candidate : qAsConst(r.devices))
            if (candidate->path == path)
                device = candidate;
    }
    return device ? openDevice(device) : nullptr;
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device *dev, const unsigned char *data, size_t length)
{
    count(&VirtualHidBackend::Counters::writes);
    if (!dev || !data)
        return -1;
    if (!present(dev->device))
        return -1;
    VirtualHidBackend::WriteObserver observer;
    const QByteArray report(reinterpret_cast<const char *>(data), int(length));
    {
        Registry &r = registry();
        QMutexLocker locker(&r.mutex);
        dev->device->reports.append(report);
        observer = r.writeObserver;
    }
    if (observer)
        observer(dev->device->path, report);
    if (dev->device->foreign)
        return dev->device->foreign->write(data, length);
    return dev->device->processor->write(dev->connection, data, length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device *dev, unsigned char *data,
                                                 size_t length, int milliseconds)
{
    count(&VirtualHidBackend::Counters::reads);
    if (!dev || !data)
        return -1;
    if (dev->device->foreign)
        return present(dev->device) ? dev->device->foreign->read(data, length, milliseconds) : -1;
    return dev->device->processor->read(dev->connection, data, length, milliseconds);
}

int HID_API_EXPORT_CALL hid_get_manufacturer_string(hid_device *dev, wchar_t *string, size_t maxlen)
{
    return dev ? copyString(dev->strings[0], string, maxlen) : -1;
}

int HID_API_EXPORT_CALL hid_get_product_string(hid_device *dev, wchar_t *string, size_t maxlen)
{
    return dev ? copyString(dev->strings[1], string, maxlen) : -1;
}

int HID_API_EXPORT_CALL hid_get_serial_number_string(hid_device *dev, wchar_t *string,
                                                     size_t maxlen)
{
    return dev ? copyString(dev->strings[2], string, maxlen) : -1;
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device *dev)
{
    if (!dev)
        return;
    count(&VirtualHidBackend::Counters::closed);
    std::unique_ptr<hid_device_> owned(dev);
}

} // extern "C"
