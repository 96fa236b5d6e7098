/*
 * Edits the bands of one PEQSNode. open() binds the node, and loadBands() fills the controls and
 * curves from it. A control's changed() leads through onControlChanged() to applyBand() with send
 * set, which designs the coefficients, hands them to editBand() and redraws that band and the sum.
 * The graph holds one dashed curve per band at indices 0 to bandCount−1 and the sum at sumCurve.
 * The owned import dialog reloads everything when its Apply or Revert changes bands. Nothing is
 * drawn until setFrequencyGrid() has given a grid.
 */
#include "editors/equalizerdialog.h"
#include "ui_equalizerdialog.h"

#include "dsp/eqimportplan.h"
#include "dsp/filtertexts.h"
#include "dsp/peqdesign.h"
#include "editors/curvepalette.h"
#include "editors/devicedifference.h"
#include "editors/equalizercontrol.h"
#include "editors/frequencyresponsegraph.h"
#include "params/boundedfile.h"
#include "params/eqtextfile.h"
#include "params/filters/filterexporttext.h"
#include "protocol/addressids.h"
#include "widgets/messagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {
constexpr int axisBottom = -20;
constexpr int axisTop = 20;
constexpr int axisStep = 5;
// The bands dashed and thinner than their sum, which is drawn over them.
QPen bandPen(int band)
{
    QPen pen = curvePalettePen(band);
    pen.setWidth(2);
    pen.setStyle(Qt::DashLine);
    return pen;
}
} // namespace

