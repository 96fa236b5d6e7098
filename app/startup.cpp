#include "app/startup.h"

#include "app/channelcount.h"
#include "app/channelschoice.h"
#include "app/mainwindow.h"
#include "widgets/logcategories.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>

#include <csignal>

namespace {

// The font is registered but not made the default: widgets that want it ask
// for the family "Roboto" themselves.
void registerResourceFont()
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":Roboto-Regular.ttf"));
    if (id < 0)
        return;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty())
        qCDebug(lcApp) << "Font" << families.first() << "loaded";
}

} // namespace

void ignoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

int runRorAdad(int argc, char *argv[])
{
    ignoreFileSizeLimitSignal();
    // The style is chosen before the application object picks the platform's.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    registerResourceFont();

    // First phase: the variant choice, asked at every start. Its event loop
    // ends when the window closes, by a button or by the close control.
    ChannelsChoice choice(nullptr, &channelCount);
    choice.show();
    app.exec();

    // Second phase: the main window, built for the chosen channel count.
    // Declared last, it is destroyed first: main window, choice, application.
    MainWindow window;
    window.show();
    return app.exec();
}
