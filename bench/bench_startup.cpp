// How long the user waits for the main window of the 16-output variant, and
// for a theme switch.
//
//   bench_startup                      Google Benchmark: building and showing
//                                      the window, F11 then F12 on a shown one
//   bench_startup --first-frame        one start as the program makes it: the
//                                      time from process start (and from main)
//                                      to the window's first painted frame,
//                                      and the resident memory then
//   bench_startup --first-frame-bare   the same for a bare main window with
//                                      the same style sheet, for comparison
//   bench_startup --first-frame-compare [runs]
//                                      both of the above, alternately, each in
//                                      a process of its own (default 9 runs
//                                      each), and the ratios of their medians
//   bench_startup --shots <directory>  attaches the virtual processor, waits
//                                      for the read-all and saves every tab,
//                                      the About dialog, the settings menu,
//                                      the editors and dialogs, the equaliser
//                                      import preview and a preset pop-up in
//                                      both themes, then the filter editors
//                                      with several curves and the meters with
//                                      levels on and off, in a 1280 x 680
//                                      window (run it again with
//                                      QT_SCALE_FACTOR=2 for the HiDPI pictures)
//
// The settings store is redirected to a temporary directory. Run it on a real
// display server (xvfb-run) for figures that include the window system.
#include "app/aboutdialog.h"
#include "app/channelcount.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "app/stylesheet.h"
#include "app/themeswitch.h"
#include "editors/channelcontrol.h"
#include "editors/crossoverdialog.h"
#include "editors/equalizerdialog.h"
#include "editors/frequencyresponsegraph.h"
#include "editors/pluginchoicedialog.h"
#include "editors/pluginfilewrite.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "emulator/virtualstatus.h"
#include "params/channelnodes.h"
#include "params/dacnodes.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xovernode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "widgets/customcombobox.h"
#include "widgets/filedialogs.h"
#include "widgets/volumemeter.h"
#include "widgets/volumeslider.h"

#include "../tests/support/eqtextfiles.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

// Seconds since boot at which this process started (/proc, 10 ms ticks).
double processStartSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which sits in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // starttime is field 22 of the whole line, 20 after the name.
    return fields.size() > 19 ? fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK)) : -1.0;
}

// CPU time this process has used, all threads.
double processSeconds()
{
    timespec used {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) * 1e-9;
}

double bootSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Calls `done` once the widget has painted its first frame.
class FirstFrameWatcher : public QObject
{
public:
    FirstFrameWatcher(QWidget *widget, std::function<void()> done)
        : m_done(std::move(done))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_done) {
            watched->removeEventFilter(this);
            // After the paint event: the frame is flushed when it returns.
            QTimer::singleShot(0, this, m_done);
            m_done = nullptr;
        }
        return false;
    }

private:
    std::function<void()> m_done;
};

void attachProcessor()
{
    auto processor = std::make_shared<VirtualProcessor>(16);
    processor->setDacModel(QStringLiteral("SABRE"));
    processor->setFirmwareVersion(QStringLiteral("2.4.1"));
    processor->setPluginVersion(QStringLiteral("1.0.7"));
    processor->setLevelSimulation(true);
    VirtualHidBackend::attach(processor);
}

void wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void BM_BuildAndShowMainWindow(benchmark::State &state)
{
    for (auto _ : state) {
        MainWindow window;
        window.show();
        window.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_BuildAndShowMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// F11 then F12 on a shown window, each repainted before the next.
void BM_ThemeSwitchDarkThenLight(benchmark::State &state)
{
    MainWindow window;
    window.show();
    window.repaint();
    QApplication::processEvents();
    for (auto _ : state) {
        window.themeSwitch()->switchToDark();
        window.repaint();
        QApplication::processEvents();
        window.themeSwitch()->switchToLight();
        window.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ThemeSwitchDarkThenLight)->Unit(benchmark::kMillisecond)->Iterations(5);

// The process's resident set in MiB (/proc), or -1.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1.0;
}

int firstFrame(int argc, char **argv, bool bare)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    const double started = processStartSeconds();
    attachProcessor();
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    useResourceFont();
    std::unique_ptr<QMainWindow> window;
    if (bare) {
        window = std::make_unique<QMainWindow>();
        window->resize(1200, 800);
        // As the tool applies its theme: to the application.
        applyApplicationTheme(false);
    } else {
        window = std::make_unique<MainWindow>();
    }
    const qint64 built = sinceMain.elapsed();
    FirstFrameWatcher watcher(window.get(), [&] {
        const qint64 fromMain = sinceMain.elapsed();
        const double fromStart = (bootSeconds() - started) * 1000.0;
        QTextStream(stdout) << (bare ? "bare " : "") << "main window built: " << built
                            << " ms after main\n"
                            << "first frame: " << fromMain << " ms after main, "
                            << qRound(fromStart) << " ms after process start\n"
                            << "processor time: " << qRound(processSeconds() * 1000.0) << " ms\n"
                            << "resident memory: " << residentMiB() << " MiB\n";
        QApplication::quit();
    });
    window->show();
    const int result = app.exec();
    VirtualHidBackend::detach();
    return result;
}

struct FirstFrameFigures
{
    QVector<double> fromStart;
    QVector<double> processor;
};

double median(QVector<double> values)
{
    if (values.isEmpty())
        return -1.0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Runs this program once with `option` and collects its figures.
bool runFirstFrame(const QString &program, const QString &option, FirstFrameFigures *figures)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {option});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return false;
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const auto start =
        QRegularExpression(QStringLiteral("(\\d+) ms after process start")).match(out);
    const auto cpu = QRegularExpression(QStringLiteral("processor time: (\\d+) ms")).match(out);
    if (!start.hasMatch() || !cpu.hasMatch())
        return false;
    figures->fromStart << start.captured(1).toDouble();
    figures->processor << cpu.captured(1).toDouble();
    return true;
}

