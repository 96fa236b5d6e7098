/*
 * One mixer strip for a channel or the master, holding mute, invert, a volume spin box and a fader
 * with meter, delay, and crossover and equalizer buttons. Nodes are bound through
 * ParameterBinding, and the filter buttons listen to the crossover's and equalizer's nodes to show
 * whether they do anything. Grouped strips share edits by signal: a local edit emits changed, a
 * peer's change arrives in on_change, and a flag keeps an applied edit from being sent on again.
 * Accessible names are rebuilt from the channel name and label whenever either changes.
 */
#include "editors/channelcontrol.h"
#include "ui_channelcontrol.h"

#include "params/filters/peqnode.h"
#include "params/filters/peqsnode.h"
#include "params/filters/xovernode.h"
#include "params/inputnode.h"
#include "params/labelnode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "widgets/customslider.h"
#include "widgets/devicetext.h"
#include "widgets/parameterbinding.h"
#include "widgets/volumemeter.h"

#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

// Delegates to the other constructor for the form and level readout, then shapes the result as an
// input or output strip.
ChannelControl::ChannelControl(const QString &title, bool isInput, QWidget *parent)
    : ChannelControl(parent)
{
    setTitle(title);
    // The title may be padded with spaces; the name kept for accessible names and the label dialog
    // is not.
    m_channelName = title.trimmed();
    // Only the master strip shows these two lists. A channel strip would keep
    // 2 x 30 hidden lists whose pop-ups every theme switch polishes again, so
    // they go instead of being hidden.
    delete ui->volumeSource;
    ui->volumeSource = nullptr;
    delete ui->spdifCable;
    ui->spdifCable = nullptr;
    // An input strip has no group, delay, crossover or invert. These are hidden rather than
    // deleted, so nameControls still names them.
    if (isInput) {
        ui->group->hide();
        ui->delay->hide();
        ui->xover->hide();
        ui->invert->hide();
    }
    connect(ui->volume, &CustomDoubleSpinBox::editingFinishedWithDelta, this,
            &ChannelControl::onVolumeChangedByDelta);
    connect(ui->delay, &CustomDoubleSpinBox::editingFinishedWithDelta, this,
            &ChannelControl::onDelayChangedByDelta);
    connect(ui->volumeSlider, &VolumeSlider::editingFinishedWithDelta, this,
            &ChannelControl::onVolumeSliderChangedByDelta);
    nameControls();
}

ChannelControl::ChannelControl(QWidget *parent)
    : QGroupBox(parent)
    , ui(std::make_unique<Ui::ChannelControl>())
{
    // Spies and queued connections carry the node of equalizerEditRequested.
    qRegisterMetaType<PEQSNode *>("PEQSNode*");
    ui->setupUi(this);
    VolumeMeter *meter = ui->volumeSlider->meter();
    // Starts with the meter's current text, then follows it through readoutChanged.
    m_levelReadout = new QLabel(meter->readoutText(), this);
    m_levelReadout->setObjectName(QStringLiteral("levelReadout"));
    m_levelReadout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_levelReadout->setToolTip(
        QStringLiteral("Signal level; \"Read levels\" above the strips turns the reading on"));
    // Placed directly below the fader.
    ui->verticalLayout->insertWidget(ui->verticalLayout->indexOf(ui->volumeSlider) + 1,
                                     m_levelReadout);
    connect(meter, &VolumeMeter::readoutChanged, m_levelReadout, &QLabel::setText);
}

ChannelControl::~ChannelControl() = default;

void ChannelControl::setLevelsLive(bool live)
{
    // Readings switch the meter on; without them it goes dark by itself.
    ui->volumeSlider->meter()->setLevelsRead(live);
}

void ChannelControl::setInputNode(InputNode *node)
{
    m_inputNode = node;
    ParameterBinding::bindInputStrip(node, ui->mute, ui->volume, ui->volumeSlider);
    followFilters();
}

