/*
 * Reads the protocol document api.md, pairs each request line with the "<- " answer line that
 * follows it, and replays every pair in document order against a server rig on a virtual
 * processor. examplesOf feeds both everyMethodHasAnExample, which checks that each listed method
 * appears in the document, and examples_data, whose rows examples sends one at a time and compares
 * with matches. The WebSocket client and its frame spy are created once in initTestCase, so every
 * row shares the server's state and the spy's backlog. examples drops frames until one carries the
 * request's id.
 */
#include "emulator/virtualhidbackend.h"
#include "emulator/virtualprocessor.h"
#include "support/serverrig.h"
#include "support/testsettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {

struct Example
{
    // Empty when the request line does not parse as a JSON object with a string "method".
    QString method;
    QByteArray request;
    // Always holds an object; an answer line that is not a JSON object gives an empty one, which
    // examples rejects.
    QJsonValue answer;
};

// Every request of the document that has an answer after it ("<- ...").
QList<Example> examplesOf(const QString &path)
{
    QFile file(path);
    // An unreadable file gives no examples, and examples_data then fails on its isEmpty check.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Example> examples;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The bound i + 1 < size means the last line is never taken as a request. A line counts only
    // when the next one starts with "<- ", so prose and unanswered requests are skipped: the lines
    // "{...}", "<- {...}" give one example.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines.at(i + 1).startsWith(QLatin1String("<- ")))
            continue;
        Example example;
        example.request = lines.at(i).toUtf8();
        example.method =
            QJsonDocument::fromJson(example.request).object().value("method").toString();
        // mid(3) drops the "<- " prefix before parsing.
        example.answer = QJsonDocument::fromJson(lines.at(i + 1).mid(3).toUtf8()).object();
        examples.append(example);
    }
    return examples;
}

// Whether `actual` is what the document shows: equal, where the string "..."
// stands for any value.
bool matches(const QJsonValue &shown, const QJsonValue &actual, QString *where)
{
    // The wildcard is tested first, so "..." matches an object, an array or a scalar alike.
    if (shown == QJsonValue(QStringLiteral("...")))
        return true;
    if (shown.isObject() && actual.isObject()) {
        const QJsonObject a = shown.toObject();
        const QJsonObject b = actual.toObject();
        // keys() comes back sorted, so key order in the document does not matter, but an extra or
        // a missing key fails the match.
        if (a.keys() != b.keys()) {
            *where =
                QStringLiteral("keys %1 against %2").arg(a.keys().join(','), b.keys().join(','));
            return false;
        }
        for (const QString &key : a.keys()) {
            // The path is built as the recursion unwinds. A mismatch of 1 against 2 at a/b/c reads
            // "a/b/c/1 against 2".
            if (!matches(a.value(key), b.value(key), where)) {
                where->prepend(key + QLatin1Char('/'));
                return false;
            }
        }
        return true;
    }
    if (shown.isArray() && actual.isArray()) {
        const QJsonArray a = shown.toArray();
        const QJsonArray b = actual.toArray();
        if (a.size() != b.size()) {
            *where = QStringLiteral("%1 entries against %2").arg(a.size()).arg(b.size());
            return false;
        }
        for (int i = 0; i < a.size(); ++i) {
            // A failing array entry keeps the inner message, but no index is added to the path.
            if (!matches(a.at(i), b.at(i), where))
                return false;
        }
        return true;
    }
    // Scalars, and mixed kinds such as an object shown where an array came, end here. Each side is
    // wrapped in a one-entry array because QJsonDocument holds only an object or an array.
    if (shown != actual) {
        *where = QStringLiteral("%1 against %2")
                     .arg(QString::fromUtf8(
                              QJsonDocument(QJsonArray {shown}).toJson(QJsonDocument::Compact)),
                          QString::fromUtf8(
                              QJsonDocument(QJsonArray {actual}).toJson(QJsonDocument::Compact)));
        return false;
    }
    return true;
}

} // namespace

// The protocol's document shows requests and their answers; every one of
// them is sent, in order, to a server on the virtual processor, so that the
// document cannot drift from what the server does.
class TestServerApiDoc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyMethodHasAnExample();
    void examples_data();
    void examples();

