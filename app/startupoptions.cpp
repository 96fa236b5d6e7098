#include "app/startupoptions.h"

#include "rorversion.h"

StartupOptions::Action StartupOptions::actionFor(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // After "--" everything belongs to someone else.
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return Action::Help;
        if (argument == QLatin1String("--version"))
            return Action::Version;
    }
    return Action::Run;
}

QString StartupOptions::helpText(const QString &programName)
{
    return QStringLiteral(
               "usage: %1 [Qt options]\n"
               "\n"
               "Configures the Zelt multichannel audio signal processor (USB 0483:5750):\n"
               "crossovers, equalisers, routing, levels, presets and plugin images.\n"
               "ror-adad talks to the processor; ror-adad-demo shows the same window on a\n"
               "virtual processor.\n"
               "\n"
               "  -h, --help     show this text and exit\n"
               "  --version      show the version and exit\n"
               "\n"
               "Other options go to Qt, e.g. -platform offscreen or -style Fusion.\n")
        .arg(programName);
}

QString StartupOptions::versionText(const QString &programName)
{
    return QStringLiteral("%1 %2\n").arg(programName, QStringLiteral(ROR_ADAD_VERSION));
}