// The program's window and the bare one, alternately, so that both see the
// same machine load; prints the medians and their ratios.
int compareFirstFrames(const QString &program, int runs)
{
    FirstFrameFigures tool;
    FirstFrameFigures bare;
    for (int i = 0; i < runs; ++i) {
        if (!runFirstFrame(program, QStringLiteral("--first-frame"), &tool)
            || !runFirstFrame(program, QStringLiteral("--first-frame-bare"), &bare)) {
            QTextStream(stderr) << "a first-frame run failed\n";
            return 1;
        }
    }
    const double toolStart = median(tool.fromStart);
    const double bareStart = median(bare.fromStart);
    const double toolCpu = median(tool.processor);
    const double bareCpu = median(bare.processor);
    QTextStream(stdout) << "medians of " << runs << " runs each\n"
                        << "first frame after process start: " << toolStart << " ms, bare "
                        << bareStart << " ms, ratio "
                        << QString::number(toolStart / bareStart, 'f', 2) << "\n"
                        << "processor time to first frame: " << toolCpu << " ms, bare " << bareCpu
                        << " ms, ratio " << QString::number(toolCpu / bareCpu, 'f', 2) << "\n";
    return 0;
}

void save(QWidget *widget, const QString &directory, const QString &name)
{
    widget->grab().save(QDir(directory).filePath(name + QStringLiteral(".png")));
}

// Moves the pointer over the graph so that its readout shows.
void pointAt(FrequencyResponseGraph *graph, double hz, double dB)
{
    const QPoint at = graph->mapFromScene(QPointF(std::log10(hz), dB));
    QMouseEvent move(QEvent::MouseMove, at, graph->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(graph->viewport(), &move);
}

// The crossover editor with six curves (one of them an 80 Hz LR 24 high-pass,
// whose device response strays from the design), the equaliser with its
// bands and sum, and the meters with levels read and not read, in both themes.
void editorAndMeterShots(MainWindow *window, const QString &directory)
{
    ParamTree *tree = window->paramTree();
    const quint32 types[] = {6, 2, 4, 8, 10, 5};
    for (int i = 0; i < 6; ++i) {
        XoverNode *xover = tree->outputXovers().at(i);
        const XoverFilterSettings high {types[i], true, 60.0 + 40.0 * i};
        const XoverFilterSettings low {types[(i + 2) % 6], false, 2000.0 + 1500.0 * i};
        xover->editFilter(true, high, designXoverFilter(high));
        xover->editFilter(false, low, designXoverFilter(low));
    }
    const XoverFilterSettings lowHighpass {6, true, 80.0};
    tree->outputXovers().at(0)->editFilter(true, lowHighpass, designXoverFilter(lowHighpass));
    PEQSNode *peqs = tree->outputPeqs().at(0);
    const PEQSettings bands[] = {{1, 80.0, 6.0, 0.7},
                                 {3, 250.0, -8.0, 2.0},
                                 {3, 1200.0, 4.0, 1.5},
                                 {3, 4000.0, -5.0, 3.0},
                                 {2, 9000.0, 3.0, 0.7}};
    for (int i = 0; i < 5; ++i)
        peqs->editBand(i, bands[i], designPEQ(bands[i]));
    wait(1500);

    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabs"));
    for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        if (theme == QLatin1String("dark"))
            window->themeSwitch()->switchToDark();
        else
            window->themeSwitch()->switchToLight();
        window->outputStrips().at(0)->findChild<QPushButton *>(QStringLiteral("xover"))->click();
        wait(300);
        // The editors are made when first opened.
        auto *crossover = window->findChild<CrossoverDialog *>();
        for (int i = 1; i < 6; ++i)
            crossover->controls()
                .at(i)
                ->findChild<QCheckBox *>(QStringLiteral("graphVisible"))
                ->click();
        wait(300);
        pointAt(crossover->graph(), 1000.0, -1.0);
        wait(200);
        save(crossover, directory, theme + QStringLiteral("-xover-curves"));
        crossover->findChild<QCheckBox *>(QStringLiteral("showPhase"))->click();
        wait(300);
        save(crossover, directory, theme + QStringLiteral("-xover-phase"));
        crossover->findChild<QCheckBox *>(QStringLiteral("showPhase"))->click();
        crossover->hide();

        window->outputStrips().at(0)->findChild<QPushButton *>(QStringLiteral("peq"))->click();
        wait(300);
        auto *equaliser = window->findChild<EqualizerDialog *>();
        pointAt(equaliser->graph(), 250.0, -7.0);
        wait(200);
        save(equaliser, directory, theme + QStringLiteral("-peq-bands"));
        equaliser->hide();

        tabs->setCurrentIndex(0);
        window->readLevelsAction()->setChecked(true);
        wait(1500);
        window->outputStrips().at(3)->volumeSlider()->meter()->setLevel(0.0); // a clip
        wait(150);
        save(window, directory, theme + QStringLiteral("-meters-on"));
        window->readLevelsAction()->setChecked(false);
        wait(300);
        save(window, directory, theme + QStringLiteral("-meters-off"));
    }
}