void ChannelControl::setOutputNode(OutputNode *node)
{
    m_outputNode = node;
    ParameterBinding::bindOutputStrip(node, ui->mute, ui->invert, ui->volume, ui->volumeSlider,
                                      ui->delay);
    followFilters();
    // setOutputNode may run more than once; UniqueConnection keeps a single connection, so a title
    // press opens one label editor.
    connect(this, &ChannelControl::titlePressed, this, &ChannelControl::editLabel,
            Qt::UniqueConnection);
}

PEQSNode *ChannelControl::peqNode() const
{
    if (m_inputNode)
        return m_inputNode->peq;
    // When an input node is set, its equalizer wins; with neither node set, the result is null.
    return m_outputNode ? m_outputNode->peq : nullptr;
}

// The filter buttons show whether the channel's crossover and equalizer do
// anything, whether the user set them here or they were read from the device.
void ChannelControl::followFilters()
{
    const auto update = [this](ChangeOrigin) {
        showFilterMarks();
    };
    // The crossover's two filters are its children.
    if (XoverNode *xover = m_outputNode ? m_outputNode->xover : nullptr) {
        for (Node *filter : xover->children)
            filter->addListener(this, update);
    }
    if (PEQSNode *peqs = peqNode()) {
        for (int i = 0; i < PEQSNode::bandCount; ++i)
            if (Node *band = peqs->band(i))
                band->addListener(this, update);
    }
    // Drawn once now, so the marks are right before any change arrives.
    showFilterMarks();
}

