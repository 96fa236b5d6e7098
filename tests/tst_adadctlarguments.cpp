/*
 * Tests the command-line handling of the adadctl tool. `CtlArguments::parse` takes the arguments
 * without the program name and fills one struct: the command, the global options, the operands,
 * and an `error` string that is empty when the arguments are accepted. `usage()` and
 * `usageErrorText()` supply the help text and the one-line error text. Most tests are data-driven:
 * a `_data` slot adds columns and rows, and the matching slot reads each row with `QFETCH` or
 * `QTEST`. The last group builds a real argv, runs `runAdadctl`, and captures stdout and stderr
 * through `StreamCapture`.
 */
#include "tools/adadctl/ctlarguments.h"
#include "tools/adadctl/ctlcommand.h"
#include "tools/adadctl/ctlmain.h"

#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using Command = CtlArguments::Command;
// Registers `Command` as a metatype so it can be a column type in `QTest::addColumn` and be
// compared by `QTEST`.
Q_DECLARE_METATYPE(CtlArguments::Command)

class TestAdadctlArguments : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void helpNeedsNoCommand_data();
    void helpNeedsNoCommand();
    void usageNamesEveryCommand();
    void usageErrorIsOneLine();
    void programPrintsOneLineForAUsageError_data();
    void programPrintsOneLineForAUsageError();
    void eqFlags();
    void serverOptions_data();
    void serverOptions();
};

// Each row gives the arguments and every field `accepted` expects. An `outputs` of 0 means
// `--outputs` was not given, and a `number` of 0 means the command takes no number. For "preset
// 4", the operand stays the string "4" and is also parsed into `number` 4.
void TestAdadctlArguments::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QStringList>("operands");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("watch");

    const QStringList none;
    QTest::newRow("list, defaults")
        << QStringList {"list"} << Command::List << 0 << false << false << none << 0 << false;
    // Global options stand before the command. `--verbose` has no column; `accepted` works out the
    // expected value from the argument list itself.
    QTest::newRow("global options")
        << QStringList {"--outputs", "16", "--verbose", "--demo", "--json", "list"} << Command::List
        << 16 << true << true << none << 0 << false;
    // The `--outputs=12` form must give the same result as `--outputs` followed by a separate
    // value.
    QTest::newRow("--outputs=12") << QStringList {"--outputs=12", "versions"} << Command::Versions
                                  << 12 << false << false << none << 0 << false;
    QTest::newRow("get several") << QStringList {"get", "Preset", "Analog Output 3/Volume"}
                                 << Command::Get << 0 << false << false
                                 << QStringList {"Preset", "Analog Output 3/Volume"} << 0 << false;
    // "-6" comes after the command, so it is taken as a value and not as an option. Values stay
    // strings, in pairs with their paths.
    QTest::newRow("set pairs, negative value")
        << QStringList {"set", "Analog Output 1/Volume", "-6", "Analog Input 2/Mute", "true"}
        << Command::Set << 0 << false << false
        << QStringList {"Analog Output 1/Volume", "-6", "Analog Input 2/Mute", "true"} << 0
        << false;
    QTest::newRow("dump to stdout") << QStringList {"dump", "-"} << Command::Dump << 0 << false
                                    << false << QStringList {"-"} << 0 << false;
    QTest::newRow("load") << QStringList {"load", "a.json"} << Command::Load << 0 << false << false
                          << QStringList {"a.json"} << 0 << false;
    QTest::newRow("preset 4") << QStringList {"preset", "4"} << Command::Preset << 0 << false
                              << false << QStringList {"4"} << 4 << false;
    QTest::newRow("mute 8, count not given") << QStringList {"mute", "8"} << Command::Mute << 0
                                             << false << false << QStringList {"8"} << 8 << false;
    // The count is checked against the device later; 16 is the most there is.
    QTest::newRow("mute 16, count not given")
        << QStringList {"mute", "16"} << Command::Mute << 0 << false << false << QStringList {"16"}
        << 16 << false;
    // With `--outputs 16` given, output 16 is the last one and is within range.
    QTest::newRow("unmute 16 of 16")
        << QStringList {"--outputs", "16", "unmute", "16"} << Command::Unmute << 16 << false
        << false << QStringList {"16"} << 16 << false;
    QTest::newRow("levels") << QStringList {"levels"} << Command::Levels << 0 << false << false
                            << none << 0 << false;
    QTest::newRow("levels --watch") << QStringList {"--json", "levels", "--watch"}
                                    << Command::Levels << 0 << true << false << none << 0 << true;
    QTest::newRow("eq-import") << QStringList {"eq-import", "room.txt", "Analog Output 1/PEQ"}
                               << Command::EqImport << 0 << false << false
                               << QStringList {"room.txt", "Analog Output 1/PEQ"} << 0 << false;
    // `--apply` is a flag of eq-import, not an operand, so `operands` holds only the file and the
    // path. The flag itself is checked in `eqFlags`.
    QTest::newRow("eq-import --apply")
        << QStringList {"eq-import", "room.txt", "Analog Output 1/PEQ", "--apply"}
        << Command::EqImport << 0 << false << false
        << QStringList {"room.txt", "Analog Output 1/PEQ"} << 0 << false;
    QTest::newRow("eq-export --biquad")
        << QStringList {"eq-export", "--biquad", "Analog Output 1/Xover"} << Command::EqExport << 0
        << false << false << QStringList {"Analog Output 1/Xover"} << 0 << false;
}