EqualizerDialog::EqualizerDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::EqualizerDialog>())
    , m_importDialog(new EqImportDialog(this))
{
    ui->setupUi(this);
    QPushButton *importButton =
        ui->buttonBox->addButton(QStringLiteral("Import…"), QDialogButtonBox::ActionRole);
    importButton->setObjectName(QStringLiteral("importButton"));
    // Enter in a value field finishes the edit; it must not open a file dialog.
    importButton->setAutoDefault(false);
    connect(importButton, &QPushButton::clicked, this, &EqualizerDialog::onImportClicked);
    QPushButton *exportButton =
        ui->buttonBox->addButton(QStringLiteral("Export…"), QDialogButtonBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setAutoDefault(false);
    connect(exportButton, &QPushButton::clicked, this, &EqualizerDialog::onExportClicked);
    // Close is the escape button, never the default: Enter in a value field
    // must not close the editor.
    ui->buttonBox->button(QDialogButtonBox::Close)->setAutoDefault(false);
    ui->graph->setAccessibleName(QStringLiteral("Equalizer response"));
    // An applied or reverted import changed the bands under the controls.
    connect(m_importDialog, &EqImportDialog::bandsChanged, this, [this] {
        loadBands();
        emit changed();
    });
    for (int i = 0; i < PEQSNode::bandCount; ++i) {
        auto *control = new EqualizerControl(this);
        control->setTitle(QStringLiteral("EQ%1").arg(i + 1));
        // The index comes back in changed() and tells onControlChanged() which band to apply.
        control->setIndex(i);
        connect(control, &EqualizerControl::changed, this, &EqualizerDialog::onControlChanged);
        ui->equalizerControls->addWidget(control);
        m_controls.append(control);
    }

    // Curve 0 exists already and only takes a pen. The added curves get 1 to bandCount−1, and the
    // sum curve added last gets bandCount, which is sumCurve.
    ui->graph->selectCurve(0);
    ui->graph->setCurrentPen(bandPen(0));
    for (int i = 1; i < PEQSNode::bandCount; ++i)
        ui->graph->addCurve(bandPen(i));
    QPen sumPen(Qt::blue, 3);
    sumPen.setCosmetic(true);
    ui->graph->addCurve(sumPen);
    for (int i = 0; i < PEQSNode::bandCount; ++i)
        ui->graph->setCurveLabel(i, QStringLiteral("EQ%1").arg(i + 1));
    ui->graph->setCurveLabel(sumCurve, QStringLiteral("Sum"));
    ui->graph->setCurveDescription(sumCurve, QStringLiteral("all bands together"));
    ui->graph->setupAxes(axisBottom, axisTop, axisStep);

    m_deviceNote = new QLabel(this);
    m_deviceNote->setObjectName(QStringLiteral("deviceNote"));
    m_deviceNote->hide();
    // Placed just below the graph; it stays hidden until updateDeviceNote() produces a text.
    ui->verticalLayout->insertWidget(ui->verticalLayout->indexOf(ui->graph) + 1, m_deviceNote);
}

EqualizerDialog::~EqualizerDialog() = default;

FrequencyResponseGraph *EqualizerDialog::graph() const
{
    return ui->graph;
}

void EqualizerDialog::open(PEQSNode *node)
{
    m_node = node;
    // With no node the id is 0, which counts as not an input, so Subwoofer is withdrawn.
    const int channelId = node ? node->parentAddress().id() : 0;
    const bool inputChannel =
        channelId == AddressId::AnalogInput || channelId == AddressId::DigitalInput;
    // Offered before the band is loaded, so a stored subwoofer band of an
    // input shows as such even when the previous channel was an output.
    m_controls.at(0)->setSubwooferAllowed(inputChannel);
    loadBands();
    updateTitle();
    show();
}

void EqualizerDialog::loadBands()
{
    for (int i = 0; i < m_controls.size(); ++i) {
        m_controls.at(i)->setSettings(m_node ? m_node->bandSettings(i) : PEQSettings {});
        // send is false: loading only redraws and never writes back the bands it has just read.
        applyBand(i, false);
    }
    redrawSum();
}

void EqualizerDialog::onControlChanged(int controlIndex)
{
    if (controlIndex < 0 || controlIndex >= m_controls.size())
        return;
    applyBand(controlIndex, true);
    redrawSum();
}

void EqualizerDialog::applyBand(int band, bool send)
{
    const PEQSettings settings = m_controls.at(band)->settings();
    if (send && m_node) {
        // The coefficients are designed from what the control shows now.
        m_node->editBand(band, settings, designPEQ(settings));
        emit changed();
    }
    redrawBand(band);
}

namespace {

// A band in words, for the graph's spoken summary.
QString bandDescription(const PEQSettings &settings)
{
    // Type 0 is the "None" item.
    if (settings.type == 0)
        return QStringLiteral("off");
    const QString gain =
        QStringLiteral("%1%2 dB")
            .arg(settings.gain < 0.0 ? QStringLiteral("\u2212") : QStringLiteral("+"))
            .arg(std::abs(settings.gain), 0, 'f', 1);
    return QStringLiteral("%1 at %2, gain %3, Q %4")
        .arg(peqEditorLabel(settings.type),
             FrequencyResponseGraph::frequencyText(settings.frequency), gain,
             QString::number(settings.q, 'f', 2));
}

} // namespace

void EqualizerDialog::redrawBand(int band)
{
    FrequencyResponseGraph *graph = ui->graph;
    graph->selectCurve(band);
    graph->clearCurve();
    // With no node, no grid or no such band, the curve stays empty and its description is not
    // updated.
    if (!m_node || !m_grid || !m_node->band(band))
        return;
    graph->setCurveDescription(band, bandDescription(m_node->bandSettings(band)));
    const QVector<FreqPair> response = m_node->bandResponse(band);
    const QVector<FreqPair> &grid = *m_grid;
    if (response.size() != grid.size())
        return;
    for (int k = 0; k < grid.size(); ++k)
        graph->addPoint(grid[k].second, response[k].first, 0.0, false);
}

QString EqualizerDialog::deviceNote() const
{
    return m_deviceNote->text();
}

void EqualizerDialog::updateDeviceNote()
{
    const ResponseDifference difference = m_node
        ? deviceDifference(m_grid, m_node->sum(), m_node->designedSum())
        : ResponseDifference {};
    const QString note = deviceDifferenceNote(difference);
    // The sentence is built only around a non-empty note, and the label shows only when it has
    // text.
    m_deviceNote->setText(note.isEmpty() ? note
                                         : QStringLiteral("The device's response is ") + note
                                  + QStringLiteral(" from the design."));
    m_deviceNote->setToolTip(deviceDifferenceToolTip(difference));
    m_deviceNote->setVisible(!m_deviceNote->text().isEmpty());
}

void EqualizerDialog::redrawSum()
{
    // Refreshed with every sum redraw, so loads, edits and imports all update the note, even with
    // no node.
    updateDeviceNote();
    FrequencyResponseGraph *graph = ui->graph;
    graph->selectCurve(sumCurve);
    graph->clearCurve();
    if (!m_node || !m_grid)
        return;
    const QVector<FreqPair> &sum = m_node->sum();
    const QVector<FreqPair> &grid = *m_grid;
    if (sum.isEmpty() || sum.size() != grid.size())
        return;
    for (int k = 0; k < grid.size(); ++k)
        graph->addPoint(grid[k].second, sum[k].first, 0.0, false);
}

void EqualizerDialog::updateTitle()
{
    if (!m_node)
        return;
    const NodeAddress channel = m_node->parentAddress();
    // Labels count from zero and channel indices from one: output channel 3 takes m_labels[2].
    // Only analogue outputs have labels.
    const int labelIndex = channel.index() - 1;
    const bool labelled =
        channel.id() == AddressId::AnalogOutput && labelIndex >= 0 && labelIndex < labelCount;
    // Until a label has been reported the channel's own name is the better title.
    const QString label = labelled ? m_labels[std::size_t(labelIndex)] : QString();
    setWindowTitle(QStringLiteral("Equalizer of ")
                   + (label.isEmpty() ? m_node->parentName() : label));
}

void EqualizerDialog::onChannelLabelChanged(int channelIndex, const QString &text)
{
    // An out-of-range index is not stored, but the title is still refreshed.
    if (channelIndex >= 0 && channelIndex < labelCount)
        m_labels[std::size_t(channelIndex)] = text;
    updateTitle();
}

void EqualizerDialog::on_buttonBox_rejected()
{ }

void EqualizerDialog::importFile(const QString &path)
{
    if (!m_node || !m_grid)
        return;
    // The plan is fitted against the same grid the editor draws on.
    const EqImportPlan plan = EqImportPlan::build(readEqTextFile(path), *m_grid);
    QList<EqImportChannel> channels = m_importChannels;
    bool listed = false;
    for (const EqImportChannel &c : qAsConst(channels))
        listed = listed || c.peq == m_node;
    if (!listed)
        channels.prepend({m_node->parentName(), m_node, nullptr});
    m_importDialog->preview(plan, path, m_grid, channels, m_node);
    m_importDialog->show();
}

bool EqualizerDialog::exportTo(const QString &path, bool biquad, QString *error)
{
    if (!m_node) {
        if (error)
            *error = QStringLiteral("no channel is open");
        return false;
    }
    const QString channel = m_node->parentName() + QStringLiteral("/PEQ");
    const QByteArray text = peqExportText(*m_node, channel, biquad).toUtf8();
    return writeWholeFile(path, text, error);
}

void EqualizerDialog::onImportClicked()
{
    const QString path =
        askToOpenFile()(this, QStringLiteral("Import equalizer settings"), QString(),
                        QStringLiteral("Filter text (*.txt);;All files (*)"), nullptr);
    if (!path.isEmpty())
        importFile(path);
}

void EqualizerDialog::onExportClicked()
{
    if (!m_node)
        return;
    // The on-screen name, when a namer is set, gives the suggested file name; the node's own name
    // is the fallback.
    const QString channel = m_channelNamer ? m_channelNamer(m_node) : m_node->parentName();
    exportFilterFile(this, m_exportQuestion, QStringLiteral("equalizer settings"),
                     suggestedExportName(channel, QStringLiteral("PEQ")),
                     [this](const QString &path, bool biquads, QString *why) {
                         // Export goes through exportTo(), so the button and a direct call write
                         // the same text.
                         return exportTo(path, biquads, why);
                     });
}
