/*
 * Shows one CrossoverControl row per output beside a shared response graph that has one curve per
 * output, curve i belonging to row i. setNodes has to supply the crossover and PEQ nodes of each
 * channel before open(). open() loads every row from its node, turns on only the opened channel's
 * curve and runs each row once through onControlChanged. Every edit takes the same path:
 * storeFilter designs the filter and writes it into the node, updateDeviceNote compares the node's
 * device response with its designed response, and redrawCurve plots high-pass plus low-pass, with
 * the equalizer added when asked, over m_grid. Export writes the crossover of the channel opened
 * last.
 */
#include "editors/crossoverdialog.h"
#include "ui_crossoverdialog.h"

#include "dsp/filtertexts.h"
#include "dsp/xoverdesign.h"
#include "editors/curvepalette.h"
#include "editors/devicedifference.h"
#include "editors/frequencyresponsegraph.h"
#include "params/boundedfile.h"
#include "params/filters/filterexporttext.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xovernode.h"
#include "widgets/messagebox.h"
#include "widgets/screenfit.h"

#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {
const QString controlStyle = QStringLiteral("QGroupBox{padding-top:15px; margin-top:-15px}");
// The graph's vertical axis runs from -30 to +3 in steps of 3, which is eleven steps.
constexpr int axisBottom = -30;
constexpr int axisTop = 3;
constexpr int axisStep = 3;
// What open() hands to onControlChanged: redesign and send the low-pass.
constexpr int refreshSubcontrol = 0;
} // namespace

CrossoverDialog::CrossoverDialog(int outputCount, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CrossoverDialog>())
{
    ui->setupUi(this);
    // In the ActionRole, and not auto-default for the same reason as Close: Enter in a field must
    // not trigger it.
    QPushButton *exportButton =
        ui->buttonBox->addButton(QStringLiteral("Export…"), QDialogButtonBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &CrossoverDialog::onExportClicked);
    // Close is the escape button, never the default: every edit applies at
    // once, and Enter in a value field only confirms it.
    ui->buttonBox->button(QDialogButtonBox::Close)->setAutoDefault(false);
    ui->graph->setAccessibleName(QStringLiteral("Crossover response"));
    setWindowFlag(Qt::Window);
    // Row 0 gets the headings and takes the graph's existing curve 0 instead of adding one; every
    // later row adds its own. redrawCurve relies on curve index and row index being equal.
    for (int i = 0; i < outputCount; ++i) {
        auto *control = new CrossoverControl(this);
        control->setStyleSheet(controlStyle);
        // The title on the left, as the sheets place it.
        control->setAlignment(Qt::AlignLeft);
        if (i == 0)
            control->showHeadings();
        control->setTitle(QStringLiteral("  Output %1  ").arg(i + 1));
        control->setIndex(i);
        connect(control, &CrossoverControl::changed, this, &CrossoverDialog::onControlChanged);
        ui->crossoverControls->addWidget(control);
        m_controls.append(control);
        if (i == 0) {
            ui->graph->selectCurve(0);
            ui->graph->setCurrentPen(curvePalettePen(0));
        } else {
            ui->graph->addCurve(curvePalettePen(i));
        }
        ui->graph->setCurveLabel(i, QStringLiteral("Output %1").arg(i + 1));
    }
    ui->graph->setupAxes(axisBottom, axisTop, axisStep);
    // Sixteen rows are taller than a laptop screen: they scroll, never
    // sideways, beside a graph that keeps its place.
    ui->controlsScrollArea->viewport()->setAutoFillBackground(false);
    ui->controlsContents->setAutoFillBackground(false);
    // Exactly as wide as the rows and the scroll bar: the rows' width
    // changes with the theme's fonts and with a note, and any room left
    // over belongs to the graph.
    ui->controlsContents->installEventFilter(this);
    fitRowsWidth();
}

bool CrossoverDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The contents resize when fonts change or a note appears, which refits the scroll area; the
    // event still goes on to the base class.
    if (watched == ui->controlsContents && event->type() == QEvent::Resize)
        fitRowsWidth();
    return QDialog::eventFilter(watched, event);
}

void CrossoverDialog::fitRowsWidth()
{
    QScrollArea *area = ui->controlsScrollArea;
    // Rows 600 pixels wide, a 15-pixel scroll bar and a 1-pixel frame give a fixed width of 617.
    area->setFixedWidth(ui->controlsContents->sizeHint().width()
                        + area->verticalScrollBar()->sizeHint().width() + 2 * area->frameWidth());
}

