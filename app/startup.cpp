#include "app/startup.h"

#include "app/channelcount.h"
#include "app/channelschoice.h"
#include "app/mainwindow.h"
#include "app/serverchoice.h"
#include "app/startupoptions.h"
#include "editors/accessiblefactory.h"
#include "widgets/logcategories.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QSettings>
#include <QStatusBar>

#include <csignal>
#include <cstdio>

void useResourceFont()
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":Roboto-Regular.ttf"));
    if (id < 0)
        return;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return;
    qCDebug(lcApp) << "Font" << families.first() << "loaded";
    // The default of every window, not only of the main window's form: a
    // style sheet change re-resolves the fonts of the widgets, and a tab bar
    // or dialog that fell back to the default would turn to another family.
    QApplication::setFont(QFont(families.first(), 10));
}

namespace {

// --help and --version print and end the program before the application
// object is made, so they work without a display. Returns -1 to go on.
int answerOwnOptions(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                                     : QStringLiteral("ror-adad");
    QString text;
    switch (StartupOptions::actionFor(arguments)) {
    case StartupOptions::Action::Run:
        return -1;
    case StartupOptions::Action::Help:
        text = StartupOptions::helpText(program);
        break;
    case StartupOptions::Action::Version:
        text = StartupOptions::versionText(program);
        break;
    }
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace

void ignoreFileSizeLimitSignal()
{
    // Only POSIX systems have the signal; elsewhere the write fails anyway.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

namespace {

// The variant choice, unless one is remembered. Its event loop ends when the
// window closes, by a button or by the close control; closed without a
// choice, the program ends: no window is built for a variant nobody has.
bool chooseVariant(QApplication &app)
{
    const int remembered = ChannelsChoice::rememberedChannelCount(
        QSettings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad")));
    if (remembered > 0) {
        channelCount = remembered;
        return true;
    }
    ChannelsChoice choice(nullptr, &channelCount);
    choice.show();
    app.exec();
    return choice.hasChosen();
}

} // namespace

int runRorAdad(int argc, char *argv[])
{
    const int answered = answerOwnOptions(argc, argv);
    if (answered >= 0)
        return answered;
    ignoreFileSizeLimitSignal();
    // The style is chosen before the application object picks the platform's.
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Qt's own file dialogs follow the theme's style sheet; the platform's
    // would stay light.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Scaled to the screen, with @2x images on HiDPI screens: Qt 6 always does.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    QApplication app(argc, argv);
    useResourceFont();
    installAccessibleInterfaces();

    int result = 0;
    // Built again whenever "Connect to a server..." chose another server.
    for (;;) {
        // A server that answers (the remembered one, else one at the
        // default address) holds the processor: the window goes through it,
        // for the variant it serves.
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
        const ServerChoice server = ServerChoice::load(settings);
        int outputs = 0;
        QString whyNoServer;
        MainWindow::LinkMaker makeLink = remoteLinkMaker(server, &outputs, &whyNoServer);
        const bool remote = bool(makeLink);
        if (remote) {
            channelCount = outputs;
        } else if (!chooseVariant(app)) {
            return 0;
        }
        // Second phase: the main window, built for the channel count.
        bool again = false;
        {
            MainWindow window(makeLink);
            QObject::connect(&window, &MainWindow::serverChosen, &app, [&again, &window] {
                again = true;
                window.close();
            });
            // A chosen server that does not answer is said; the device here is used.
            if (!remote && !server.url.isEmpty())
                window.statusBar()->showMessage(
                    QStringLiteral("No server: %1. Using the processor attached here.")
                        .arg(whyNoServer));
            window.show();
            result = app.exec();
        }
        if (!again)
            break;
    }
    // The theme's sheet outlives the application object: leave none behind
    // for another one in this process.
    app.setStyleSheet(QString());
    return result;
}
