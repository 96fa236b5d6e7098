#pragma once

#include "dsp/eqfit.h"
#include "dsp/eqtextdocument.h"
#include "dsp/peqdesign.h"
#include "dsp/response.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

#include <array>

// A line of the import report: where in the file, and what happened.
struct EqImportItem
{
    int line = 0;
    QString text;
};

// What importing a filter text into one channel's five bands would do, worked
// out before anything reaches the device: the bands, what was converted,
// clamped, dropped or is not possible, and how far the result is from the
// file's own response. The preview and the command line show the same.
struct EqImportPlan
{
    static constexpr int BandCount = 5;
    // The fit and the difference look at this range only.
    static constexpr double FitLowHz = 20.0;
    static constexpr double FitHighHz = 20000.0;

    static EqImportPlan build(const EqTextDocument &document, const QVector<FreqPair> &grid,
                              EqFitMethod method = EqFitMethod::Automatic);

    // What "Apply" writes: the chosen bands in file order, then None.
    std::array<PEQSettings, BandCount> bands {};
    std::array<int, BandCount> bandLines {}; // file line of each band, 0 for None

    QString refusal; // the whole file was refused; nothing else is filled
    int filterCount = 0; // switched-on filters in the file
    int switchedOff = 0;
    QVector<EqImportItem> converted;
    QVector<EqImportItem> clamped;
    QVector<EqImportItem> dropped; // possible, but not among the five chosen
    QVector<EqImportItem> impossible;
    QVector<EqImportItem> errors;
    QVector<EqImportItem> notes;
    bool hasPreamp = false;
    double preampDb = 0.0; // offered as a change of the channel's volume

    // Responses in dB at every grid point.
    QVector<double> fileResponseDb;
    QVector<double> bandsResponseDb;
    double largestDifferenceDb = 0.0; // |file - bands|, within FitLowHz..FitHighHz
    double largestDifferenceHz = 0.0;
    double rmsDifferenceDb = 0.0;

    int usedBandCount() const;
    // The report as lines of text, for the command line and the preview.
    QString reportText() const;
    // The report as the command line's --json and the server's eq.import give
    // it: bands, differences, the text report and, when the file has one, the
    // preamp.
    QJsonObject reportJson() const;
};