CrossoverDialog::~CrossoverDialog() = default;

FrequencyResponseGraph *CrossoverDialog::graph() const
{
    return ui->graph;
}

void CrossoverDialog::setNodes(const QList<XoverNode *> &xovers, const QList<PEQSNode *> &peqs)
{
    m_xovers = xovers;
    m_peqs = peqs;
}

XoverNode *CrossoverDialog::xoverAt(int channel) const
{
    // value() returns null for a channel beyond the list, so callers test a single pointer.
    return m_xovers.value(channel, nullptr);
}

void CrossoverDialog::open(int channel)
{
    m_openChannel = channel;
    // Rows without a node keep whatever they showed before.
    for (int i = 0; i < m_controls.size(); ++i) {
        XoverNode *xover = xoverAt(i);
        if (!xover)
            continue;
        CrossoverControl *control = m_controls.at(i);
        control->setSettings(xover->filterSettings(true), xover->filterSettings(false));
        // Only the opened channel's curve is on; redrawCurve clears every other row's curve.
        control->setGraphVisible(i == channel);
        // storeFilter treats 0 as the low-pass, so each row with a node redesigns and stores its
        // low-pass and emits changed() once.
        onControlChanged(i, CrossoverControl::ChangedSubcontrol(refreshSubcontrol));
    }
    // Sized only on the first open; later opens keep the size the user chose.
    if (!m_sized) {
        m_sized = true;
        fitScreen();
    }
    show();
    ui->controlsScrollArea->ensureWidgetVisible(m_controls.value(channel));
}

void CrossoverDialog::fitScreen()
{
    // As tall as all rows need, but no taller than the screen it opens on.
    const int height = sizeHint().height() - ui->controlsScrollArea->sizeHint().height()
        + ui->controlsContents->sizeHint().height();
    resize(fittedToScreen(this, QSize(width(), height)));
}

void CrossoverDialog::onControlChanged(int controlIndex,
                                       CrossoverControl::ChangedSubcontrol subcontrol)
{
    // Out-of-range rows and rows without a node are ignored, and so are their signals.
    if (controlIndex < 0 || controlIndex >= m_controls.size() || !xoverAt(controlIndex))
        return;
    // The filter is stored first, so the note and the curve read the new design.
    storeFilter(controlIndex, subcontrol);
    updateDeviceNote(controlIndex);
    redrawCurve(controlIndex, m_controls.at(controlIndex)->graphVisible());
}

// The curve shows what the device runs; the row says when that strays from
// the designed filter.
void CrossoverDialog::updateDeviceNote(int channel)
{
    // onControlChanged has already checked the node before calling this.
    const XoverNode *xover = xoverAt(channel);
    const ResponseDifference difference = deviceDifference(
        m_grid, addResponses(xover->filterResponse(true), xover->filterResponse(false)),
        addResponses(xover->filterDesignedResponse(true), xover->filterDesignedResponse(false)));
    m_controls.at(channel)->setDeviceNote(deviceDifferenceNote(difference),
                                          deviceDifferenceToolTip(difference));
}

// Designs the filter the subcontrol names (the low-pass for anything but the
// high-pass), stores it and announces its parameter.
void CrossoverDialog::storeFilter(int channel, int subcontrol)
{
    XoverNode *xover = xoverAt(channel);
    const CrossoverControl *control = m_controls.at(channel);
    // Any other value, including GraphVisibleChanged and 0 from open(), stores the low-pass, so
    // ticking the graph box also emits changed().
    const bool highpass = subcontrol == CrossoverControl::HighpassChanged;
    const XoverFilterSettings settings =
        highpass ? control->highpassSettings() : control->lowpassSettings();
    xover->editFilter(highpass, settings, designXoverFilter(settings));
    emit changed();
}

namespace {

// The crossover in words, for the graph's spoken summary.
QString filterDescription(const XoverNode &xover, bool withPeq)
{
    QStringList parts;
    for (const bool highpass : {true, false}) {
        const XoverFilterSettings settings = xover.filterSettings(highpass);
        // Type 0 is None and is left out; when both filters are None, the text is "no crossover
        // filter".
        if (settings.type == 0)
            continue;
        parts << QStringLiteral("%1 %2 at %3")
                     .arg(highpass ? QStringLiteral("high-pass") : QStringLiteral("low-pass"),
                          xoverLongLabel(settings.type),
                          FrequencyResponseGraph::frequencyText(settings.frequency));
    }
    QString text =
        parts.isEmpty() ? QStringLiteral("no crossover filter") : parts.join(QStringLiteral(", "));
    if (withPeq)
        text += QStringLiteral(", with the equalizer");
    return text;
}

} // namespace