private:
    // Declared before m_rig, so it is constructed before the rig and destroyed after it.
    TestSettings m_settings;
    std::shared_ptr<VirtualProcessor> m_processor;
    ServerRig m_rig;
    std::unique_ptr<QWebSocket> m_client;
    // Declared after m_client, so member destruction removes the spy before the socket.
    std::unique_ptr<QSignalSpy> m_frames;
};

void TestServerApiDoc::initTestCase()
{
    m_processor = std::make_shared<VirtualProcessor>(16);
    m_processor->setLevelSimulation(false);
    m_processor->setFirmwareVersion(QStringLiteral("2.4.1"));
    m_processor->setPluginVersion(QStringLiteral("1.0.7"));
    m_processor->setDacModel(QStringLiteral("SABRE"));
    VirtualHidBackend::attach(m_processor);
    m_rig.setTimerClock();
    QVERIFY(m_rig.start(30000));

    m_client = std::make_unique<QWebSocket>();
    // The spy is attached before open(), so no frame that arrives after the connection is lost.
    m_frames = std::make_unique<QSignalSpy>(m_client.get(), &QWebSocket::textMessageReceived);
    QSignalSpy connected(m_client.get(), &QWebSocket::connected);
    m_client->open(m_rig.url());
    QVERIFY(connected.wait(5000));
}

void TestServerApiDoc::cleanupTestCase()
{
    // The client is closed before the rig stops and the backend is detached.
    m_client.reset();
    m_rig.stop();
    VirtualHidBackend::detach();
}

void TestServerApiDoc::everyMethodHasAnExample()
{
    QStringList shown;
    for (const Example &example : examplesOf(QStringLiteral(ROR_DOCS_DIR "/api.md")))
        shown << example.method;
    // The failure message is the method's name, so a missing example names itself.
    for (const char *method :
         {"devices", "list", "get", "set", "adjust", "dump", "load", "preset", "readAll",
          "versions", "eqImport", "eqExport", "subscribe", "setLabel", "writePlugin"})
        QVERIFY2(shown.contains(QLatin1String(method)), method);
}

void TestServerApiDoc::examples_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QJsonValue>("answer");
    const QList<Example> examples = examplesOf(QStringLiteral(ROR_DOCS_DIR "/api.md"));
    QVERIFY(!examples.isEmpty());
    for (const Example &example : examples) {
        // Rows are named by id and method: id 3 with "get" gives "3 get". A missing or non-integer
        // id shows as 0.
        QTest::addRow("%d %s",
                      QJsonDocument::fromJson(example.request).object().value("id").toInt(),
                      qPrintable(example.method))
            << example.request << example.answer;
    }
}

void TestServerApiDoc::examples()
{
    QFETCH(QByteArray, request);
    QFETCH(QJsonValue, answer);
    QVERIFY2(QJsonDocument::fromJson(request).isObject(), request.constData());
    // Guards against an answer line that was not an object, which examplesOf turns into {}.
    QVERIFY2(answer.isObject() && !answer.toObject().isEmpty(), "the answer is not JSON");

    // Compared as a QJsonValue, so the number 1 and the string "1" are different ids.
    const QJsonValue id = QJsonDocument::fromJson(request).object().value("id");
    m_client->sendTextMessage(QString::fromUtf8(request));
    // Notifications may come first; the answer is the frame with this id.
    QJsonObject actual;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Frames with other ids are taken off the spy and dropped, so they cannot be mistaken
            // for a later row's answer.
            while (!m_frames->isEmpty()) {
                const QJsonObject frame =
                    QJsonDocument::fromJson(m_frames->takeFirst().at(0).toString().toUtf8())
                        .object();
                if (frame.value("id") == id) {
                    actual = frame;
                    return true;
                }
            }
            return false;
        },
        20000));
    QString where;
    // On a mismatch, the report gives the path from matches and then the whole compact answer.
    QVERIFY2(matches(answer, actual, &where),
             qPrintable(where + QStringLiteral("\nanswer: ")
                        + QString::fromUtf8(QJsonDocument(actual).toJson(QJsonDocument::Compact))));
}

QTEST_GUILESS_MAIN(TestServerApiDoc)
#include "tst_serverapidoc.moc"
