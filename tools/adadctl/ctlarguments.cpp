/*
 * Parses the command line of ror-adadctl into a CtlArguments value. Leading options come first,
 * then one command name checked against a table of commands with their operand counts, then that
 * command's operands. Some commands get further checks: flags taken out of the operands, pairs for
 * set, and a number range for preset, mute and unmute. Parsing stops at the first problem, which
 * it records as error text rather than returning a failure code. The usage text and the error
 * wording are built here too.
 */
#include "tools/adadctl/ctlarguments.h"

#include <array>

namespace {

// One table row per command: its enum value, the word typed on the command line, and the range of
// operand counts it accepts.
struct CommandForm
{
    CtlArguments::Command command;
    const char *name;
    int minOperands;
    int maxOperands; // -1: no limit
};

// Each Command appears once here; formOf and formNamed search this table linearly, and a command
// missing from it has no name and cannot be parsed.
constexpr std::array<CommandForm, 12> commandForms {{
    {CtlArguments::Command::List, "list", 0, 0},
    {CtlArguments::Command::Get, "get", 1, -1},
    {CtlArguments::Command::Set, "set", 2, -1},
    {CtlArguments::Command::Dump, "dump", 1, 1},
    {CtlArguments::Command::Load, "load", 1, 1},
    {CtlArguments::Command::Preset, "preset", 1, 1},
    {CtlArguments::Command::Mute, "mute", 1, 1},
    {CtlArguments::Command::Unmute, "unmute", 1, 1},
    {CtlArguments::Command::Levels, "levels", 0, 1},
    {CtlArguments::Command::Versions, "versions", 0, 0},
    {CtlArguments::Command::EqImport, "eq-import", 2, 2},
    {CtlArguments::Command::EqExport, "eq-export", 1, 1},
}};

const CommandForm *formOf(CtlArguments::Command command)
{
    for (const CommandForm &form : commandForms) {
        if (form.command == command)
            return &form;
    }
    return nullptr;
}

// Exact, case-sensitive match, so "List" is an unknown command.
const CommandForm *formNamed(const QString &name)
{
    for (const CommandForm &form : commandForms) {
        if (name == QLatin1String(form.name))
            return &form;
    }
    return nullptr;
}

// Matches the "preset N (1-4)" in the usage text.
constexpr int PresetCount = 4;
// Upper bound for mute and unmute outputs when --outputs is not given, the largest count --outputs
// accepts.
constexpr int MaxOutputs = 16;

} // namespace

QString CtlArguments::usage()
{
    return QStringLiteral(
        "usage: ror-adadctl [--outputs 8|12|16] [--device PATH] [--verbose] [--demo]\n"
        "                   [--json] [--server URL [--token-file FILE] | --direct]\n"
        "                   COMMAND ...\n"
        "       ror-adadctl --help | --version\n"
        "\n"
        "  list                          paths, kinds and ranges\n"
        "  get PATH...                   one value a line, as preset files hold it\n"
        "  set PATH VALUE [PATH VALUE...] check every value, then write them in order\n"
        "  dump FILE|-                   read everything, write the preset document\n"
        "  load FILE                     read a preset document, write everything\n"
        "  preset N                      switch the device to preset N (1-4)\n"
        "  mute OUTPUT | unmute OUTPUT   mute or unmute an analog output\n"
        "  levels [--watch]              input and output levels in dB\n"
        "  versions                      firmware, plugin and DAC model\n"
        "  eq-import FILE PATH [--apply] import a filter text into a channel's PEQ node:\n"
        "                                print the report; --apply writes the five bands\n"
        "  eq-export PATH [--biquad]     a PEQ or Xover node as filter text, or as the\n"
        "                                biquads the device runs (96000 Hz)\n"
        "\n"
        "PATH: node names from the root joined by '/', e.g. \"Analog Output 3/Volume\".\n"
        "VALUE: a number on the parameter's step, true/false, an item text (case and\n"
        "runs of spaces do not matter), or a filter's JSON object.\n"
        "--outputs: the processor's output count. Without it the device is asked: a\n"
        "volume of Analog Output 13 means 16, anything else 12. list needs it when no\n"
        "device answers.\n"
        "--verbose: say on stderr what was found out, such as the output count.\n"
        "--device PATH: the device to use when two or more with the processor's USB ids\n"
        "are attached; without it the command then ends with exit code 3 and lists them.\n"
        "--server URL: send the command to the ror-adadd there, which holds the device.\n"
        "Without it the command goes to a server at ws://127.0.0.1:7365 when one\n"
        "answers, else to the device. --token-file FILE: the server's token, from the\n"
        "file's first line. --direct: open the device, not a server (so does --demo).\n"
        "Exit codes: 0 done, 2 usage or bad path or value, 3 no device (or no\n"
        "server at --server URL, or one that refused the token), 4 the device\n"
        "refused or did not answer, 5 a file that cannot be used,\n"
        "6 done in part: a load that skipped, left out or clamped values.\n");
}

