#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "tools/adadctl/ctlmain.h"

#include <memory>

// The command line on the virtual processor, which --demo plugs in: the same
// processor the window's demo shows, a Sabre DAC with moving levels.
int main(int argc, char *argv[])
{
    const int result = runAdadctl(argc, argv, [](int outputs) {
        auto processor = std::make_shared<VirtualProcessor>(outputs);
        processor->setDacModel(QStringLiteral("SABRE"));
        processor->setFirmwareVersion(QStringLiteral("2.4.1"));
        processor->setPluginVersion(QStringLiteral("1.0.7"));
        processor->setLevelSimulation(true);
        processor->setUsbTiming(true);
        VirtualHidBackend::attach(processor);
    });
    VirtualHidBackend::detach();
    return result;
}
