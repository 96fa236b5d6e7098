/*
 * Shows an EqImportPlan as two curves, a few labels and a report, and lets the user tick the
 * channels to import into. On Apply it writes the plan's bands, and optionally the preamp as a
 * volume offset, to each ticked channel. It keeps the old settings, coefficients and volume so
 * that Revert can put them back exactly. preview() must come before apply(), and it forgets any
 * earlier application. updateButtons() keeps the state: once applied, only Revert is enabled until
 * revert() clears m_replaced. Each Apply and Revert is one undo step when a recorder is set.
 */
#include "editors/eqimportdialog.h"

#include "editors/undorecorder.h"

#include "editors/frequencyresponsegraph.h"
#include "params/channelnodes.h"
#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/inputnode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/screennames.h"
#include "widgets/screenfit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int axisBottom = -20;
constexpr int axisTop = 20;
constexpr int axisStep = 5;
// Curve indices in the order the constructor gives them pens: the grey one set on the current
// curve, then the blue one added after it.
constexpr int fileCurve = 0;
constexpr int bandsCurve = 1;

QPen curvePen(const QColor &colour, int width)
{
    QPen pen(colour, width);
    // A cosmetic pen keeps its width in screen pixels however the graph scales.
    pen.setCosmetic(true);
    return pen;
}
} // namespace

QList<EqImportChannel> eqImportChannels(const ParamTree &tree)
{
    // By the names the strips show: "A-Input 3", "Out 3 label (Output 3)".
    QList<EqImportChannel> channels;
    const QStringList inputNames = ScreenNames::inputNames(tree);
    for (int i = 0; i < tree.inputs().size(); ++i) {
        InputNode *input = tree.inputs().at(i);
        // value(i) gives an empty name when the list of names is shorter than the inputs.
        channels.append({inputNames.value(i), input->peq, input->volume});
    }
    for (int i = 0; i < tree.outputs().size(); ++i) {
        OutputNode *output = tree.outputs().at(i);
        channels.append({ScreenNames::labelledOutputName(tree, i), output->peq, output->volume});
    }
    return channels;
}

EqImportDialog::EqImportDialog(QWidget *parent)
    : QDialog(parent)
    , m_graph(new FrequencyResponseGraph(this))
    , m_file(new QLabel(this))
    , m_difference(new QLabel(this))
    , m_report(new QPlainTextEdit(this))
    , m_channels(new QListWidget(this))
    , m_preamp(new QCheckBox(this))
    , m_apply(new QPushButton(QStringLiteral("Apply"), this))
    , m_revert(new QPushButton(QStringLiteral("Revert"), this))
{
    setWindowTitle(QStringLiteral("Import equalizer settings"));
    setObjectName(QStringLiteral("EqImportDialog"));
    m_graph->setObjectName(QStringLiteral("importGraph"));
    m_graph->setCurrentPen(curvePen(QColor(150, 150, 150), 4));
    m_graph->addCurve(curvePen(Qt::blue, 2));
    m_graph->setupAxes(axisBottom, axisTop, axisStep);
    m_graph->setMinimumSize(700, 300);
    m_file->setObjectName(QStringLiteral("importFile"));
    m_file->setWordWrap(true);
    m_difference->setObjectName(QStringLiteral("importDifference"));
    m_difference->setWordWrap(true);
    m_report->setObjectName(QStringLiteral("importReport"));
    m_report->setReadOnly(true);
    // It scrolls: a taller minimum would push the buttons off a laptop screen.
    m_report->setMinimumHeight(150);
    m_channels->setObjectName(QStringLiteral("importChannels"));
    m_channels->setMinimumWidth(170);
    m_preamp->setObjectName(QStringLiteral("importPreamp"));
    m_apply->setObjectName(QStringLiteral("importApply"));
    m_revert->setObjectName(QStringLiteral("importRevert"));
    // Nothing reaches the device by a stray Enter.
    m_apply->setAutoDefault(false);
    m_revert->setAutoDefault(false);

    auto *legend = new QLabel(QStringLiteral("Grey: the file's own response. Blue: the five bands "
                                             "this channel can hold."),
                              this);
    legend->setWordWrap(true);
    auto *side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Import into:"), this));
    side->addWidget(m_channels, 1);
    auto *top = new QHBoxLayout;
    auto *graphColumn = new QVBoxLayout;
    graphColumn->addWidget(m_graph, 1);
    graphColumn->addWidget(legend);
    top->addLayout(graphColumn, 3);
    top->addLayout(side, 1);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_apply, QDialogButtonBox::ApplyRole);
    buttons->addButton(m_revert, QDialogButtonBox::ResetRole);
    // The escape button; Enter in a field must not close the dialog.
    buttons->addButton(QDialogButtonBox::Close)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &EqImportDialog::apply);
    connect(m_revert, &QPushButton::clicked, this, &EqImportDialog::revert);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_file);
    layout->addLayout(top, 1);
    layout->addWidget(m_difference);
    layout->addWidget(m_preamp);
    layout->addWidget(m_report);
    layout->addWidget(buttons);
    // Roomy where the screen allows it; the title bar stays on a small one.
    resize(fittedToScreen(this, QSize(1060, 800)));
}

EqImportDialog::~EqImportDialog() = default;