namespace {

// The property the themes' rules for a lit filter button look at.
void markButton(QPushButton *button, bool active, const QString &toolTip)
{
    button->setToolTip(toolTip);
    button->setAccessibleDescription(toolTip);
    // The tool tip is always updated, but the button is repolished only when the state changes,
    // because themes re-evaluate the property only after an unpolish and polish.
    if (button->property("active").toBool() == active)
        return;
    button->setProperty("active", active);
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

QString frequencyText(double hz)
{
    // Below 1000 Hz, whole hertz; from there on, kHz with one decimal: 80 gives "80 Hz" and 2500
    // gives "2.5 kHz".
    return hz < 1000.0 ? QStringLiteral("%1 Hz").arg(hz, 0, 'f', 0)
                       : QStringLiteral("%1 kHz").arg(hz / 1000.0, 0, 'f', 1);
}

} // namespace

void ChannelControl::showFilterMarks()
{
    const XoverNode *xover = m_outputNode ? m_outputNode->xover : nullptr;
    QStringList passes;
    if (xover) {
        const XoverFilterSettings high = xover->filterSettings(true);
        const XoverFilterSettings low = xover->filterSettings(false);
        // Type 0 counts as off. The tip lists each pass filter that is on, e.g. "Crossover:
        // high-pass at 80 Hz, low-pass at 2.5 kHz".
        if (high.type != 0)
            passes << QStringLiteral("high-pass at %1").arg(frequencyText(high.frequency));
        if (low.type != 0)
            passes << QStringLiteral("low-pass at %1").arg(frequencyText(low.frequency));
    }
    markButton(ui->xover, !passes.isEmpty(),
               passes.isEmpty()
                   ? QStringLiteral("Crossover: off")
                   : QStringLiteral("Crossover: ") + passes.join(QStringLiteral(", ")));

    // A band counts when it exists and its type is not 0. With 3 such bands, the tip reads
    // "Equalizer: 3 of" followed by the band count and "bands on".
    int bands = 0;
    if (const PEQSNode *peqs = peqNode()) {
        for (int i = 0; i < PEQSNode::bandCount; ++i)
            bands += peqs->band(i) && peqs->bandSettings(i).type != 0 ? 1 : 0;
    }
    markButton(
        ui->peq, bands > 0,
        bands == 0
            ? QStringLiteral("Equalizer: no band on")
            : QStringLiteral("Equalizer: %1 of %2 bands on").arg(bands).arg(PEQSNode::bandCount));
}

bool ChannelControl::xoverMarked() const
{
    // Read back from the property markButton set, so it reflects the last showFilterMarks.
    return ui->xover->property("active").toBool();
}

bool ChannelControl::peqMarked() const
{
    return ui->peq->property("active").toBool();
}

QString ChannelControl::stripName() const
{
    // The channel name, then the label if there is one: "Output 3" with the label "Sub" gives
    // "Output 3 Sub".
    return m_labelName.isEmpty() ? m_channelName : m_channelName + QLatin1Char(' ') + m_labelName;
}

// Each control is named without the strip around it: a screen reader reads
// "Output 3 Sub volume", not a lone "volume" among sixteen.
void ChannelControl::nameControls()
{
    const QString strip = stripName();
    const auto name = [&strip](QWidget *widget, const QString &what) {
        // Null widgets are skipped, since a channel strip has deleted the two master lists.
        if (widget)
            widget->setAccessibleName(strip + QLatin1Char(' ') + what);
    };
    setAccessibleName(strip);
    name(ui->group, QStringLiteral("group"));
    name(ui->volumeSlider, QStringLiteral("volume"));
    name(ui->volumeSlider->slider(), QStringLiteral("volume"));
    name(ui->volumeSlider->meter(), QStringLiteral("level"));
    name(m_levelReadout, QStringLiteral("level reading"));
    name(ui->volume, QStringLiteral("volume in dB"));
    name(ui->mute, QStringLiteral("mute"));
    name(ui->invert, QStringLiteral("invert polarity"));
    name(ui->delay, QStringLiteral("delay in ms"));
    name(ui->xover, QStringLiteral("crossover"));
    name(ui->peq, QStringLiteral("equalizer"));
    name(ui->volumeSource, QStringLiteral("volume source"));
    name(ui->spdifCable, QStringLiteral("S/PDIF input"));
}

void ChannelControl::setMasterMode()
{
    // Padded with spaces in the same way setLabelTitle pads a label.
    setTitle(QStringLiteral("  Master  "));
    m_channelName = QStringLiteral("Master");
    ui->group->hide();
    ui->delay->hide();
    ui->mute->hide();
    ui->invert->hide();
    ui->peq->hide();
    ui->xover->hide();
    if (ui->volumeSource)
        ui->volumeSource->hide();
    ui->volumeSlider->meter()->hide();
    m_levelReadout->hide();
    // The list under the fader says what it sets.
    if (ui->spdifCable && !m_spdifLabel) {
        m_spdifLabel = new QLabel(QStringLiteral("S/PDIF input"), this);
        m_spdifLabel->setObjectName(QStringLiteral("spdifCableLabel"));
        m_spdifLabel->setBuddy(ui->spdifCable);
        ui->spdifCable->setToolTip(QStringLiteral("S/PDIF input: optical or coaxial cable"));
        // Inserted at the list's own index, so the label sits right above it.
        ui->verticalLayout->insertWidget(ui->verticalLayout->indexOf(ui->spdifCable), m_spdifLabel);
    }
    nameControls();
}

void ChannelControl::setMasterNode(ParamTree *tree)
{
    // A null tree leaves the master unbound.
    if (tree)
        ParameterBinding::bindMasterVolume(*tree, ui->volume, ui->volumeSlider, ui->volumeSource,
                                           ui->spdifCable);
}

QString ChannelControl::label() const
{
    if (!m_outputNode || !m_outputNode->label)
        return QString();
    return m_outputNode->label->text();
}

void ChannelControl::setLabel(const QString &text)
{
    if (m_outputNode && m_outputNode->label)
        m_outputNode->label->setLabel(text);
}

QString ChannelControl::cutLabel(const QString &text)
{
    // Length counts UTF-16 units; a text of exactly maxLabelLength units is kept whole.
    if (text.size() <= maxLabelLength)
        return text;
    int length = maxLabelLength;
    // A cut that would end on the first half of a surrogate pair drops that half as well. With a
    // limit of 16 and a pair at positions 16 and 17, 15 units remain.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

void ChannelControl::editLabel()
{
    if (!m_outputNode)
        return;
    // Over the window, not the strip: the strip's own style rules stay off
    // the dialog.
    QInputDialog dialog(window());
    dialog.setObjectName(QStringLiteral("labelEditor"));
    dialog.setWindowTitle(m_channelName);
    dialog.setLabelText(QStringLiteral("Label:"));
    dialog.setTextValue(label());
    // The device keeps 16 characters: cut longer text while it is typed.
    connect(&dialog, &QInputDialog::textValueChanged, &dialog, [&dialog](const QString &text) {
        const QString kept = cutLabel(text);
        if (kept != text)
            dialog.setTextValue(kept);
    });
    // Cancel leaves the label as it was.
    if (dialog.exec() == QDialog::Accepted)
        setLabel(dialog.textValue());
}

void ChannelControl::setLabelTitle(const QString &text)
{
    // The rows set the strip's width (sizeHint ignores the title); the group
    // box asks at least the title's width as its minimum, with whatever frame
    // the style draws around it. Elide until that fits.
    const QFontMetrics metrics(font());
    const int width = sizeHint().width();
    // The label comes from the device: an ampersand in it is no shortcut.
    QString shown = text;
    setTitle(QStringLiteral("  %1  ").arg(escapeMnemonics(shown)));
    // Each pass shrinks the room by one average character width until the box's minimum fits the
    // rows' width or no room is left. A 200 px label with 7 px characters is tried at 193, 186,
    // and so on.
    for (int room = metrics.horizontalAdvance(text); room > 0 && minimumSizeHint().width() > width;
         room -= metrics.averageCharWidth()) {
        shown = metrics.elidedText(text, Qt::ElideRight, room);
        setTitle(QStringLiteral("  %1  ").arg(escapeMnemonics(shown)));
    }
    // The full text becomes the tool tip only when the title had to be elided.
    setToolTip(shown == text ? QString() : plainToolTip(text));
    // The window passes the channel's own name for an empty label.
    m_labelName = text == m_channelName ? QString() : text;
    nameControls();
}

CustomCheckBox *ChannelControl::groupCheckBox() const
{
    return ui->group;
}

VolumeSlider *ChannelControl::volumeSlider() const
{
    return ui->volumeSlider;
}

CustomDoubleSpinBox *ChannelControl::volumeSpinBox() const
{
    return ui->volume;
}

CustomDoubleSpinBox *ChannelControl::delaySpinBox() const
{
    return ui->delay;
}

CustomPushButton *ChannelControl::muteButton() const
{
    return ui->mute;
}

CustomPushButton *ChannelControl::invertButton() const
{
    return ui->invert;
}

CustomComboBox *ChannelControl::volumeSourceComboBox() const
{
    return ui->volumeSource;
}

CustomComboBox *ChannelControl::spdifCableComboBox() const
{
    return ui->spdifCable;
}

QPushButton *ChannelControl::xoverButton() const
{
    return ui->xover;
}

QPushButton *ChannelControl::peqButton() const
{
    return ui->peq;
}

// The strip's buttons ask through the model, so the editors open one way only.
void ChannelControl::on_peq_clicked()
{
    // An input strip only ever asks for its own equalizer, even when it has none.
    if (m_inputNode) {
        if (m_inputNode->peq)
            emit equalizerEditRequested(m_inputNode->peq);
    } else if (m_outputNode && m_outputNode->peq) {
        emit equalizerEditRequested(m_outputNode->peq);
    }
}

void ChannelControl::on_xover_clicked()
{
    if (m_outputNode && m_outputNode->xover)
        emit crossoverEditRequested(m_outputNode->xover->channelIndex());
}

void ChannelControl::toggleMute()
{
    // Goes through the toggled signal, so a grouped strip passes it on like a click.
    ui->mute->toggle();
}

bool ChannelControl::sendsChanges() const
{
    // An edit applied on behalf of a peer must not travel on: the peer has
    // already reached every grouped strip itself.
    return ui->group->isChecked() && !m_applyingGroupChange;
}

void ChannelControl::emitChange(qint32 type, bool checked, double delta, bool *changePossible)
{
    // Ungrouped strips, and strips in the middle of applying a peer's edit, send nothing.
    if (!sendsChanges())
        return;
    Change change;
    change.type = type;
    change.checked = checked;
    change.delta = delta;
    // A non-null changePossible only asks peers whether the delta fits; they clear it instead of
    // applying it.
    emit changed(change, changePossible);
}

void ChannelControl::on_mute_toggled(bool checked)
{
    emitChange(Change::Mute, checked, 0.0, nullptr);
}

void ChannelControl::on_invert_toggled(bool checked)
{
    emitChange(Change::Invert, checked, 0.0, nullptr);
}

void ChannelControl::onVolumeChangedByDelta(double delta, bool *changePossible)
{
    emitChange(Change::Volume, false, delta, changePossible);
}

void ChannelControl::onDelayChangedByDelta(double delta, bool *changePossible)
{
    emitChange(Change::Delay, false, delta, changePossible);
}

void ChannelControl::onVolumeSliderChangedByDelta(double delta, bool *changePossible)
{
    emitChange(Change::Fader, false, delta, changePossible);
}

void ChannelControl::on_change(Change change, bool *changePossible)
{
    // An ungrouped strip ignores its peers' changes.
    if (!ui->group->isChecked())
        return;
    // Held for the whole apply, because setChecked and setValueAndNotify fire this strip's own
    // handlers, which would otherwise emit changed again.
    m_applyingGroupChange = true;
    switch (change.type) {
    case Change::Mute:
        ui->mute->setChecked(change.checked);
        break;
    case Change::Invert:
        ui->invert->setChecked(change.checked);
        break;
    case Change::Volume:
        applySpinBoxDelta(ui->volume, change.delta, changePossible);
        break;
    case Change::Delay:
        applySpinBoxDelta(ui->delay, change.delta, changePossible);
        break;
    case Change::Fader:
        applySliderDelta(change.delta, changePossible);
        break;
    default:
        break;
    }
    m_applyingGroupChange = false;
}

void ChannelControl::applySpinBoxDelta(CustomDoubleSpinBox *spinBox, double delta,
                                       bool *changePossible)
{
    const double target = spinBox->value() + delta;
    // With changePossible, this is only a check: a target beyond either limit clears the flag and
    // nothing is set. Without it, the value is applied.
    if (changePossible) {
        // Both terms are rounded decimals held in binary: -119.9 + -0.1 may
        // land a hair below -120, which the spin box would still take.
        constexpr double slack = 1e-9;
        if (target < spinBox->minimum() - slack || target > spinBox->maximum() + slack)
            *changePossible = false;
        return;
    }
    spinBox->setValueAndNotify(target);
}

void ChannelControl::applySliderDelta(double delta, bool *changePossible)
{
    const double target = ui->volumeSlider->value() + delta;
    if (changePossible) {
        // The range test is the slider's own; no slack is added here.
        if (!VolumeSlider::isInRange(target))
            *changePossible = false;
        return;
    }
    ui->volumeSlider->setValueAndNotify(target);
}

void ChannelControl::mousePressEvent(QMouseEvent *event)
{
    QGroupBox::mousePressEvent(event);
    // titleHeight bounds the band that opens the label editor; a press below it goes only to the
    // group box.
    if (event->pos().y() <= titleHeight)
        emit titlePressed();
}
