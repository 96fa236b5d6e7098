#include "tools/adadctl/ctlmain.h"

#include "tools/adadctl/ctlarguments.h"
#include "tools/adadctl/ctlcommand.h"
#include "tools/adadctl/ctlmodel.h"

#include "rorversion.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <csignal>

int runAdadctl(int argc, char *argv[], const DemoAttach &attachDemo)
{
    // A dump beyond `ulimit -f` must fail with its message, not kill the
    // program half-way through the file.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const std::unique_ptr<QCoreApplication> app = CtlModel::makeApplication(argc, argv);
    // stderr is for the program's own messages; a trace stays available
    // through QT_LOGGING_RULES, which takes precedence over this.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const CtlArguments arguments = CtlArguments::parse(app->arguments().mid(1));
    if (arguments.help) {
        out << CtlArguments::usage();
        return CtlCommand::Done;
    }
    if (arguments.version) {
        out << QCoreApplication::applicationName() << ' ' << ROR_ADAD_VERSION << '\n';
        return CtlCommand::Done;
    }
    if (!arguments.error.isEmpty()) {
        err << CtlArguments::usageErrorText(arguments.error);
        return CtlCommand::UsageError;
    }
    if (arguments.demo) {
        if (!attachDemo) {
            err << "ror-adadctl: --demo: this program talks to the USB device only; "
                   "the virtual processor comes with ror-adadctl-demo\n";
            return CtlCommand::UsageError;
        }
        // The demo's processor has all 16 outputs unless told otherwise.
        attachDemo(arguments.outputs > 0 ? arguments.outputs : 16);
    }

    CtlCommand command(arguments, out, err);
    return command.run();
}