void EqImportDialog::preview(const EqImportPlan &plan, const QString &fileName,
                             const FrequencyGrid &grid, const QList<EqImportChannel> &channels,
                             PEQSNode *current)
{
    m_plan = plan;
    m_fileName = QFileInfo(fileName).fileName();
    m_grid = grid;
    m_targets = channels;
    // A new preview drops the record of an earlier Apply, so that application can no longer be
    // reverted here.
    m_replaced.clear();

    m_file->setText(QStringLiteral("%1: %2 filters switched on, %3 of 5 bands used")
                        .arg(QFileInfo(fileName).fileName())
                        .arg(plan.filterCount)
                        .arg(plan.usedBandCount()));
    // A refused plan shows its reason in place of the numbers; otherwise, for example, a largest
    // difference of 1.5 dB at 1000 Hz reads "1.50 dB at 1000 Hz".
    m_difference->setText(
        plan.refusal.isEmpty()
            ? QStringLiteral("Largest difference to the file: %1 dB at %2 Hz (RMS %3 dB, 20 Hz "
                             "to 20 kHz)")
                  .arg(plan.largestDifferenceDb, 0, 'f', 2)
                  .arg(plan.largestDifferenceHz, 0, 'f', 0)
                  .arg(plan.rmsDifferenceDb, 0, 'f', 2)
            : QStringLiteral("Not imported: %1").arg(plan.refusal));
    m_report->setPlainText(plan.reportText());

    m_channels->clear();
    for (const EqImportChannel &c : channels) {
        auto *item = new QListWidgetItem(c.name, m_channels);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Rows are made in channel order, so row i of the list stands for m_targets[i] in apply().
        item->setCheckState(c.peq == current ? Qt::Checked : Qt::Unchecked);
    }
    m_preamp->setVisible(plan.hasPreamp);
    // Unticked on each preview, so the volume changes only when the user asks for it.
    m_preamp->setChecked(false);
    m_preamp->setText(QStringLiteral("Change the volume of each channel by %1 dB (the file's "
                                     "preamp)")
                          .arg(plan.preampDb, 0, 'f', 1));

    drawCurve(fileCurve, plan.fileResponseDb);
    drawCurve(bandsCurve, plan.bandsResponseDb);
    updateButtons();
}

void EqImportDialog::drawCurve(int curve, const QVector<double> &dB)
{
    m_graph->selectCurve(curve);
    m_graph->clearCurve();
    // With no grid, or a response of another length, the curve is left cleared rather than drawn
    // against the wrong points.
    if (!m_grid || dB.size() != m_grid->size())
        return;
    const QVector<FreqPair> &grid = *m_grid;
    for (int i = 0; i < grid.size(); ++i)
        m_graph->addPoint(grid[i].second, dB[i], 0.0, false);
}

void EqImportDialog::apply()
{
    // A refused plan writes nothing. A second Apply without a Revert would overwrite the saved
    // originals with the imported bands.
    if (!m_plan.refusal.isEmpty() || !m_replaced.isEmpty())
        return;
    if (m_undo)
        m_undo->beginStep(QStringLiteral("import of %1").arg(m_fileName));
    for (int row = 0; row < m_channels->count() && row < m_targets.size(); ++row) {
        const EqImportChannel &target = m_targets.at(row);
        // Unticked rows and channels without an equaliser are skipped.
        if (m_channels->item(row)->checkState() != Qt::Checked || !target.peq)
            continue;
        Replaced r;
        r.peq = target.peq;
        for (int k = 0; k < EqImportPlan::BandCount; ++k) {
            const PEQNode *band = target.peq->band(k);
            // A missing band is saved as default settings and an empty section, and Revert writes
            // those back.
            r.settings[k] = band ? band->settings() : PEQSettings {};
            r.sections[k] = band ? band->coefficients() : BiquadSection {};
        }
        for (int k = 0; k < EqImportPlan::BandCount; ++k)
            target.peq->editBand(k, m_plan.bands[k], designPEQ(m_plan.bands[k]));
        if (m_plan.hasPreamp && m_preamp->isChecked() && target.volume) {
            r.volume = target.volume;
            r.oldVolume = target.volume->value();
            r.volumeChanged = true;
            // An offset on the current volume: for example, −3 dB with a preamp of −6.5 dB becomes
            // −9.5 dB.
            target.volume->setValue(r.oldVolume + m_plan.preampDb, this);
        }
        m_replaced.append(r);
    }
    if (m_undo)
        m_undo->endStep();
    updateButtons();
    // When nothing was ticked, m_replaced stays empty and Apply stays enabled.
    if (!m_replaced.isEmpty())
        emit bandsChanged();
}

void EqImportDialog::revert()
{
    if (m_replaced.isEmpty())
        return;
    // The replaced coefficients go back as they were (a device read left
    // them quantised), not redesigned.
    if (m_undo)
        m_undo->beginStep(QStringLiteral("revert of the import of %1").arg(m_fileName));
    for (const Replaced &r : qAsConst(m_replaced)) {
        for (int k = 0; k < EqImportPlan::BandCount; ++k)
            r.peq->editBand(k, r.settings[k], r.sections[k]);
        if (r.volumeChanged)
            r.volume->setValue(r.oldVolume, this);
    }
    if (m_undo)
        m_undo->endStep();
    m_replaced.clear();
    updateButtons();
    emit bandsChanged();
}

void EqImportDialog::updateButtons()
{
    const bool applied = !m_replaced.isEmpty();
    // Apply needs an unrefused plan with at least one used band, and no application pending.
    m_apply->setEnabled(!applied && m_plan.refusal.isEmpty() && m_plan.usedBandCount() > 0);
    m_revert->setEnabled(applied);
    // The channel list and the preamp box are locked while applied, so they keep showing what
    // Revert will undo.
    m_channels->setEnabled(!applied);
    m_preamp->setEnabled(!applied);
}