QString CtlArguments::usageErrorText(const QString &error)
{
    // Example: "no command given" becomes "ror-adadctl: no command given (try --help)" followed by
    // a newline.
    return QStringLiteral("ror-adadctl: %1 (try --help)\n").arg(error);
}

QString CtlArguments::commandName(Command command)
{
    const CommandForm *form = formOf(command);
    return form ? QString::fromLatin1(form->name) : QString();
}

// Returns early on the first error, so error holds only one message and the later fields may be
// left at their defaults.
CtlArguments CtlArguments::parse(const QStringList &arguments)
{
    CtlArguments result;
    int i = 0;
    // A lone "-" ends the options; it is then read as the command name and rejected as unknown,
    // while as an operand it can mean stdin for dump.
    while (i < arguments.size() && arguments.at(i).startsWith(QLatin1String("-"))
           && arguments.at(i) != QLatin1String("-")) {
        if (!result.takeOption(arguments, i))
            return result;
    }
    // --help and --version win over everything else, even a missing command or conflicting
    // options.
    if (result.help || result.version)
        return result;
    // Checked after all options are read, so the order of --direct and --server on the line does
    // not matter.
    if ((result.direct || result.demo)
        && (!result.serverUrl.isEmpty() || !result.tokenFile.isEmpty())) {
        result.error =
            QStringLiteral("%1 opens the device: it takes no --server or --token-file")
                .arg(result.direct ? QStringLiteral("--direct") : QStringLiteral("--demo"));
        return result;
    }
    if (i == arguments.size()) {
        result.error = QStringLiteral("no command given");
        return result;
    }
    const CommandForm *form = formNamed(arguments.at(i));
    if (!form) {
        result.error = QStringLiteral("unknown command \"%1\"").arg(arguments.at(i));
        return result;
    }
    result.command = form->command;
    // Everything after the command, including words that start with "-", becomes an operand;
    // options are only recognised before the command.
    result.operands = arguments.mid(i + 1);
    result.checkOperands();
    return result;
}

// Consumes one option, and its value if it has one, advancing i past both. Returns false with
// error set on an unknown option or a missing or bad value.
bool CtlArguments::takeOption(const QStringList &arguments, int &i)
{
    const QString option = arguments.at(i++);
    if (option == QLatin1String("--demo")) {
        demo = true;
    } else if (option == QLatin1String("--verbose") || option == QLatin1String("-v")) {
        verbose = true;
    } else if (option == QLatin1String("--json")) {
        json = true;
    } else if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
        help = true;
    } else if (option == QLatin1String("--version")) {
        version = true;
    } else if (option == QLatin1String("--direct")) {
        direct = true;
    } else if (option == QLatin1String("--device")
               || option.startsWith(QLatin1String("--device="))) {
        // i was already moved past the option, so --i steps back and takeValue reads it again to
        // tell "--device PATH" from "--device=PATH".
        if (!takeValue(QStringLiteral("--device"), arguments, --i, &devicePath)) {
            error = QStringLiteral("--device needs a path");
            return false;
        }
    } else if (option == QLatin1String("--server")
               || option.startsWith(QLatin1String("--server="))) {
        if (!takeValue(QStringLiteral("--server"), arguments, --i, &serverUrl)) {
            error = QStringLiteral("--server needs a URL, such as ws://127.0.0.1:7365");
            return false;
        }
        // Only the scheme is checked here; whether a server answers is found out later.
        if (!serverUrl.startsWith(QLatin1String("ws://"))
            && !serverUrl.startsWith(QLatin1String("wss://"))) {
            error = QStringLiteral("--server %1: not a ws:// or wss:// URL").arg(serverUrl);
            return false;
        }
    } else if (option == QLatin1String("--token-file")
               || option.startsWith(QLatin1String("--token-file="))) {
        if (!takeValue(QStringLiteral("--token-file"), arguments, --i, &tokenFile)) {
            error = QStringLiteral("--token-file needs a file");
            return false;
        }
    } else if (option == QLatin1String("--outputs")
               || option.startsWith(QLatin1String("--outputs="))) {
        // For "--outputs=12", mid(10) gives "12"; for a bare "--outputs" it gives an empty string,
        // which is then replaced by the next argument.
        QString value = option.mid(QStringLiteral("--outputs=").size());
        if (option == QLatin1String("--outputs")) {
            if (i == arguments.size()) {
                error = QStringLiteral("--outputs needs a value: 8, 12 or 16");
                return false;
            }
            value = arguments.at(i++);
        }
        // Compared as text, so "012" or "12.0" is rejected even though it would convert to a valid
        // count.
        if (value != QLatin1String("8") && value != QLatin1String("12")
            && value != QLatin1String("16")) {
            error = QStringLiteral("--outputs %1: the output count is 8, 12 or 16").arg(value);
            return false;
        }
        outputs = value.toInt();
    } else {
        error = QStringLiteral("unknown option \"%1\"").arg(option);
        return false;
    }
    return true;
}

