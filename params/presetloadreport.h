#pragma once

#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>

class ParamTree;

// What loading a preset file did, or why it was refused, in words a user can
// act on. Paths name values by their node names, "Analog Output 2/Volume".
struct PresetLoadReport
{
    enum class Result {
        Loaded,
        Unreadable, // cannot be opened or read
        TooLarge, // refused before reading
        NotJson,
        NotAPreset, // valid JSON, but nothing in it names a preset setting
        NothingToLoad, // names preset settings, but holds no value that can be used
    };

    // A value used in place of the one the file holds (a number outside its
    // range, a filter type the tool does not know).
    struct Adjustment
    {
        QString path;
        QString given;
        QString used;
    };

    // A filter whose coefficients in the file differ from the ones recomputed
    // from its type, frequency, gain and Q; `steps` is the largest difference
    // of one coefficient in steps of 2^-24.
    struct CoefficientDifference
    {
        QString path;
        double steps = 0.0;
    };

    Result result = Result::Loaded;
    // Why the file was refused; empty when it loaded.
    QString reason;
    // Values taken from the file (a filter entry counts once).
    int loaded = 0;
    // Values left alone because of a wrong JSON type, an unknown key or an
    // unusable value, each as "path: why".
    QStringList skipped;
    QList<Adjustment> clamped;
    // Outputs the file has and this tree does not (a file made for more
    // outputs), by number, ascending. Not counted in skipped.
    QList<int> leftOutOutputs;
    QList<CoefficientDifference> coefficientDifferences;

    bool ok() const { return result == Result::Loaded; }
    explicit operator bool() const { return ok(); }
    // Loaded, and nothing skipped, left out, clamped or differing.
    bool clean() const;
    // One paragraph for the user.
    QString summary() const;
    // One line for the status bar after a load: "Loaded NAME: 506 values, 3 skipped".
    QString statusText(const QString &fileName) const;

    static PresetLoadReport refused(Result result, const QString &reason);
};

// Walks a preset document against the tree by names, the way the tree's
// reader takes it, without changing anything: counts what would be loaded,
// skipped and clamped, and compares the filter coefficients stored in the file
// with the ones a load recomputes. A document that is not an object, or none
// of whose top-level members names a preset setting of this tree, is
// NotAPreset; one that names some but holds no usable value is NothingToLoad.
PresetLoadReport analysePresetDocument(const QJsonDocument &document, const ParamTree &tree);