// The error is checked first, and `QVERIFY2` prints it on failure, so a refused row shows why it
// was refused before any field comparison.
void TestAdadctlArguments::accepted()
{
    QFETCH(QStringList, arguments);
    const CtlArguments parsed = CtlArguments::parse(arguments);
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    QTEST(parsed.command, "command");
    QTEST(parsed.outputs, "outputs");
    QTEST(parsed.json, "json");
    QTEST(parsed.demo, "demo");
    QTEST(parsed.operands, "operands");
    QTEST(parsed.number, "number");
    QTEST(parsed.watch, "watch");
    // The expected value of `verbose` comes from whether "--verbose" appears anywhere in the row's
    // arguments.
    QCOMPARE(parsed.verbose, arguments.contains("--verbose"));
}

// Each row gives arguments that must be refused, plus a substring the error text must contain.
// Quoted operands such as `"0"` show that the message quotes the bad value.
void TestAdadctlArguments::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // a part of the message that names the fault

    QTest::newRow("nothing") << QStringList {} << "no command";
    QTest::newRow("only options") << QStringList {"--json"} << "no command";
    QTest::newRow("unknown command") << QStringList {"reboot"} << "reboot";
    QTest::newRow("unknown option") << QStringList {"--loud", "list"} << "--loud";
    // Once the command is read, a later "--json" is no longer a global option. It counts as an
    // operand, and list takes none, so the error names list.
    QTest::newRow("option after the command is an operand of list")
        << QStringList {"list", "--json"} << "list";
    // 10 is not one of the output counts 8, 12 or 16 that the program message lists.
    QTest::newRow("10 outputs") << QStringList {"--outputs", "10", "list"} << "10";
    QTest::newRow("--outputs without value") << QStringList {"--outputs"} << "--outputs";
    QTest::newRow("--outputs=") << QStringList {"--outputs=", "list"} << "--outputs";
    QTest::newRow("get without path") << QStringList {"get"} << "get";
    QTest::newRow("set without value") << QStringList {"set", "Preset"} << "set";
    QTest::newRow("set, last value missing")
        << QStringList {"set", "Analog Output 1/Mute", "true", "Analog Output 2/Mute"}
        << "Analog Output 2/Mute";
    QTest::newRow("dump two files") << QStringList {"dump", "a", "b"} << "dump";
    QTest::newRow("dump nothing") << QStringList {"dump"} << "dump";
    QTest::newRow("load nothing") << QStringList {"load"} << "load";
    QTest::newRow("preset 0") << QStringList {"preset", "0"} << "\"0\"";
    QTest::newRow("preset 5") << QStringList {"preset", "5"} << "\"5\"";
    QTest::newRow("preset word") << QStringList {"preset", "two"} << "\"two\"";
    // 9 exceeds an explicit count of 8. In the next row, 17 exceeds 16, the limit used when no
    // count is given.
    QTest::newRow("mute 9 of 8") << QStringList {"--outputs", "8", "mute", "9"} << "\"9\"";
    QTest::newRow("mute 17, count not given") << QStringList {"mute", "17"} << "\"17\"";
    QTest::newRow("unmute 0") << QStringList {"unmute", "0"} << "\"0\"";
    QTest::newRow("mute 1.5") << QStringList {"mute", "1.5"} << "\"1.5\"";
    QTest::newRow("levels, other option") << QStringList {"levels", "--fast"} << "--fast";
    QTest::newRow("levels --watch and more") << QStringList {"levels", "--watch", "x"} << "levels";
    QTest::newRow("versions with operand") << QStringList {"versions", "x"} << "versions";
    QTest::newRow("eq-import without path") << QStringList {"eq-import", "room.txt"} << "eq-import";
    QTest::newRow("eq-import, other option")
        << QStringList {"eq-import", "room.txt", "Analog Output 1/PEQ", "--now"} << "eq-import";
    QTest::newRow("eq-export nothing") << QStringList {"eq-export", "--biquad"} << "eq-export";
    QTest::newRow("--server without URL") << QStringList {"--server"} << "--server";
    QTest::newRow("--server=") << QStringList {"--server=", "list"} << "--server";
    QTest::newRow("--server http")
        << QStringList {"--server", "http://127.0.0.1:7365", "list"} << "http://127.0.0.1:7365";
    QTest::newRow("--token-file without file") << QStringList {"--token-file"} << "--token-file";
    // These rows check that `--direct` cannot be combined with `--server` or `--token-file`, and
    // that `--demo` cannot be combined with `--server`.
    QTest::newRow("--direct with --server")
        << QStringList {"--direct", "--server", "ws://127.0.0.1:1", "list"} << "--direct";
    QTest::newRow("--token-file with --direct")
        << QStringList {"--token-file", "t", "--direct", "list"} << "--direct";
    QTest::newRow("--demo with --server")
        << QStringList {"--demo", "--server", "ws://127.0.0.1:1", "versions"} << "--demo";
}