void CrossoverDialog::redrawCurve(int channel, bool visible)
{
    FrequencyResponseGraph *graph = ui->graph;
    // The curve is cleared before the visibility test, so hiding a row empties its curve.
    if (channel < 0 || channel >= m_peqs.size() || channel >= graph->curveCount())
        return;
    graph->selectCurve(channel);
    graph->clearCurve();
    const XoverNode *xover = xoverAt(channel);
    const PEQSNode *peqs = m_peqs.at(channel);
    if (!visible || !xover || !peqs || !m_grid)
        return;
    graph->setCurveDescription(channel,
                               filterDescription(*xover, ui->showXoverPlusPEQ->isChecked()));

    const QVector<FreqPair> &grid = *m_grid;
    const QVector<FreqPair> &high = xover->filterResponse(true);
    const QVector<FreqPair> &low = xover->filterResponse(false);
    const QVector<FreqPair> &sum = peqs->sum();
    // The three responses must match the grid point for point; if any size differs, the curve
    // stays empty.
    if (grid.isEmpty() || high.size() != grid.size() || low.size() != grid.size()
        || sum.size() != grid.size())
        return;

    const bool withPeq = ui->showXoverPlusPEQ->isChecked();
    const bool withPhase = ui->showPhase->isChecked();
    // Magnitudes and phases add point by point: -3 dB from each filter gives -6 dB. When phase is
    // hidden, 0 is passed together with false.
    for (int k = 0; k < grid.size(); ++k) {
        double magnitude = high[k].first + low[k].first;
        double phase = high[k].second + low[k].second;
        if (withPeq) {
            magnitude += sum[k].first;
            phase += sum[k].second;
        }
        graph->addPoint(grid[k].second, magnitude, withPhase ? phase : 0.0, withPhase);
    }
}

void CrossoverDialog::redrawAll()
{
    // Both check boxes affect every curve, so every row that has a node is redrawn.
    for (int i = 0; i < m_controls.size(); ++i) {
        if (xoverAt(i))
            redrawCurve(i, m_controls.at(i)->graphVisible());
    }
}

void CrossoverDialog::onChannelLabelChanged(int channelIndex, const QString &text)
{
    if (channelIndex < 0 || channelIndex >= m_controls.size())
        return;
    m_controls.at(channelIndex)->setChannelTitle(text);
    // A blank label falls back to the one-based "Output n" in the graph, while the row's title
    // elides the label itself.
    ui->graph->setCurveLabel(channelIndex,
                             text.trimmed().isEmpty()
                                 ? QStringLiteral("Output %1").arg(channelIndex + 1)
                                 : text.trimmed());
}

void CrossoverDialog::on_buttonBox_rejected()
{ }

void CrossoverDialog::on_showXoverPlusPEQ_toggled(bool)
{
    redrawAll();
}

void CrossoverDialog::on_showPhase_toggled(bool)
{
    redrawAll();
}

bool CrossoverDialog::exportTo(const QString &path, bool biquad, QString *error)
{
    // Only the channel opened last is exported; the error text is set only when a pointer is
    // given.
    const XoverNode *xover = xoverAt(m_openChannel);
    if (!xover) {
        if (error)
            *error = QStringLiteral("no channel is open");
        return false;
    }
    // The export text names its section after the node's parent with "/Xover" added.
    const QString channel = xover->parentName() + QStringLiteral("/Xover");
    const QByteArray text = xoverExportText(*xover, channel, biquad).toUtf8();
    return writeWholeFile(path, text, error);
}

void CrossoverDialog::onExportClicked()
{
    if (!xoverAt(m_openChannel))
        return;
    // Without a namer the name is one-based, so channel 2 becomes "Output 3".
    const QString channel = m_channelNamer ? m_channelNamer(m_openChannel)
                                           : QStringLiteral("Output %1").arg(m_openChannel + 1);
    exportFilterFile(this, m_exportQuestion, QStringLiteral("crossover settings"),
                     suggestedExportName(channel, QStringLiteral("Xover")),
                     [this](const QString &path, bool biquads, QString *why) {
                         // The callback hands the chosen path and the biquad choice to exportTo
                         // and passes back its result and error.
                         return exportTo(path, biquads, why);
                     });
}
