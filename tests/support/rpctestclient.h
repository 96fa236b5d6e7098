#pragma once

// A JSON-RPC client of a server on loopback, as a test drives it: a call
// waits for its answer; requests sent on their own are answered in the
// order the server chose; notifications are kept apart from answers.

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

class RpcTestClient
{
public:
    explicit RpcTestClient(quint16 port)
        : m_frames(&socket, &QWebSocket::textMessageReceived)
    {
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        ok = connected.wait(5000);
    }

    // Sends a request and waits for its answer.
    QJsonObject call(const QString &method, const QJsonObject &params = {})
    {
        const int id = ++m_lastId;
        send(method, params, id);
        QJsonObject answer;
        // An empty answer fails the caller's checks.
        const bool answered = QTest::qWaitFor(
            [&] {
                take();
                const auto it = m_answers.constFind(id);
                if (it == m_answers.cend())
                    return false;
                answer = *it;
                return true;
            },
            20000);
        return answered ? answer : QJsonObject();
    }
    void send(const QString &method, const QJsonObject &params, int id)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject {{"jsonrpc", "2.0"},
                                                                            {"id", id},
                                                                            {"method", method},
                                                                            {"params", params}})
                                                     .toJson(QJsonDocument::Compact)));
    }
    // The notifications of one method so far.
    QList<QJsonObject> notes(const QString &method)
    {
        take();
        QList<QJsonObject> found;
        for (const QJsonObject &note : qAsConst(m_notes)) {
            if (note.value("method").toString() == method)
                found.append(note.value("params").toObject());
        }
        return found;
    }
    // The `changed` notifications of a path.
    QList<QJsonObject> changes(const QString &path)
    {
        QList<QJsonObject> found;
        for (const QJsonObject &change : notes("changed")) {
            if (change.value("path").toString() == path)
                found.append(change);
        }
        return found;
    }

    // Waits for the answer of every id up to `last`, and gives them in the order they came.
    QList<int> answerOrder(int last)
    {
        // Too few answers fail the caller's checks.
        const bool all = QTest::qWaitFor(
            [&] {
                take();
                return m_answers.size() >= last;
            },
            20000);
        Q_UNUSED(all)
        return m_answerOrder;
    }
    QJsonObject answer(int id) const { return m_answers.value(id); }

    QWebSocket socket;
    bool ok = false;

private:
    void take()
    {
        for (; m_taken < m_frames.count(); ++m_taken) {
            const QJsonObject frame =
                QJsonDocument::fromJson(m_frames.at(m_taken).at(0).toString().toUtf8()).object();
            if (frame.contains("id")) {
                m_answers.insert(frame.value("id").toInt(), frame);
                m_answerOrder.append(frame.value("id").toInt());
            } else
                m_notes.append(frame);
        }
    }

    QSignalSpy m_frames;
    int m_taken = 0;
    int m_lastId = 0;
    QHash<int, QJsonObject> m_answers;
    QList<int> m_answerOrder;
    QList<QJsonObject> m_notes;
};

// The code of an error answer, 0 for a result.
inline int errorCode(const QJsonObject &answer)
{
    return answer.value("error").toObject().value("code").toInt();
}