// `accepted` has no columns for `apply` and `biquad`, so both flags are checked here, each with
// and without the flag.
void TestAdadctlArguments::eqFlags()
{
    QVERIFY(CtlArguments::parse({"eq-import", "f", "p", "--apply"}).apply);
    QVERIFY(!CtlArguments::parse({"eq-import", "f", "p"}).apply);
    QVERIFY(CtlArguments::parse({"eq-export", "p", "--biquad"}).biquad);
    QVERIFY(!CtlArguments::parse({"eq-export", "p"}).biquad);
}

// Only checks that the error is non-empty and contains the named part; the exact wording is left
// free.
void TestAdadctlArguments::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const CtlArguments parsed = CtlArguments::parse(arguments);
    QVERIFY(!parsed.error.isEmpty());
    QVERIFY2(parsed.error.contains(named), qPrintable(parsed.error));
}

// `--help`, `-h` and `--version` must parse without an error even when no command follows. A
// command after `--version` is also accepted.
void TestAdadctlArguments::helpNeedsNoCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::newRow("--help") << QStringList {"--help"} << true << false;
    QTest::newRow("-h after options") << QStringList {"--demo", "-h"} << true << false;
    QTest::newRow("--version") << QStringList {"--version"} << false << true;
    QTest::newRow("--version, then a command")
        << QStringList {"--version", "list"} << false << true;
}

void TestAdadctlArguments::helpNeedsNoCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);
    QFETCH(bool, version);
    const CtlArguments parsed = CtlArguments::parse(arguments);
    QCOMPARE(parsed.help, help);
    QCOMPARE(parsed.version, version);
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
}

// Uses a plain substring check against the usage text for each command and option name.
void TestAdadctlArguments::usageNamesEveryCommand()
{
    const QString usage = CtlArguments::usage();
    for (const char *name :
         {"list",      "get",    "set",      "dump",      "load",      "preset",    "mute",
          "unmute",    "levels", "versions", "eq-import", "eq-export", "--apply",   "--biquad",
          "--outputs", "--demo", "--json",   "--watch",   "--help",    "--version", "--verbose"})
        QVERIFY2(usage.contains(QLatin1String(name)), name);
    // Every exit code, the one for a load done in part too.
    for (const char *code :
         {"0 done", "2 usage", "3 no device", "4 the device", "5 a file", "6 done in part"})
        QVERIFY2(usage.contains(QLatin1String(code)), code);
}

// A usage error is one line that says where the rest is, not the whole help.
void TestAdadctlArguments::usageErrorIsOneLine()
{
    // The expected text is the program-name prefix, the message, a hint to use `--help`, and a
    // single newline.
    const CtlArguments parsed = CtlArguments::parse({"--loud", "list"});
    const QString text = CtlArguments::usageErrorText(parsed.error);
    QCOMPARE(text, QStringLiteral("ror-adadctl: unknown option \"--loud\" (try --help)\n"));
}

