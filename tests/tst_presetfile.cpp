#include "app/presetfiledialogs.h"
#include "app/startup.h"
#include "dsp/response.h"
#include "params/channelnodes.h"
#include "params/choicenode.h"
#include "params/dacnodes.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xoverfilternode.h"
#include "params/filters/xovernode.h"
#include "params/labelnode.h"
#include "params/numbernode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/settingnodes.h"
#include "params/sourcesnode.h"
#include "params/switchnode.h"
#include "support/builttree.h"
#include "support/bytesread.h"
#include "support/storedvalues.h"
#include "support/testsettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

QStringList differences(const ParamTree &a, const ParamTree &b, int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i) {
        const Node *x = a.storedParams.at(i);
        const Node *y = b.storedParams.at(i);
        if (x->addressPath() != y->addressPath())
            result << QStringLiteral("order differs at %1").arg(i);
        else if (x->valueBytes() != y->valueBytes())
            result << x->parentName() + '/' + x->name;
    }
    return result;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What a test's file dialog was asked, and what it answers.
struct Question
{
    QString answer;
    int calls = 0;
    QString caption;
    QString directory;
    QString filter;

    PresetFileQuestion ask()
    {
        return [this](QWidget *, const QString &c, const QString &d, const QString &f) {
            ++calls;
            caption = c;
            directory = d;
            filter = f;
            return answer;
        };
    }
};

// Limits the size of any file this process writes, so a write fails with
// EFBIG even for root (directory permissions do not stop root).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

// The document with the number at `path` (keys from the top) moved by `delta`.
QJsonObject shifted(QJsonObject object, const QStringList &path, double delta)
{
    const QString key = path.first();
    if (path.size() == 1)
        object[key] = object.value(key).toDouble() + delta;
    else
        object[key] = shifted(object.value(key).toObject(), path.mid(1), delta);
    return object;
}

constexpr double CoefficientStep = 1.0 / 16777216.0; // 2^-24

// Writes `bytes` into a named pipe from a thread of its own, until the reader
// has taken them all or has gone (SIGPIPE is ignored meanwhile).
class PipeWriter
{
public:
    PipeWriter(const QString &path, QByteArray bytes)
        : m_previousHandler(std::signal(SIGPIPE, SIG_IGN))
        , m_thread([this, path, bytes] { write(path, bytes); })
    { }
    ~PipeWriter()
    {
        finish();
        std::signal(SIGPIPE, m_previousHandler);
    }
    // Waits for the writer; the number of bytes the reader took or the pipe holds.
    qint64 finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_written;
    }

private:
    void write(const QString &path, const QByteArray &bytes)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        if (fd < 0)
            return;
        constexpr qint64 chunk = 64 * 1024;
        while (m_written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + m_written,
                                      size_t(qMin(chunk, bytes.size() - m_written)));
            if (n <= 0)
                break;
            m_written += n;
        }
        ::close(fd);
    }

    void (*m_previousHandler)(int) = nullptr;
    qint64 m_written = 0;
    std::thread m_thread;
};

} // namespace

Q_DECLARE_METATYPE(PresetFileOutcome)

class TestPresetFile : public QObject
{
    Q_OBJECT

private:
    TestSettings m_settings;

private slots:
    void init() { m_settings.clear(); }

