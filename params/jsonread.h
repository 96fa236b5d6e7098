#pragma once

#include <QJsonValue>
#include <QString>

// What a value node makes of its entry in a preset document: the node's own
// reader follows it, and the load report tells it, so that the two cannot
// disagree.
struct JsonRead
{
    enum class Outcome {
        Taken, // used as it is
        Clamped, // used, but as `used` instead of `given`
        Skipped, // left alone, because of `why`
    };

    Outcome outcome = Outcome::Skipped;
    QString why; // Skipped: "a text instead of a number"
    QString given; // Clamped: the file's value as written there
    QString used; // Clamped: the value taken
    // The member of the entry that the outcome is about (a filter's "Freq");
    // empty for the entry as a whole.
    QString key;

    bool isUsed() const { return outcome != Outcome::Skipped; }

    static JsonRead taken() { return {Outcome::Taken, {}, {}, {}, {}}; }
    static JsonRead clamped(const QString &given, const QString &used)
    {
        return {Outcome::Clamped, {}, given, used, {}};
    }
    static JsonRead skipped(const QString &why) { return {Outcome::Skipped, why, {}, {}, {}}; }
    // The same outcome, about member `member` of the entry.
    JsonRead about(const QString &member) const
    {
        JsonRead read = *this;
        read.key = member;
        return read;
    }
    // Skipped as "<what the file holds> instead of <expected>".
    static JsonRead wrongType(const QJsonValue &json, const char *expected);

    // A JSON value as the file writes it ("-12.5", "\"Peak\"", "true");
    // empty for lists, objects and null.
    static QString jsonText(const QJsonValue &value);
    // What kind of JSON value it is, in words ("a number", "a text", "missing").
    static QString kindText(const QJsonValue &value);
};
