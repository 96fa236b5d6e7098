#include "app/startup.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"

#include <memory>

// The demo: the same application, linked with the virtual processor instead of
// the system hidapi. The processor reports a Sabre DAC and moving levels.
int main(int argc, char *argv[])
{
    auto processor = std::make_shared<VirtualProcessor>(16);
    processor->setDacModel(QStringLiteral("SABRE"));
    processor->setFirmwareVersion(QStringLiteral("2.4.1"));
    processor->setPluginVersion(QStringLiteral("1.0.7"));
    processor->setLevelSimulation(true);
    processor->setUsbTiming(true);
    VirtualHidBackend::attach(processor);
    const int result = runRorAdad(argc, argv);
    VirtualHidBackend::detach();
    return result;
}
