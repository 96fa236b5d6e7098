#include "device/plugincatalogue.h"
#include "editors/pluginchoicedialog.h"
#include "support/testsettings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *const badListLine = "Bad plugins list (JSON parsing error)";
const char *const missingLine = "no plugin catalogue found";

// Four entries; the second has a number as its description and must be skipped.
const QByteArray fourEntries = R"([
  {"name": "Alpha", "file": "alpha.bin", "description": "First plugin"},
  {"name": "Beta", "file": "beta.bin", "description": 42},
  {"name": "Gamma", "file": "sub/gamma.bin", "description": "Third plugin", "version": 3},
  {"name": "Delta", "file": "delta.bin", "description": "Fourth plugin"}
])";

// Collects the lines written to Qt's message stream while it lives.
class MessageCapture
{
public:
    MessageCapture()
    {
        lines().clear();
        previous() = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() { qInstallMessageHandler(previous()); }
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        lines() << text;
        if (previous())
            previous()(type, context, text);
    }
};

// Waits for the next modal message box, remembers what it said and presses OK.
class MessageBoxCloser : public QObject
{
public:
    void arm() { QTimer::singleShot(0, this, &MessageBoxCloser::tryClose); }

    int closed = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;

private:
    void tryClose()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (++attempts < 300)
                QTimer::singleShot(10, this, &MessageBoxCloser::tryClose);
            return;
        }
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttonCount = box->buttons().size();
        ++closed;
        box->button(QMessageBox::Ok)->click();
    }
    int attempts = 0;
};

} // namespace

class TestPluginChoice : public QObject
{
    Q_OBJECT

private slots:
    void catalogueParsing_data();
    void catalogueParsing();
    void defaultDirectory();
    void dialogListsCatalogue();
    void badCatalogue_data();
    void badCatalogue();
    void acceptWithDevice_data();
    void acceptWithDevice();
    void acceptWithoutDevice_data();
    void acceptWithoutDevice();
    void acceptWithEmptyCatalogue();
    void cancelHides();

private:
    void writeCatalogue(const QByteArray &text);
    QPushButton *button(PluginChoiceDialog &dialog, QDialogButtonBox::StandardButton which);

    TestSettings settings;
    QTemporaryDir dir;
};

void TestPluginChoice::writeCatalogue(const QByteArray &text)
{
    QFile file(dir.filePath("plugins.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), qint64(text.size()));
}

QPushButton *TestPluginChoice::button(PluginChoiceDialog &dialog,
                                      QDialogButtonBox::StandardButton which)
{
    auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
    return box ? box->button(which) : nullptr;
}

void TestPluginChoice::catalogueParsing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("second entry with a number as description")
        << fourEntries << true << QStringList {"Alpha", "Gamma", "Delta"}
        << QStringList {"alpha.bin", "sub/gamma.bin", "delta.bin"};
    QTest::newRow("top level is an object")
        << QByteArray(R"({"name": "A", "file": "a.bin", "description": "d"})") << true
        << QStringList() << QStringList();
    QTest::newRow("elements that are not objects")
        << QByteArray(R"([1, "x", null, [], {"name": "A", "file": "a.bin", "description": ""}])")
        << true << QStringList {"A"} << QStringList {"a.bin"};
    QTest::newRow("missing or null members") << QByteArray(R"([{"name": "A", "file": "a.bin"},
                          {"name": "B", "file": null, "description": "d"},
                          {"file": "c.bin", "description": "d"},
                          {"name": "D", "file": "d.bin", "description": "d"}])")
                                             << true << QStringList {"D"} << QStringList {"d.bin"};
    // Qt keeps the last of duplicate members (and leaks the object it drops,
    // see tests/lsan.supp).
    QTest::newRow("duplicate member, the last counts")
        << QByteArray(R"([{"name": {"x": 1}, "name": "B", "file": "b.bin", "description": "d"}])")
        << true << QStringList {"B"} << QStringList {"b.bin"};
    QTest::newRow("empty array") << QByteArray("[]") << true << QStringList() << QStringList();
    QTest::newRow("empty text") << QByteArray() << false << QStringList() << QStringList();
    QTest::newRow("malformed") << QByteArray(
        R"([{"name": "A", "file": "a.bin", "description": "d"})")
                               << false << QStringList() << QStringList();
}