namespace {

// What the program wrote to one of its standard streams while it ran.
class StreamCapture
{
public:
    // Flushes before redirecting, so anything already buffered goes to the real stream and not
    // into the capture. `dup` keeps the original descriptor, and `dup2` then points the stream's
    // descriptor at the temporary file.
    explicit StreamCapture(FILE *stream)
        : m_stream(stream)
    {
        m_file.open();
        std::fflush(m_stream);
        m_saved = dup(fileno(m_stream));
        dup2(m_file.handle(), fileno(m_stream));
    }
    // Flushes again so buffered output reaches the file before the original descriptor is
    // restored. It then closes the saved copy, rewinds the file and reads all of it as UTF-8. The
    // destructor does not restore the stream, so this must be called once, before the object goes
    // away.
    QString finish()
    {
        std::fflush(m_stream);
        dup2(m_saved, fileno(m_stream));
        close(m_saved);
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    FILE *m_stream;
    QTemporaryFile m_file;
    // Holds the duplicated original descriptor; it stays -1 until the constructor runs.
    int m_saved = -1;
};

} // namespace

// The program itself, before any device is looked for: a usage error is one
// line on stderr and exit code 2; --help alone prints the usage, on stdout.
void TestAdadctlArguments::programPrintsOneLineForAUsageError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");

    // Exit codes are compared as ints taken from the `CtlCommand` values. Each expected stderr
    // text is the same one-line form that `usageErrorIsOneLine` checks.
    QTest::newRow("unknown option") << QStringList {"--loud", "list"} << int(CtlCommand::UsageError)
                                    << "ror-adadctl: unknown option \"--loud\" (try --help)\n";
    QTest::newRow("no command") << QStringList {} << int(CtlCommand::UsageError)
                                << "ror-adadctl: no command given (try --help)\n";
    QTest::newRow("output count") << QStringList {"--outputs", "10", "list"}
                                  << int(CtlCommand::UsageError)
                                  << "ror-adadctl: --outputs 10: the output count is 8, 12 or 16 "
                                     "(try --help)\n";
    // `--help` ends with `Done` and an empty stderr. Its stdout must equal `usage()`, as checked
    // at the end of the test.
    QTest::newRow("--help") << QStringList {"--help"} << int(CtlCommand::Done) << QString();
}

void TestAdadctlArguments::programPrintsOneLineForAUsageError()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, err);
    // `texts` holds the argument bytes for the whole run, because `argv` only points into their
    // data. The program name comes first, as in a real argv.
    QList<QByteArray> texts {"ror-adadctl"};
    for (const QString &argument : arguments)
        texts << argument.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    // The argv array ends with a null pointer, and `argc` counts only the real entries.
    argv.push_back(nullptr);
    int argc = int(texts.size());

    // Both captures start before the program runs and finish after it, so every line it writes
    // lands in one of the two files.
    StreamCapture out(stdout);
    StreamCapture error(stderr);
    const int result = runAdadctl(argc, argv.data(), nullptr);
    const QString printed = out.finish();
    const QString said = error.finish();
    QCOMPARE(result, code);
    QCOMPARE(said, err);
    // For `Done`, stdout must be exactly the usage text; for any other code it must be empty.
    QCOMPARE(printed, code == CtlCommand::Done ? CtlArguments::usage() : QString());
}

// An empty `QString` in a column means the option was not given.
void TestAdadctlArguments::serverOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("serverUrl");
    QTest::addColumn<QString>("tokenFile");
    QTest::addColumn<bool>("direct");

    QTest::newRow("none") << QStringList {"versions"} << QString() << QString() << false;
    QTest::newRow("--server URL") << QStringList {"--server", "ws://10.0.0.2:7365", "versions"}
                                  << "ws://10.0.0.2:7365" << QString() << false;
    QTest::newRow("--server=wss, --token-file=")
        << QStringList {"--server=wss://box:7365", "--token-file=/run/t", "get", "Preset"}
        << "wss://box:7365"
        << "/run/t" << false;
    // `--token-file` is accepted without `--server`, and `serverUrl` stays empty.
    QTest::newRow("token for the default server")
        << QStringList {"--token-file", "t", "versions"} << QString() << "t" << false;
    QTest::newRow("--direct") << QStringList {"--direct", "--json", "versions"} << QString()
                              << QString() << true;
}

void TestAdadctlArguments::serverOptions()
{
    QFETCH(QStringList, arguments);
    const CtlArguments parsed = CtlArguments::parse(arguments);
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    QTEST(parsed.serverUrl, "serverUrl");
    QTEST(parsed.tokenFile, "tokenFile");
    QTEST(parsed.direct, "direct");
    // The options are taken out before the command.
    QVERIFY(parsed.command != Command::None);
}

// Runs the tests without creating an application object. The `.moc` include is needed because the
// `Q_OBJECT` class is declared in this `.cpp` file.
QTEST_APPLESS_MAIN(TestAdadctlArguments)
#include "tst_adadctlarguments.moc"
