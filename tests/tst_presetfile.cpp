#include "app/startup.h"
#include "dsp/peqnode.h"
#include "dsp/response.h"
#include "dsp/xoverfilternode.h"
#include "dsp/xovernode.h"
#include "params/channelnodes.h"
#include "params/checkboxnode.h"
#include "params/comboboxnode.h"
#include "params/doublespinboxnode.h"
#include "params/labelnode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/settingnodes.h"
#include "params/treewidget.h"
#include "support/builttree.h"
#include "support/storedvalues.h"
#include "support/testsettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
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
        QSignalSpy queued(target.view.get(), &TreeWidget::paramEnqueuedForUpdate);

        QVERIFY(loadPresetFile(*target.tree, path));
        QCOMPARE(differences(*source.tree, *target.tree, count), QStringList());
        // Loaded values are set silently: nothing is queued for the device.
        QCOMPARE(queued.count(), 0);
        QVERIFY(target.view->queuedIndices().isEmpty());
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
    }

    // Each value of an output object with the right or a wrong JSON type.
    void valueTypes_data()
    {
        QTest::addColumn<QByteArray>("output2");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<double>("volume");
        QTest::addColumn<QString>("lowpassType");
        QTest::newRow("right types")
            << QByteArray(R"({"Mute": true, "Volume": -6})") << true << -6.0 << "NONE";
        QTest::newRow("quoted true")
            << QByteArray(R"({"Mute": "true", "Volume": -6})") << false << -6.0 << "NONE";
        QTest::newRow("number for a bool")
            << QByteArray(R"({"Mute": 1})") << false << 0.0 << "NONE";
        QTest::newRow("quoted number")
            << QByteArray(R"({"Mute": true, "Volume": "-6"})") << true << 0.0 << "NONE";
        QTest::newRow("null") << QByteArray(R"({"Mute": null, "Volume": null})") << false << 0.0
                              << "NONE";
        QTest::newRow("clamped") << QByteArray(R"({"Volume": -1000})") << false << -1000.0
                                 << "NONE";
        QTest::newRow("filter entry")
            << QByteArray(R"({"Xover": {"LP": {"Type": "LR_24", "Freq": 2000}}})") << false << 0.0
            << "LR_24";
        QTest::newRow("unknown keys")
            << QByteArray(R"({"Colour": "red", "Volume": -3})") << false << -3.0 << "NONE";
        QTest::newRow("not an object") << QByteArray(R"([true, -6])") << false << 0.0 << "NONE";
    }
    void valueTypes()
    {
        QFETCH(QByteArray, output2);
        QFETCH(bool, mute);
        QFETCH(double, volume);
        QFETCH(QString, lowpassType);
        QTemporaryDir dir;
        const QString path = dir.filePath("p.json");
        QVERIFY(writeFile(path, "{\"Analog Output 2\": " + output2 + "}"));

        BuiltTree b(8);
        OutputNode *out = b.tree->output(1);
        QVERIFY(!out->mute->isChecked());
        QCOMPARE(out->volume->value(), 0.0);
        const QByteArray otherOutput = b.tree->output(0)->volume->valueBytes();
        QVERIFY(loadPresetFile(*b.tree, path));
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
        QVERIFY(loadPresetFile(*b.tree, path));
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

    // Whether the write run starts depends only on whether the file parsed.
    void loadInteractively_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<PresetFileOutcome>("outcome");
        QTest::addColumn<int>("writes");
        QTest::addColumn<double>("volume");
        QTest::newRow("one value") << QByteArray(R"({"Analog Output 1": {"Volume": -6}})")
                                   << PresetFileOutcome::Done << 1 << -6.0;
        QTest::newRow("empty object") << QByteArray("{}") << PresetFileOutcome::Done << 1 << 0.0;
        QTest::newRow("array") << QByteArray("[]") << PresetFileOutcome::Done << 1 << 0.0;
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
};

QTEST_MAIN(TestPresetFile)
#include "tst_presetfile.moc"