void TestPluginChoice::catalogueParsing()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, parsed);
    QFETCH(QStringList, names);
    QFETCH(QStringList, files);

    const PluginCatalogue catalogue = PluginCatalogue::fromJson(text);
    QCOMPARE(catalogue.parsed, parsed);
    QStringList gotNames;
    QStringList gotFiles;
    for (const PluginCatalogueEntry &entry : catalogue.entries) {
        gotNames << entry.name;
        gotFiles << entry.file;
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotFiles, files);
}

// Next to the program first; an installed program finds the catalogue in the
// platform's data folders; with neither, the folder next to the program.
void TestPluginChoice::defaultDirectory()
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString besideProgram = program.filePath("plugins");
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const QString installed = data.filePath("ror-adad/plugins");
    QDir(installed).removeRecursively();

    QCOMPARE(PluginCatalogue::defaultDirectory(program.path()), besideProgram);
    QVERIFY(QDir().mkpath(installed));
    QCOMPARE(PluginCatalogue::defaultDirectory(program.path()), installed);
    QVERIFY(QDir().mkpath(besideProgram));
    QCOMPARE(PluginCatalogue::defaultDirectory(program.path()), besideProgram);

    QVERIFY(QDir(data.filePath("ror-adad")).removeRecursively());
    QStandardPaths::setTestModeEnabled(false);
}

void TestPluginChoice::dialogListsCatalogue()
{
    writeCatalogue(fourEntries);
    MessageCapture capture;
    PluginChoiceDialog dialog(dir.path());
    QVERIFY(!capture.lines().contains(badListLine));
    QVERIFY(!capture.lines().contains(missingLine));
    QCOMPARE(dialog.catalogue(), PluginChoiceDialog::Catalogue::Listed);
    QCOMPARE(dialog.unavailableText(), QString());

    auto *plugins = dialog.findChild<QComboBox *>("plugins");
    auto *description = dialog.findChild<QLabel *>("description");
    QVERIFY(plugins && description);
    QCOMPARE(plugins->count(), 3);
    QCOMPARE(plugins->itemText(0), QStringLiteral("Alpha"));
    QCOMPARE(plugins->itemText(1), QStringLiteral("Gamma"));
    QCOMPARE(plugins->itemText(2), QStringLiteral("Delta"));
    QCOMPARE(description->text(), QStringLiteral("First plugin"));

    // Descriptions follow the selection through the slot connected by name.
    plugins->setCurrentIndex(2);
    QCOMPARE(description->text(), QStringLiteral("Fourth plugin"));
    plugins->setCurrentIndex(1);
    QCOMPARE(description->text(), QStringLiteral("Third plugin"));
    // An index past the descriptions keeps the text.
    dialog.on_plugins_currentIndexChanged(7);
    QCOMPARE(description->text(), QStringLiteral("Third plugin"));
}

void TestPluginChoice::badCatalogue_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("logged"); // the line about the catalogue; empty: none
    QTest::addColumn<int>("state");

    // A catalogue that is not installed is no broken one.
    QTest::newRow("missing file") << false << QByteArray() << QString(missingLine)
                                  << int(PluginChoiceDialog::Catalogue::Missing);
    QTest::newRow("empty file") << true << QByteArray() << QString(badListLine)
                                << int(PluginChoiceDialog::Catalogue::Broken);
    QTest::newRow("malformed") << true << QByteArray("[{\"name\": ") << QString(badListLine)
                               << int(PluginChoiceDialog::Catalogue::Broken);
    QTest::newRow("top level is an object")
        << true << QByteArray(R"({"plugins": [{"name": "A", "file": "a", "description": "d"}]})")
        << QString() << int(PluginChoiceDialog::Catalogue::Listed);
}