    void fileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::newRow("plain") << "/tmp/preset"
                               << "/tmp/preset.json";
        QTest::newRow("lower suffix") << "/tmp/preset.json"
                                      << "/tmp/preset.json";
        QTest::newRow("upper suffix") << "/tmp/PRESET.JSON"
                                      << "/tmp/PRESET.JSON";
        QTest::newRow("mixed suffix") << "/tmp/a.Json"
                                      << "/tmp/a.Json";
        QTest::newRow("other suffix") << "/tmp/a.txt"
                                      << "/tmp/a.txt.json";
        QTest::newRow("suffix not at the end") << "/tmp/a.json.bak"
                                               << "/tmp/a.json.bak.json";
        QTest::newRow("almost") << "/tmp/a.jso"
                                << "/tmp/a.jso.json";
        QTest::newRow("no dot") << "/tmp/ajson"
                                << "/tmp/ajson.json";
        QTest::newRow("directory named json") << "/tmp/x.json/p"
                                              << "/tmp/x.json/p.json";
    }
    void fileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(presetFileName(chosen), saved);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::newRow("8") << 8;
        QTest::newRow("12") << 12;
        QTest::newRow("16") << 16;
    }
    void roundTrip()
    {
        QFETCH(int, outputs);
        QTemporaryDir dir;
        const QString path = dir.filePath("preset.json");
        BuiltTree source(outputs);
        QVERIFY(scrambleStoredParams(*source.tree, 0));
        QVERIFY(savePresetFile(*source.tree, path));

        // Indented UTF-8 JSON with one member per savable top-level node.
        const QByteArray text = readAll(path);
        QVERIFY(text.contains("\n    \""));
        const QJsonObject top = QJsonDocument::fromJson(text).object();
        QStringList expected {"DAC AK449X", "DAC SABRE", "Digital Input 1", "Digital Input 2"};
        for (int n = 1; n <= 12; ++n)
            expected << QStringLiteral("Analog Input %1").arg(n);
        for (int n = 1; n <= outputs; ++n)
            expected << QStringLiteral("Analog Output %1").arg(n);
        QStringList keys = top.keys();
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);

        BuiltTree target(outputs);
        const int count = target.tree->storedParams.size();
        QCOMPARE(count, source.tree->storedParams.size());
        QVERIFY(differences(*source.tree, *target.tree, count).size() > count / 2);
        QSignalSpy queued(target.queue(), &WriteQueue::enqueued);

        const PresetLoadReport report = loadPresetFile(*target.tree, path);
        QVERIFY(report.ok());
        // A saved preset loads whole: one value per stored parameter, nothing else.
        QVERIFY2(report.clean(), qPrintable(report.summary()));
        QCOMPARE(report.loaded, count);
        QCOMPARE(differences(*source.tree, *target.tree, count), QStringList());
        // Loaded values are set silently: nothing is queued for the device.
        QCOMPARE(queued.count(), 0);
        QVERIFY(target.queue()->isEmpty());
    }

    void savingReplacesAnExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("preset.json");
        QVERIFY(writeFile(path, QByteArray(200000, 'x')));
        BuiltTree source(8);
        QVERIFY(savePresetFile(*source.tree, path));
        QCOMPARE(readAll(path), presetFileText(*source.tree));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"preset.json"});
    }

    void savingThroughALinkWritesItsTarget()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("real.json");
        const QString link = dir.filePath("link.json");
        QVERIFY(writeFile(target, "{}"));
        QVERIFY(QFile::link(target, link));
        BuiltTree source(8);
        QVERIFY(savePresetFile(*source.tree, link));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(target), presetFileText(*source.tree));
    }

    void failedSaveKeepsThePreviousFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("preset.json");
        const QByteArray previous = "{\"Analog Output 1\": {\"Volume\": -6}}\n";
        QVERIFY(writeFile(path, previous));
        BuiltTree source(16);
        QVERIFY(presetFileText(*source.tree).size() > 4096);
        {
            // The new text cannot be written in full.
            FileSizeLimit limit(4096);
            QVERIFY(limit.active());
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Cannot write preset file"));
            QVERIFY(!savePresetFile(*source.tree, path));
        }
        QCOMPARE(readAll(path), previous);
        // No half-written copy is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"preset.json"});
    }

    // A save beyond `ulimit -f`, in a child process as the tool runs it: with
    // SIGXFSZ ignored from start-up the save fails and says so; with the
    // signal's default action the same save kills the process.
    void saveBeyondTheFileSizeLimit_data()
    {
        QTest::addColumn<bool>("startedAsTheTool");
        QTest::newRow("default action") << false;
        QTest::newRow("as the tool starts") << true;
    }

    void saveBeyondTheFileSizeLimit()
    {
        QFETCH(bool, startedAsTheTool);
        QTemporaryDir dir;
        const QString path = dir.filePath("preset.json");
        const QByteArray previous = "{\"Analog Output 1\": {\"Volume\": -6}}\n";
        QVERIFY(writeFile(path, previous));
        BuiltTree source(16);
        QVERIFY(presetFileText(*source.tree).size() > 4096);

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            if (startedAsTheTool)
                ignoreFileSizeLimitSignal();
            const rlimit noCore {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            const rlimit small {4096, 4096};
            setrlimit(RLIMIT_FSIZE, &small);
            _exit(savePresetFile(*source.tree, path) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        if (startedAsTheTool) {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 1);
        } else {
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), SIGXFSZ);
        }
        QCOMPARE(readAll(path), previous);
    }

    void saveToADirectoryFails()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("taken.json"));
        BuiltTree source(8);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Cannot write preset file"));
        QVERIFY(!savePresetFile(*source.tree, dir.filePath("taken.json")));
        QVERIFY(QFileInfo(dir.filePath("taken.json")).isDir());
    }

    // Why a save failed, in the words the message box shows, and the file
    // that was there stays as it was.
    void saveFailuresAreExplained_data()
    {
        QTest::addColumn<bool>("readOnlyDirectory");
        QTest::addColumn<QString>("why");
        QTest::newRow("read-only directory") << true << "it cannot be written there";
        QTest::newRow("full disk")
            << false << "it could not be written in full, the disk may be full";
    }
    void saveFailuresAreExplained()
    {
        QFETCH(bool, readOnlyDirectory);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther));
        QVERIFY(QDir(dir.path()).mkdir("presets"));
        const QString path = dir.filePath("presets/p.json");
        const QByteArray previous = "{\"Analog Output 1\": {\"Volume\": -6}}\n";
        QVERIFY(writeFile(path, previous));
        QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        BuiltTree source(16);
        Question question;
        question.answer = path;

        // A child process, so that root can become a user the directory's
        // permissions stop, and the file size limit stays with it.
        int channel[2];
        QVERIFY(pipe(channel) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(channel[0]);
            if (readOnlyDirectory) {
                chmod(QFile::encodeName(dir.filePath("presets")).constData(), 0555);
                if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                    _exit(3);
            } else {
                ignoreFileSizeLimitSignal();
                const rlimit small {4096, 4096};
                setrlimit(RLIMIT_FSIZE, &small);
            }
            QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
            PresetFileNotice notice;
            const PresetFileOutcome outcome =
                savePresetInteractively(nullptr, settings, *source.tree, question.ask(), &notice);
            const QByteArray text = (notice.status + '\n' + notice.message).toUtf8();
            if (write(channel[1], text.constData(), size_t(text.size())) != text.size())
                _exit(4);
            _exit(outcome == PresetFileOutcome::Failed ? 0 : 1);
        }
        close(channel[1]);
        QFile fromChild;
        QVERIFY(fromChild.open(channel[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const QStringList said = QString::fromUtf8(fromChild.readAll()).split('\n');
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(said.size(), 2);
        QCOMPARE(said.at(0), QString()); // nothing for the status bar
        QVERIFY2(said.at(1).startsWith(
                     QStringLiteral("The preset was not saved to %1: %2 (").arg(path, why)),
                 qPrintable(said.at(1)));
        QVERIFY2(said.at(1).endsWith("). The file that was there is unchanged."),
                 qPrintable(said.at(1)));
        QCOMPARE(readAll(path), previous);
        QCOMPARE(QDir(dir.filePath("presets")).entryList(QDir::Files), QStringList {"p.json"});
    }

    void savedAndLoadedFilesAreNamed()
    {
        QTemporaryDir dir;
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
        BuiltTree b(8);
        Question question;
        question.answer = dir.filePath("mine");
        PresetFileNotice notice;
        QCOMPARE(savePresetInteractively(nullptr, settings, *b.tree, question.ask(), &notice),
                 PresetFileOutcome::Done);
        QCOMPARE(notice.status, QStringLiteral("Saved to mine.json"));
        QCOMPARE(notice.message, QString());

        question.answer = dir.filePath("mine.json");
        PresetLoadReport report;
        QCOMPARE(loadPresetInteractively(
                     nullptr, settings, *b.tree, [] {}, question.ask(), &report, &notice),
                 PresetFileOutcome::Done);
        QCOMPARE(notice.status, QStringLiteral("Loaded mine.json: %1 values").arg(report.loaded));
        QVERIFY(report.loaded > 100);
        QCOMPARE(notice.message, QString());
    }

    // Where a parse error lies, as line and column counted from 1.
    void jsonErrorPlaces_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("place");
        QTest::newRow("start") << QByteArray("x") << 0 << "line 1, column 1";
        QTest::newRow("second line") << QByteArray("{\n  x") << 4 << "line 2, column 3";
        QTest::newRow("after UTF-8")
            << QByteArray("{\n\"\xc3\xa9\xc3\xa9\" x") << 8 << "line 2, column 5";
        QTest::newRow("beyond the end") << QByteArray("{\n") << 99 << "line 2, column 1";
    }
    void jsonErrorPlaces()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, offset);
        QFETCH(QString, place);
        QCOMPARE(jsonErrorPlace(text, offset), place);
    }

    void brokenJsonNamesLineAndColumn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.json");
        QVERIFY(writeFile(path, "{\n  \"Analog Output 1\": {\n    \"Volume\": -6 -\n  }\n}\n"));
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
        BuiltTree b(8);
        Question question;
        question.answer = path;
        PresetFileNotice notice;
        int writeRuns = 0;
        QCOMPARE(
            loadPresetInteractively(
                nullptr, settings, *b.tree, [&] { ++writeRuns; }, question.ask(), nullptr, &notice),
            PresetFileOutcome::Failed);
        QCOMPARE(writeRuns, 0);
        QCOMPARE(notice.status, QString());
        QVERIFY2(notice.message.startsWith(path
                                           + ": The file is not a preset: it is not valid "
                                             "JSON ("),
                 qPrintable(notice.message));
        QVERIFY2(notice.message.contains("(unterminated object at line 3, column 19)"),
                 qPrintable(notice.message));
    }

    void sixteenOutputsIntoEight()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sixteen.json");
        BuiltTree big(16);
        QVERIFY(scrambleStoredParams(*big.tree, 3));
        QVERIFY(savePresetFile(*big.tree, path));

        BuiltTree small(8);
        QVERIFY(loadPresetFile(*small.tree, path));
        // Stored parameters run in tree order: inputs, outputs 1..8, then the
        // rest; every one the small tree has takes the big tree's value.
        QStringList mismatches;
        for (Node *node : small.tree->storedParams) {
            const Node *twin = nullptr;
            for (Node *candidate : big.tree->storedParams) {
                if (candidate->addressPath() == node->addressPath())
                    twin = candidate;
            }
            if (!twin || twin->valueBytes() != node->valueBytes())
                mismatches << node->parentName() + '/' + node->name;
        }
        QCOMPARE(mismatches, QStringList());
        QCOMPARE(small.tree->outputs().size(), 8);

        // What was left out is said as such, not as eight unknown keys.
        const PresetLoadReport report = loadPresetFile(*small.tree, path);
        QCOMPARE(report.leftOutOutputs, (QList<int> {9, 10, 11, 12, 13, 14, 15, 16}));
        QCOMPARE(report.skipped, QStringList());
        QVERIFY(!report.clean());
        QVERIFY2(report.summary().contains("The file holds more outputs than this processor has: "
                                           "Analog Output 9 to 16 were left out."),
                 qPrintable(report.summary()));
        QCOMPARE(report.statusText("sixteen.json"),
                 QStringLiteral("Loaded sixteen.json: %1 values, 8 outputs left out")
                     .arg(report.loaded));
    }

    // Each value of an output object with the right or a wrong JSON type. A
    // file that sets nothing at all is refused (and its write run not started).
    void valueTypes_data()
    {
        QTest::addColumn<QByteArray>("output2");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<double>("volume");
        QTest::addColumn<QString>("lowpassType");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("clamped");
        QTest::newRow("right types") << QByteArray(R"({"Mute": true, "Volume": -6})") << true
                                     << true << -6.0 << "NONE" << 0 << 0;
        QTest::newRow("quoted true") << QByteArray(R"({"Mute": "true", "Volume": -6})") << true
                                     << false << -6.0 << "NONE" << 1 << 0;
        QTest::newRow("number for a bool")
            << QByteArray(R"({"Mute": 1})") << false << false << 0.0 << "NONE" << 1 << 0;
        QTest::newRow("quoted number") << QByteArray(R"({"Mute": true, "Volume": "-6"})") << true
                                       << true << 0.0 << "NONE" << 1 << 0;
        QTest::newRow("null") << QByteArray(R"({"Mute": null, "Volume": null})") << false << false
                              << 0.0 << "NONE" << 2 << 0;
        QTest::newRow("clamped") << QByteArray(R"({"Volume": -1000})") << true << false << -1000.0
                                 << "NONE" << 0 << 1;
        QTest::newRow("filter entry")
            << QByteArray(R"({"Xover": {"LP": {"Type": "LR_24", "Freq": 2000}}})") << true << false
            << 0.0 << "LR_24" << 0 << 0;
        QTest::newRow("unknown keys") << QByteArray(R"({"Colour": "red", "Volume": -3})") << true
                                      << false << -3.0 << "NONE" << 1 << 0;
        QTest::newRow("not an object")
            << QByteArray(R"([true, -6])") << false << false << 0.0 << "NONE" << 1 << 0;
    }
    void valueTypes()
    {
        QFETCH(QByteArray, output2);
        QFETCH(bool, loads);
        QFETCH(bool, mute);
        QFETCH(double, volume);
        QFETCH(QString, lowpassType);
        QFETCH(int, skipped);
        QFETCH(int, clamped);
        QTemporaryDir dir;
        const QString path = dir.filePath("p.json");
        QVERIFY(writeFile(path, "{\"Analog Output 2\": " + output2 + "}"));

        BuiltTree b(8);
        OutputNode *out = b.tree->output(1);
        QVERIFY(!out->mute->isChecked());
        QCOMPARE(out->volume->value(), 0.0);
        const QByteArray otherOutput = b.tree->output(0)->volume->valueBytes();
        const PresetLoadReport report = loadPresetFile(*b.tree, path);
        QCOMPARE(report.ok(), loads);
        if (!loads)
            QCOMPARE(report.result, PresetLoadReport::Result::NothingToLoad);
        QCOMPARE(report.skipped.size(), skipped);
        QCOMPARE(report.clamped.size(), clamped);
        QCOMPARE(out->mute->isChecked(), mute);
        // Out of range numbers are clamped by the editor.
        const SpinBoxParameters &p = out->volume->parameters();
        QCOMPARE(out->volume->value(), qBound(p.minimum, volume, p.maximum));
        QCOMPARE(xoverPresetToken(out->xover->lowpass->settings().type), lowpassType);
        QCOMPARE(b.tree->output(0)->volume->valueBytes(), otherOutput);
    }

    void quotedTrueLeavesACheckedMuteAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("p.json");
        QVERIFY(writeFile(path, R"({"Analog Output 2": {"Mute": "false"}})"));
        BuiltTree b(8);
        b.tree->output(1)->mute->setCheckedSilently(true);
        QCOMPARE(loadPresetFile(*b.tree, path).result, PresetLoadReport::Result::NothingToLoad);
        QVERIFY(b.tree->output(1)->mute->isChecked());
    }

    // A hand-edited file may name settings that presets do not store; the
    // write run after a load would not send them, so the screen would show a
    // value the device does not have.
    void settingsOutsideThePresetAreNotRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("p.json");
        QVERIFY(writeFile(path, R"({"Master Volume": -20, "Preset": "3",
            "Analog Output 1": {"Label": "Sub", "Subwoofer Channel": true, "Volume": -3}})"));
        BuiltTree b(8);
        const double masterBefore = b.tree->masterVolume->value();
        const int presetBefore = b.tree->preset->currentIndex();
        const QString labelBefore = b.tree->output(0)->label->text();
        QVERIFY(loadPresetFile(*b.tree, path));
        QCOMPARE(b.tree->output(0)->volume->value(), -3.0);
        QCOMPARE(b.tree->masterVolume->value(), masterBefore);
        QCOMPARE(b.tree->preset->currentIndex(), presetBefore);
        QCOMPARE(b.tree->output(0)->label->text(), labelBefore);
        QVERIFY(!b.tree->output(0)->subwooferChannel->isChecked());
    }

    void unreadableFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("broken") << QByteArray(R"({"Analog Output 1": {"Volume": -6})") << true;
        QTest::newRow("trailing garbage") << QByteArray(R"({"Analog Output 1": {}} x)") << true;
        QTest::newRow("not json") << QByteArray("Volume=-6") << true;
    }
    void unreadableFilesChangeNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString path = dir.filePath("p.json");
        if (exists)
            QVERIFY(writeFile(path, content));
        BuiltTree b(8);
        const QByteArray before = b.tree->writeDocument().toJson();
        QJsonDocument document(QJsonObject {{"kept", true}});
        QVERIFY(!readPresetFile(path, &document));
        QCOMPARE(document.object().value("kept").toBool(), true);
        QVERIFY(!loadPresetFile(*b.tree, path));
        QCOMPARE(b.tree->writeDocument().toJson(), before);
    }

    void saveInteractively()
    {
        QTemporaryDir dir;
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
        settings.setValue(LastPresetsDirKey, "/somewhere/else");
        BuiltTree b(8);
        b.tree->output(0)->volume->setValueSilently(-12.0);

        Question question;
        question.answer = dir.filePath("mine");
        QCOMPARE(savePresetInteractively(nullptr, settings, *b.tree, question.ask()),
                 PresetFileOutcome::Done);
        QCOMPARE(question.calls, 1);
        QCOMPARE(question.caption, QStringLiteral("Save settings"));
        QCOMPARE(question.directory, QStringLiteral("/somewhere/else"));
        QCOMPARE(question.filter, QStringLiteral("JSON (*.json)"));
        QCOMPARE(settings.value(LastPresetsDirKey).toString(), QDir(dir.path()).absolutePath());
        QCOMPARE(readAll(dir.filePath("mine.json")), presetFileText(*b.tree));
        QVERIFY(!QFileInfo::exists(dir.filePath("mine")));

        // The next dialog opens where the last one ended.
        question.answer.clear();
        QCOMPARE(savePresetInteractively(nullptr, settings, *b.tree, question.ask()),
                 PresetFileOutcome::Cancelled);
        QCOMPARE(question.directory, QDir(dir.path()).absolutePath());
        QCOMPARE(settings.value(LastPresetsDirKey).toString(), QDir(dir.path()).absolutePath());
    }

    void cancelledDialogsTouchNothing()
    {
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
        BuiltTree b(8);
        Question question;
        int writes = 0;
        QCOMPARE(savePresetInteractively(nullptr, settings, *b.tree, question.ask()),
                 PresetFileOutcome::Cancelled);
        QCOMPARE(question.directory, QString());
        QCOMPARE(loadPresetInteractively(
                     nullptr, settings, *b.tree, [&] { ++writes; }, question.ask()),
                 PresetFileOutcome::Cancelled);
        QCOMPARE(question.calls, 2);
        QCOMPARE(question.caption, QStringLiteral("Load settings"));
        QCOMPARE(writes, 0);
        QVERIFY(!settings.contains(LastPresetsDirKey));
    }

    // The write run starts only for a file that is a preset and sets something.
    void loadInteractively_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<PresetFileOutcome>("outcome");
        QTest::addColumn<int>("writes");
        QTest::addColumn<double>("volume");
        QTest::newRow("one value") << QByteArray(R"({"Analog Output 1": {"Volume": -6}})")
                                   << PresetFileOutcome::Done << 1 << -6.0;
        QTest::newRow("empty object") << QByteArray("{}") << PresetFileOutcome::Failed << 0 << 0.0;
        QTest::newRow("array") << QByteArray("[]") << PresetFileOutcome::Failed << 0 << 0.0;
        QTest::newRow("parse error")
            << QByteArray("{\"Analog Output 1\": ") << PresetFileOutcome::Failed << 0 << 0.0;
    }
    void loadInteractively()
    {
        QFETCH(QByteArray, content);
        QFETCH(PresetFileOutcome, outcome);
        QFETCH(int, writes);
        QFETCH(double, volume);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        const QString path = dir.filePath("sub/p.json");
        QVERIFY(writeFile(path, content));
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
        BuiltTree b(8);
        Question question;
        question.answer = path;
        int writeRuns = 0;
        double volumeAtWrite = 1.0;
        const PresetFileOutcome result = loadPresetInteractively(
            nullptr, settings, *b.tree,
            [&] {
                ++writeRuns;
                volumeAtWrite = b.tree->output(0)->volume->value();
            },
            question.ask());
        QCOMPARE(result, outcome);
        QCOMPARE(writeRuns, writes);
        QCOMPARE(b.tree->output(0)->volume->value(), volume);
        if (writes)
            QCOMPARE(volumeAtWrite, volume); // the values are in place before the run
        // The directory is remembered once a file was chosen, readable or not.
        QCOMPARE(settings.value(LastPresetsDirKey).toString(),
                 QDir(dir.filePath("sub")).absolutePath());
    }

    // Documents that are not presets: refused with the reason, nothing set
    // and no write run (which would send every stored parameter).
    void refusedDocuments_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reason");
        const int notAPreset = int(PresetLoadReport::Result::NotAPreset);
        QTest::newRow("list") << QByteArray("[1,2,3]") << notAPreset
                              << "its top level is a list, not an object";
        QTest::newRow("empty object") << QByteArray("{}") << notAPreset << "it is empty";
        QTest::newRow("another program's JSON")
            << QByteArray(R"({"foo": 1})") << notAPreset
            << "none of its members names a channel or DAC setting of this device";
        QTest::newRow("device settings only")
            << QByteArray(R"({"Preset": "3", "Master Volume": -20})") << notAPreset
            << "none of its members names a channel or DAC setting of this device";
        // Qt 5 takes only an object or a list as a whole document.
        QTest::newRow("text") << QByteArray(R"("text")") << int(PresetLoadReport::Result::NotJson)
                              << "illegal value at line 1, column";
        QTest::newRow("no usable value")
            << QByteArray(R"({"Analog Output 1": {"Label": "Sub", "Mute": "yes"}})")
            << int(PresetLoadReport::Result::NothingToLoad)
            << "it holds no value this device can use";
    }
    void refusedDocuments()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("p.json");
        QVERIFY(writeFile(path, content));
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
        BuiltTree b(8);
        const QByteArray before = b.tree->writeDocument().toJson();
        Question question;
        question.answer = path;
        int writeRuns = 0;
        PresetLoadReport report;
        QCOMPARE(loadPresetInteractively(
                     nullptr, settings, *b.tree, [&] { ++writeRuns; }, question.ask(), &report),
                 PresetFileOutcome::Failed);
        QCOMPARE(writeRuns, 0);
        QCOMPARE(int(report.result), result);
        QVERIFY2(report.reason.startsWith(reason), qPrintable(report.reason));
        QVERIFY(!report.clean());
        QVERIFY2(report.summary().contains(report.reason), qPrintable(report.summary()));
        QVERIFY(report.summary().contains(QLatin1String("Nothing was changed")));
        QCOMPARE(b.tree->writeDocument().toJson(), before);
    }

    // Refused on its size, before it is read: a 16 GB sparse file would not
    // even fit into memory. A file of exactly the limit still loads.
    void oversizeFilesAreNotRead_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("loads");
        QTest::newRow("at the limit") << MaxPresetFileSize << true;
        QTest::newRow("one byte over") << MaxPresetFileSize + 1 << false;
        QTest::newRow("16 GB") << (qint64(16) << 30) << false;
    }
    void oversizeFilesAreNotRead()
    {
        QFETCH(qint64, size);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        const QString path = dir.filePath("big.json");
        {
            // A valid preset, padded with spaces while that stays cheap, so
            // that only the size can be the reason for a refusal.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray text = R"({"Analog Output 1": {"Volume": -6}})";
            QVERIFY(file.write(text) == text.size());
            if (size <= 2 * MaxPresetFileSize)
                QVERIFY(file.write(QByteArray(int(size - text.size()), ' ')) > 0);
            else
                QVERIFY(file.resize(size));
            file.close();
            QCOMPARE(QFileInfo(path).size(), size);
        }
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"));
        BuiltTree b(8);
        Question question;
        question.answer = path;
        int writeRuns = 0;
        PresetLoadReport report;
        const qint64 readBefore = bytesReadSoFar();
        const PresetFileOutcome outcome = loadPresetInteractively(
            nullptr, settings, *b.tree, [&] { ++writeRuns; }, question.ask(), &report);
        const qint64 readDuring = bytesReadSoFar() - readBefore;
        if (loads) {
            QCOMPARE(outcome, PresetFileOutcome::Done);
            QVERIFY(report.clean());
            QCOMPARE(b.tree->output(0)->volume->value(), -6.0);
            QCOMPARE(writeRuns, 1);
        } else {
            QCOMPARE(outcome, PresetFileOutcome::Failed);
            QCOMPARE(report.result, PresetLoadReport::Result::TooLarge);
            QVERIFY2(report.summary().contains(QLatin1String("larger than 4 MB")),
                     qPrintable(report.summary()));
            QCOMPARE(b.tree->output(0)->volume->value(), 0.0);
            QCOMPARE(writeRuns, 0);
            // Judged on its size alone: hardly anything was read.
            if (readBefore >= 0)
                QVERIFY2(readDuring < 64 * 1024, qPrintable(QString::number(readDuring)));
        }
    }

    // A pipe has no size to check beforehand: reading stops one byte past the
    // limit, long before the writer is done.
    void pipesAreCutOffAtTheLimit_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loads");
        const QByteArray text = R"({"Analog Output 1": {"Volume": -6}})";
        QTest::newRow("small preset") << text << true;
        QTest::newRow("endless") << text + QByteArray(int(MaxPresetFileSize) + 4 * 1024 * 1024, ' ')
                                 << false;
    }
    void pipesAreCutOffAtTheLimit()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        const QString path = dir.filePath("pipe.json");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        BuiltTree b(8);
        PipeWriter writer(path, content);
        const PresetLoadReport report = loadPresetFile(*b.tree, path);
        const qint64 written = writer.finish();
        if (loads) {
            QVERIFY(report.clean());
            QCOMPARE(written, qint64(content.size()));
            QCOMPARE(b.tree->output(0)->volume->value(), -6.0);
        } else {
            QCOMPARE(report.result, PresetLoadReport::Result::TooLarge);
            QVERIFY(written < content.size());
            QCOMPARE(b.tree->output(0)->volume->value(), 0.0);
        }
    }

    // What a hand-edited file gets: each value skipped or clamped is named.
    void reportNamesSkippedAndClampedValues()
    {
        const QByteArray text = R"({
            "Analog Output 1": {
                "Volume": -1000, "Mute": "yes", "Colour": 3, "Delay": 99999, "Label": "Sub",
                "Xover": {"HP": {"Type": "LR_24", "Freq": 5},
                          "LP": {"Type": "bw_12", "Freq": 2000}},
                "PEQ": {"EQ1": {"Type": "PEAK", "Freq": 1000, "Q": 1, "Gain": 3, "Extra": 1}},
                "Sources": {"Analog Input 1": true, "Analog Input 99": true}
            },
            "DAC SABRE": {"Filter": "No such filter", "2nd Harmonic": 500},
            "Preset": "2"
        })";
        QTemporaryDir dir;
        const QString path = dir.filePath("p.json");
        QVERIFY(writeFile(path, text));
        BuiltTree b(8);
        OutputNode *out = b.tree->output(0);
        const XoverFilterSettings highpassBefore = out->xover->highpass->settings();
        const QString sabreFilterBefore = b.tree->dacSabre->filter()->currentText();

        const PresetLoadReport report = loadPresetFile(*b.tree, path);
        QVERIFY(report.ok());
        QVERIFY(!report.clean());
        // Volume, Delay, LP, EQ1, Analog Input 1, 2nd Harmonic.
        QCOMPARE(report.loaded, 6);

        QStringList skipped = report.skipped;
        skipped.sort();
        const QStringList expectedSkipped {
            "Analog Output 1/Colour: unknown key",
            "Analog Output 1/Label: not stored in presets",
            "Analog Output 1/Mute: a text instead of true or false",
            "Analog Output 1/PEQ/EQ1/Extra: unknown key",
            "Analog Output 1/Sources/Analog Input 99: unknown key",
            "Analog Output 1/Xover/HP/Freq: 5 is outside 10 to 25000",
            "DAC SABRE/Filter: \"No such filter\" is not one of its choices",
            "Preset: not stored in presets",
        };
        QCOMPARE(skipped, expectedSkipped);

        const SpinBoxParameters &volume = out->volume->parameters();
        const SpinBoxParameters &delay = out->delay->parameters();
        const SpinBoxParameters &harmonic = b.tree->dacSabre->harmonic(2)->parameters();
        QStringList clamped;
        for (const PresetLoadReport::Adjustment &a : report.clamped)
            clamped << a.path + ' ' + a.given + " -> " + a.used;
        clamped.sort();
        const QStringList expectedClamped {
            "Analog Output 1/Delay 99999 -> " + QString::number(delay.maximum, 'g', 12),
            "Analog Output 1/Volume -1000 -> " + QString::number(volume.minimum, 'g', 12),
            "Analog Output 1/Xover/LP/Type \"bw_12\" -> \"NONE\"",
            "DAC SABRE/2nd Harmonic 500 -> " + QString::number(harmonic.maximum, 'g', 12),
        };
        QCOMPARE(clamped, expectedClamped);
        QVERIFY(report.coefficientDifferences.isEmpty());

        // The report describes what the tree did.
        QCOMPARE(out->volume->value(), volume.minimum);
        QCOMPARE(out->delay->value(), delay.maximum);
        QCOMPARE(b.tree->dacSabre->harmonic(2)->value(), harmonic.maximum);
        QVERIFY(!out->mute->isChecked());
        QCOMPARE(out->xover->highpass->settings().type, highpassBefore.type);
        QCOMPARE(out->xover->highpass->settings().frequency, highpassBefore.frequency);
        QCOMPARE(out->xover->lowpass->settings().type, 0u);
        QCOMPARE(out->xover->lowpass->settings().frequency, 2000.0);
        QCOMPARE(out->peq->band(0)->settings().type, quint32(PEQType::Peak));
        QVERIFY(out->sources->sources.at(2)->isChecked()); // Analog Input 1
        QCOMPARE(b.tree->dacSabre->filter()->currentText(), sabreFilterBefore);

        const QString summary = report.summary();
        QVERIFY2(summary.startsWith(QLatin1String("Loaded 6 values")), qPrintable(summary));
        QVERIFY(summary.contains(QLatin1String("Skipped 8 values")));
        QVERIFY(summary.contains(QLatin1String("Clamped 4 values")));
        QVERIFY(summary.contains(QLatin1String("and 3 more")));
    }

    // The report judges filter numbers by the limits the nodes apply: an
    // entry is counted as loaded exactly when the node takes it.
    void filterLimitsAgreeWithTheNodes_data()
    {
        QTest::addColumn<bool>("band");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::newRow("band Freq 9.9995") << true << "Freq" << 9.9995;
        QTest::newRow("band Freq 9.998") << true << "Freq" << 9.998;
        QTest::newRow("band Freq 25000.0009") << true << "Freq" << 25000.0009;
        QTest::newRow("band Freq 25000.002") << true << "Freq" << 25000.002;
        QTest::newRow("band Q 0.4995") << true << "Q" << 0.4995;
        QTest::newRow("band Q 0.498") << true << "Q" << 0.498;
        QTest::newRow("band Q 50.0009") << true << "Q" << 50.0009;
        QTest::newRow("band Q 50.002") << true << "Q" << 50.002;
        QTest::newRow("band Gain -20.0009") << true << "Gain" << -20.0009;
        QTest::newRow("band Gain -20.002") << true << "Gain" << -20.002;
        QTest::newRow("band Gain 12.0009") << true << "Gain" << 12.0009;
        QTest::newRow("band Gain 12.002") << true << "Gain" << 12.002;
        QTest::newRow("crossover Freq 9.9995") << false << "Freq" << 9.9995;
        QTest::newRow("crossover Freq 9.998") << false << "Freq" << 9.998;
        QTest::newRow("crossover Freq 25000.0009") << false << "Freq" << 25000.0009;
        QTest::newRow("crossover Freq 25000.002") << false << "Freq" << 25000.002;
    }
    void filterLimitsAgreeWithTheNodes()
    {
        QFETCH(bool, band);
        QFETCH(QString, key);
        QFETCH(double, value);
        QJsonObject entry = band
            ? QJsonObject {{"Type", "PEAK"}, {"Freq", 1000}, {"Q", 2}, {"Gain", 3}}
            : QJsonObject {{"Type", "BW_12"}, {"Freq", 1000}};
        entry[key] = value;
        const QJsonObject output = band ? QJsonObject {{"PEQ", QJsonObject {{"EQ1", entry}}}}
                                        : QJsonObject {{"Xover", QJsonObject {{"HP", entry}}}};
        const QJsonDocument document(QJsonObject {{"Analog Output 1", output}});

        BuiltTree b(8);
        OutputNode *out = b.tree->output(0);
        const PresetLoadReport report = analysePresetDocument(document, *b.tree);
        b.tree->readDocument(document);
        const bool taken = band ? out->peq->band(0)->settings().type != 0
                                : out->xover->highpass->settings().type != 0;
        QCOMPARE(report.loaded, taken ? 1 : 0);
        QCOMPARE(report.skipped.isEmpty(), taken);
    }

    // Stored coefficients are not loaded (they are recomputed from the
    // settings); the report names a filter whose file coefficients differ
    // from the recomputed ones by more than one step of 2^-24.
    void coefficientDifferences_data()
    {
        QTest::addColumn<bool>("fromDevice");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<double>("steps");
        QTest::newRow("unchanged save") << false << QString() << 0.0;
        QTest::newRow("unchanged save of device values") << true << QString() << 0.0;
        QTest::newRow("band, half a step") << false << "PEQ/EQ2/Coeffs/B1" << 0.5;
        QTest::newRow("band, one step") << false << "PEQ/EQ2/Coeffs/B1" << 1.0;
        QTest::newRow("band, two steps") << false << "PEQ/EQ2/Coeffs/B1" << 2.0;
        QTest::newRow("device band, two steps") << true << "PEQ/EQ5/Coeffs/A1" << -2.0;
        QTest::newRow("crossover, 1000 steps") << false << "Xover/HP/Block3/A2" << 1000.0;
        QTest::newRow("crossover, first block") << false << "Xover/LP/Block1/B0" << -3.0;
    }
    void coefficientDifferences()
    {
        QFETCH(bool, fromDevice);
        QFETCH(QString, entry);
        QFETCH(double, steps);
        BuiltTree source(8);
        QVERIFY(scrambleStoredParams(*source.tree, 2));
        if (fromDevice) {
            // What a read-all leaves: quantised coefficients, single-precision settings.
            BuiltTree device(8);
            for (int i = 0; i < source.tree->storedParams.size(); ++i)
                QVERIFY(device.tree->storedParams.at(i)->setFromBytes(
                    source.tree->storedParams.at(i)->valueBytes()));
            for (int i = 0; i < source.tree->storedParams.size(); ++i)
                QVERIFY(source.tree->storedParams.at(i)->setFromBytes(
                    device.tree->storedParams.at(i)->valueBytes()));
        }
        QJsonObject document = source.tree->writeDocument().object();
        const QString channel = QStringLiteral("Analog Output 3");
        if (!entry.isEmpty())
            document = shifted(document, QStringList {channel} + entry.split('/'),
                               steps * CoefficientStep);
        QTemporaryDir dir;
        const QString path = dir.filePath("p.json");
        QVERIFY(writeFile(path, QJsonDocument(document).toJson()));

        BuiltTree target(8);
        const PresetLoadReport report = loadPresetFile(*target.tree, path);
        QVERIFY(report.ok());
        QCOMPARE(report.skipped, QStringList());
        const bool reported = std::abs(steps) > 1.0;
        QStringList paths;
        for (const PresetLoadReport::CoefficientDifference &d : report.coefficientDifferences)
            paths << d.path;
        if (!reported) {
            QCOMPARE(paths, QStringList());
            QVERIFY(report.clean());
            return;
        }
        const QString filter = channel + '/' + entry.section('/', 0, 1);
        QCOMPARE(paths, QStringList {filter});
        // Device values are the design truncated to 8.24: less than a step off already.
        const double tolerance = fromDevice ? 1.0 : 0.01;
        QVERIFY2(std::abs(report.coefficientDifferences.first().steps - std::abs(steps))
                     < tolerance,
                 qPrintable(QString::number(report.coefficientDifferences.first().steps)));
        QVERIFY(report.summary().contains(filter));
        // Still recomputed: the target holds what its settings give, not the file's numbers.
        const int bandIndex = entry.startsWith(QLatin1String("PEQ"))
            ? entry.section('/', 1, 1).mid(2).toInt() - 1
            : -1;
        if (bandIndex >= 0) {
            const PEQNode *band = target.tree->output(2)->peq->band(bandIndex);
            QVERIFY(band->coefficients() == designPEQ(band->settings()));
        }
    }
};

QTEST_MAIN(TestPresetFile)
#include "tst_presetfile.moc"