// A dialog the window opens modally, pictured once it is up, then closed.
void saveModal(const QString &directory, const QString &name, const std::function<void()> &open)
{
    QTimer::singleShot(300, [directory, name] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            save(dialog, directory, name);
            dialog->close();
        }
    });
    open();
}

// The dialogs the tool opens beside its editors: label editor, messages,
// questions, file choice, plugin catalogue.
void saveDialogs(MainWindow *window, const QString &directory, const QString &theme)
{
    const QString prefix = theme + QStringLiteral("-");
    saveModal(directory, prefix + QStringLiteral("label-editor"),
              [window] { window->outputStrips().first()->titlePressed(); });
    saveModal(directory, prefix + QStringLiteral("message"),
              [window] { window->showMessage(QStringLiteral("Plugin written and verified.")); });
    saveModal(directory, prefix + QStringLiteral("question"),
              [window] { window->onActionRebootTriggered(false); });
    saveModal(directory, prefix + QStringLiteral("file-dialog"), [window] {
        // The window's own open dialog, sized for its columns.
        askToOpenFile()(window, QStringLiteral("Choose plugin binary"), QDir::tempPath(),
                        QStringLiteral("Binary (*.bin)"), nullptr);
    });
    window->pluginFileWrite()->openCatalogue();
    wait(300);
    save(window->pluginChoiceDialog(), directory, prefix + QStringLiteral("plugin-catalogue"));
    window->pluginChoiceDialog()->hide();
}