void TestPluginChoice::badCatalogue()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, text);
    QFETCH(QString, logged);
    QFETCH(int, state);

    QFile::remove(dir.filePath("plugins.json"));
    if (fileExists)
        writeCatalogue(text);
    MessageCapture capture;
    PluginChoiceDialog dialog(dir.path());

    QCOMPARE(capture.lines().count(badListLine), logged == badListLine ? 1 : 0);
    QCOMPARE(capture.lines().count(missingLine), logged == missingLine ? 1 : 0);
    QCOMPARE(int(dialog.catalogue()), state);
    QCOMPARE(dialog.findChild<QComboBox *>("plugins")->count(), 0);
    QVERIFY(dialog.findChild<QLabel *>("description")->text().isEmpty());
    // Nothing to choose: the menu shows this instead of the empty dialog.
    QVERIFY(!dialog.unavailableText().isEmpty());
}

void TestPluginChoice::acceptWithDevice_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("relative");

    QTest::newRow("relative to the plugins folder") << QStringLiteral("sub/b.bin") << true;
    QTest::newRow("absolute, used unchanged") << QStringLiteral("/opt/plugins/b.bin") << false;
}

void TestPluginChoice::acceptWithDevice()
{
    QFETCH(QString, file);
    QFETCH(bool, relative);

    writeCatalogue(QStringLiteral(R"([{"name": "A", "file": "a.bin", "description": "a"},
                                      {"name": "B", "file": "%1", "description": "b"}])")
                       .arg(file)
                       .toUtf8());
    PluginChoiceDialog dialog(dir.path());
    QSignalSpy chosen(&dialog, &PluginChoiceDialog::pluginChoosen);
    dialog.onConnectionStatusChanged(true);
    dialog.show();
    dialog.findChild<QComboBox *>("plugins")->setCurrentIndex(1);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);

    QCOMPARE(chosen.count(), 1);
    const QString expected = relative ? dir.path() + "/" + file : file;
    QCOMPARE(chosen.first().first().toString(), expected);
    QVERIFY(dialog.isHidden());
    // Hidden, not accepted: the result code was not touched.
    QCOMPARE(dialog.result(), 0);
}

void TestPluginChoice::acceptWithoutDevice_data()
{
    QTest::addColumn<QList<bool>>("statusChanges");

    QTest::newRow("never connected") << QList<bool>();
    QTest::newRow("connection lost again") << QList<bool> {true, false};
}

void TestPluginChoice::acceptWithoutDevice()
{
    QFETCH(QList<bool>, statusChanges);

    writeCatalogue(fourEntries);
    PluginChoiceDialog dialog(dir.path());
    QSignalSpy chosen(&dialog, &PluginChoiceDialog::pluginChoosen);
    for (bool connected : statusChanges)
        dialog.onConnectionStatusChanged(connected);
    dialog.show();

    MessageBoxCloser closer;
    closer.arm();
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);

    QCOMPARE(closer.closed, 1);
    // The program's name as title; the icon says what kind of message it is.
    QCOMPARE(closer.title, QStringLiteral("ROR Adad"));
    QCOMPARE(closer.icon, QMessageBox::Warning);
    QCOMPARE(closer.text, QStringLiteral("There's no connected device!"));
    QCOMPARE(closer.buttonCount, 1);
    QCOMPARE(chosen.count(), 0);
    QVERIFY(dialog.isVisible());
}

void TestPluginChoice::acceptWithEmptyCatalogue()
{
    writeCatalogue("[]");
    PluginChoiceDialog dialog(dir.path());
    QSignalSpy chosen(&dialog, &PluginChoiceDialog::pluginChoosen);
    dialog.onConnectionStatusChanged(true);
    dialog.show();
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);

    QCOMPARE(chosen.count(), 0);
    QVERIFY(dialog.isVisible());
}

void TestPluginChoice::cancelHides()
{
    writeCatalogue(fourEntries);
    PluginChoiceDialog dialog(dir.path());
    QSignalSpy chosen(&dialog, &PluginChoiceDialog::pluginChoosen);
    dialog.onConnectionStatusChanged(true);
    dialog.show();
    QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);

    QVERIFY(dialog.isHidden());
    QCOMPARE(chosen.count(), 0);
}

QTEST_MAIN(TestPluginChoice)
#include "tst_pluginchoice.moc"
