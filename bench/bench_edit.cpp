// The CPU cost of one user edit on the GUI thread: a value typed into an
// output strip's volume spin box, through the parameter model, the write
// queue and the sequencer, up to the request handed to the HID thread (which
// frames it and calls hid_write). The device's answer is awaited outside the
// timed part, so that every edit finds the sequencer idle.
#include "app/channelcount.h"
#include "app/mainwindow.h"
#include "bench/benchsupport.h"
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "editors/channelcontrol.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "widgets/customdoublespinbox.h"

#include <QEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace {

// The window's one-second timer would start probes between the edits.
class TimerSilencer : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Timer; }
};

void BM_SpinBoxEditToHidWrite(benchmark::State &state)
{
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    auto processor = std::make_shared<VirtualProcessor>(16);
    processor->setLevelSimulation(false);
    VirtualHidBackend::attach(processor);
    channelCount = 16;
    {
        MainWindow window;
        TimerSilencer silencer;
        window.installEventFilter(&silencer);
        window.session()->probeNow();
        if (!waitSequencerIdle(*window.sequencer(), 60000)) {
            state.SkipWithError("no read-all");
        } else {
            auto *spinBox = window.outputStrips().at(3)->findChild<CustomDoubleSpinBox *>(
                QStringLiteral("volume"));
            double value = -10.0;
            for (auto _ : state) {
                value = value < -60.0 ? -10.0 : value - 0.1;
                spinBox->setValueAndNotify(value);
                state.PauseTiming();
                waitSequencerIdle(*window.sequencer(), 5000);
                state.ResumeTiming();
            }
        }
    }
    VirtualHidBackend::detach();
}
BENCHMARK(BM_SpinBoxEditToHidWrite)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

ROR_WIDGET_BENCHMARK_MAIN()