// Reads a value either from the next argument or after the "=" in the same one, and advances i
// past what it used. It returns false for a missing or empty value, so "--device=" counts as an
// error.
bool CtlArguments::takeValue(const QString &name, const QStringList &arguments, int &i,
                             QString *value)
{
    const QString option = arguments.at(i++);
    if (option == name) {
        if (i == arguments.size())
            return false;
        *value = arguments.at(i++);
    } else {
        *value = option.mid(name.size() + 1);
    }
    // A later repeat of the same option overwrites the earlier value.
    return !value->isEmpty();
}

void CtlArguments::checkOperands()
{
    const CommandForm *form = formOf(command);
    const QString name = commandName(command);
    // The flags are removed before counting, so "eq-import FILE PATH --apply" has its two
    // operands, and the flag may appear at any position.
    if (command == Command::EqImport)
        apply = takeFlag(QStringLiteral("--apply"));
    if (command == Command::EqExport)
        biquad = takeFlag(QStringLiteral("--biquad"));
    // levels takes no operand other than --watch, which is consumed here, so the generic count
    // check below is skipped for it.
    if (command == Command::Levels && operands.size() == 1) {
        if (operands.constFirst() != QLatin1String("--watch")) {
            error = QStringLiteral("levels: unknown option \"%1\"").arg(operands.constFirst());
            return;
        }
        watch = true;
        operands.clear();
        return;
    }
    // Example: set with one operand fails here since its minimum is 2; a maxOperands of -1 removes
    // the upper bound.
    if (operands.size() < form->minOperands
        || (form->maxOperands >= 0 && operands.size() > form->maxOperands)) {
        error = QStringLiteral("%1: wrong number of operands").arg(name);
        return;
    }
    switch (command) {
    case Command::Set:
        // After the count check at least two operands remain; an odd count means the last path has
        // no value, and that path is named in the error.
        if (operands.size() % 2 != 0)
            error = QStringLiteral("set: \"%1\" has no value").arg(operands.constLast());
        break;
    case Command::Preset:
        takeNumber(PresetCount, QStringLiteral("preset"));
        break;
    case Command::Mute:
    case Command::Unmute:
        // Without --outputs the largest processor's count; the one found on
        // the device is checked once it is known.
        takeNumber(outputs > 0 ? outputs : MaxOutputs, name + QStringLiteral(": output"));
        break;
    default:
        break;
    }
}

// Uses only the first operand; on success number holds it, and on failure error holds text such as
// preset "5" is not a number from 1 to 4.
void CtlArguments::takeNumber(int maximum, const QString &what)
{
    bool ok = false;
    // toInt accepts only a whole string, so "2x" or an empty operand sets ok to false.
    const int value = operands.constFirst().toInt(&ok);
    if (!ok || value < 1 || value > maximum) {
        error = QStringLiteral("%1 \"%2\" is not a number from 1 to %3")
                    .arg(what, operands.constFirst())
                    .arg(maximum);
        return;
    }
    number = value;
}

// Removes only the first occurrence of the flag; a repeated flag stays in the operands and counts
// toward the operand limit.
bool CtlArguments::takeFlag(const QString &flag)
{
    const int at = operands.indexOf(flag);
    if (at < 0)
        return false;
    operands.removeAt(at);
    return true;
}
