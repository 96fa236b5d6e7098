#pragma once

#include "app/channelcount.h"
#include "app/mainwindow.h"
#include "device/devicesequencer.h"
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"

#include <QSize>
#include <QString>
#include <QtTest>

#include <memory>

// The whole main window on a virtual processor, for the tests that drive it
// as a user does. Header-only: only the tests that build the window link app/.

// Runs the event loop until the window's sequencer is idle, or 20 s are up;
// whether it is idle.
inline bool waitMainWindowIdle(const MainWindow &window)
{
    return QTest::qWaitFor([&window] { return window.sequencer()->isIdle(); }, 20000);
}

// A processor of `channels` outputs (no level simulation, the DAC model
// `dacModel` unless empty) on the virtual hidapi, and the window on it
// (`size` unless empty), shown and active, the device read and verified, and
// the processor's request log cleared. A failure is the running test's.
inline void startMainWindow(int channels, std::shared_ptr<VirtualProcessor> *processor,
                            std::unique_ptr<MainWindow> *window,
                            const QString &dacModel = QString(), const QSize &size = QSize())
{
    *processor = std::make_shared<VirtualProcessor>(channels);
    (*processor)->setLevelSimulation(false);
    if (!dacModel.isEmpty())
        (*processor)->setDacModel(dacModel);
    VirtualHidBackend::attach(*processor);
    channelCount = channels;
    *window = std::make_unique<MainWindow>();
    if (size.isValid())
        (*window)->resize(size);
    (*window)->show();
    (*window)->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window->get()));
    (*window)->sequencer()->tick();
    QTRY_VERIFY_WITH_TIMEOUT((*window)->sequencer()->isVerified(), 20000);
    QVERIFY(waitMainWindowIdle(**window));
    (*processor)->clearRequestLog();
}

// Closes the window, joining its HID thread, before the processor goes.
inline void stopMainWindow(std::shared_ptr<VirtualProcessor> *processor,
                           std::unique_ptr<MainWindow> *window)
{
    window->reset();
    VirtualHidBackend::detach();
    processor->reset();
}