// The import preview of a published speaker correction (twenty filters and a
// preamp) over the equaliser editor.
void saveImportPreview(EqualizerDialog *equalizer, const QString &directory, const QString &theme)
{
    QTemporaryDir files;
    QFile file(files.filePath(QStringLiteral("speaker.txt")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(speakerCorrectionTwentyFilters());
    file.close();
    equalizer->importFile(file.fileName());
    wait(300);
    save(equalizer->importDialog(), directory, theme + QStringLiteral("-eq-import"));
    equalizer->importDialog()->hide();
}

int shots(int argc, char **argv, const QString &directory)
{
    attachProcessor();
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    QApplication app(argc, argv);
    useResourceFont();
    QDir().mkpath(directory);
    auto window = std::make_unique<MainWindow>();
    // A 1280 x 720 screen less a title bar.
    window->resize(1280, 680);
    window->show();
    // First probe after a second, then the read-all of the whole tree.
    wait(4000);
    // Harmonics either way from 0, for the DAC page's sliders.
    window->paramTree()->dacSabre->harmonic(2)->setValue(25.0);
    window->paramTree()->dacSabre->harmonic(3)->setValue(-40.0);
    wait(300);
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabs"));
    QTextStream(stdout) << "window " << window->width() << "x" << window->height() << ", minimum "
                        << window->minimumSizeHint().width() << "x"
                        << window->minimumSizeHint().height() << "\n";
    for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        if (theme == QLatin1String("dark"))
            window->themeSwitch()->switchToDark();
        else
            window->themeSwitch()->switchToLight();
        for (int i = 0; i < tabs->count(); ++i) {
            // The processor reports a Sabre DAC; the other DAC tab is shown
            // for its picture only.
            const bool hidden = !tabs->isTabVisible(i);
            tabs->setTabVisible(i, true);
            tabs->setCurrentIndex(i);
            wait(300);
            save(window.get(), directory, QStringLiteral("%1-tab%2").arg(theme).arg(i));
            if (tabs->widget(i)->objectName() == QLatin1String("routingTab")) {
                // Scrolled to the far corner: the headings stay in view.
                auto *area = window->findChild<QScrollArea *>(QStringLiteral("routingScrollArea"));
                area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                wait(200);
                save(window.get(), directory, theme + QStringLiteral("-routing-scrolled"));
                area->horizontalScrollBar()->setValue(0);
                area->verticalScrollBar()->setValue(0);
            }
            if (hidden)
                tabs->setTabVisible(i, false);
        }
        tabs->setCurrentIndex(0);
        window->onActionAboutTriggered(false);
        wait(200);
        save(window->aboutDialog(), directory, theme + QStringLiteral("-about"));
        window->aboutDialog()->hide();
        window->settingsMenu()->popup(window->mapToGlobal(QPoint(900, 60)));
        wait(200);
        save(window->settingsMenu(), directory, theme + QStringLiteral("-menu"));
        window->settingsMenu()->hide();
        // The editors, opened from the first output strip as a user would.
        for (const QString &button : {QStringLiteral("xover"), QStringLiteral("peq")}) {
            window->outputStrips().first()->findChild<QPushButton *>(button)->click();
            wait(300);
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog)
                dialog = QApplication::activeWindow();
            if (dialog && dialog != window.get()) {
                save(dialog, directory, theme + QStringLiteral("-") + button);
                if (auto *equalizer = qobject_cast<EqualizerDialog *>(dialog))
                    saveImportPreview(equalizer, directory, theme);
                dialog->hide();
            }
        }
        saveDialogs(window.get(), directory, theme);
        auto *preset = window->findChild<CustomComboBox *>(QStringLiteral("presetValue"));
        preset->showPopup();
        wait(200);
        if (preset->popupFrame())
            save(preset->popupFrame(), directory, theme + QStringLiteral("-preset-popup"));
        preset->hidePopup();
    }
    editorAndMeterShots(window.get(), directory);
    // The longest labels the device keeps, in the strip titles.
    for (ChannelControl *strip : window->outputStrips())
        strip->setLabel(QStringLiteral("WWWWWWWWWWWWWWWW"));
    tabs->setCurrentIndex(0);
    wait(300);
    save(window.get(), directory, QStringLiteral("dark-long-labels"));
    // The same labels in the crossover rows, in both themes.
    for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        if (theme == QLatin1String("dark"))
            window->themeSwitch()->switchToDark();
        else
            window->themeSwitch()->switchToLight();
        window->outputStrips().at(2)->xoverButton()->click();
        wait(300);
        if (auto *crossover = window->findChild<CrossoverDialog *>()) {
            save(crossover, directory, theme + QStringLiteral("-xover-long-labels"));
            crossover->hide();
        }
    }
    // What the status bar says when the device refuses an edit and another
    // edit waits for it.
    auto *volume = window->paramTree()->output(0)->volume;
    VirtualHidBackend::processor()->injectStatus(volume->addressPath(), VirtualStatus::Injected);
    volume->setValue(-12.5);
    wait(500);
    VirtualHidBackend::processor()->setSilent(true);
    window->paramTree()->output(1)->volume->setValue(-20.0);
    wait(3500);
    for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        if (theme == QLatin1String("dark"))
            window->themeSwitch()->switchToDark();
        else
            window->themeSwitch()->switchToLight();
        wait(300);
        save(window.get(), directory, theme + QStringLiteral("-write-failures"));
    }
    window.reset();
    VirtualHidBackend::detach();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Never the user's settings.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    channelCount = 16;

    if (argc > 1 && qstrcmp(argv[1], "--first-frame") == 0)
        return firstFrame(argc, argv, false);
    if (argc > 1 && qstrcmp(argv[1], "--first-frame-bare") == 0)
        return firstFrame(argc, argv, true);
    if (argc > 1 && qstrcmp(argv[1], "--first-frame-compare") == 0)
        return compareFirstFrames(QString::fromLocal8Bit(argv[0]),
                                  argc > 2 ? std::atoi(argv[2]) : 9);
    if (argc > 2 && qstrcmp(argv[1], "--shots") == 0)
        return shots(argc, argv, QString::fromLocal8Bit(argv[2]));

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    useResourceFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
