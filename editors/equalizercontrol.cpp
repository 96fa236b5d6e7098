/*
 * One PEQ band as form widgets: a type combo box, frequency, Q and gain. Each finished edit is
 * reported as changed(m_index), so a parent holding several controls knows which band it was.
 * Combo items carry their type value as data, and every lookup goes by data rather than position,
 * so the optional Subwoofer item added at the end shifts nothing. setSettings() and
 * setSubwooferAllowed() block the combo's signals, so only the user's edits emit.
 */
#include "editors/equalizercontrol.h"
#include "ui_equalizercontrol.h"

#include <QVariant>

namespace {
const char *const typeItems[] = {"None",           "Low Shelf",      "High Shelf",
                                 "Peak",           "All Pass 180",   "All Pass 360",
                                 "Low pass 12 dB", "High pass 12 dB"};
// Derived from the array: eight items give types 0 to 7, each item's position matching its type
// value.
constexpr int typeCount = int(sizeof typeItems / sizeof typeItems[0]);
const QString subwooferItem = QStringLiteral("Subwoofer");
constexpr int subwooferType = int(PEQType::Subwoofer);
} // namespace

EqualizerControl::EqualizerControl(QWidget *parent)
    : QGroupBox(parent)
    , ui(std::make_unique<Ui::EqualizerControl>())
{
    // The slots are named after the form's children and connected by name.
    ui->setupUi(this);
    // Frequency and gain carry their units; the bare number of the Q would
    // say nothing.
    ui->q->setPrefix(QStringLiteral("Q "));
    ui->q->setAccessibleName(QStringLiteral("Q factor"));
    // Named within the band's box ("EQ1"), which a screen reader reads first.
    ui->type->setAccessibleName(QStringLiteral("Filter type"));
    ui->frequency->setAccessibleName(QStringLiteral("Frequency"));
    ui->gain->setAccessibleName(QStringLiteral("Gain"));
    // Filling the empty box moves its current index from −1 to 0; blocked, so that does not emit
    // changed().
    const QSignalBlocker blocker(ui->type);
    for (int type = 0; type < typeCount; ++type)
        ui->type->addItem(QString::fromLatin1(typeItems[type]), type);
}

EqualizerControl::~EqualizerControl() = default;

void EqualizerControl::setSettings(const PEQSettings &settings)
{
    const QSignalBlocker b1(ui->type);
    // Found by type value: type 3 selects "Peak" whatever the item order.
    const int item = ui->type->findData(int(settings.type));
    if (item >= 0)
        ui->type->setCurrentIndex(item);
    ui->frequency->setValueSilently(settings.frequency);
    ui->q->setValueSilently(settings.q);
    ui->gain->setValueSilently(settings.gain);
}

PEQSettings EqualizerControl::settings() const
{
    PEQSettings settings;
    bool ok = false;
    const int type = ui->type->currentData().toInt(&ok);
    // An item without numeric data, or with a negative value, is read as type 0, "None".
    settings.type = ok && type >= 0 ? quint32(type) : 0;
    settings.frequency = ui->frequency->value();
    settings.gain = ui->gain->value();
    settings.q = ui->q->value();
    return settings;
}

EqualizerControl::Limits EqualizerControl::limits() const
{
    // In the field order of Limits: frequency, then gain, then Q.
    return {ui->frequency->minimum(), ui->frequency->maximum(), ui->gain->minimum(),
            ui->gain->maximum(),      ui->q->minimum(),         ui->q->maximum()};
}

void EqualizerControl::focusFrequency()
{
    ui->frequency->setFocus(Qt::OtherFocusReason);
    ui->frequency->selectAll();
}

void EqualizerControl::setSubwooferAllowed(bool allowed)
{
    // Removing the current item would otherwise announce a type change the
    // user never made.
    const QSignalBlocker blocker(ui->type);
    const int item = ui->type->findData(subwooferType);
    if (allowed && item < 0)
        ui->type->addItem(subwooferItem, subwooferType);
    else if (!allowed && item >= 0)
        ui->type->removeItem(item);
}

bool EqualizerControl::subwooferAllowed() const
{
    return ui->type->findData(subwooferType) >= 0;
}

void EqualizerControl::on_type_currentIndexChanged(int)
{
    emit changed(m_index);
}

void EqualizerControl::on_frequency_editingFinishedWithValue(double)
{
    // The value fields report only when editing finishes, not on each keystroke.
    emit changed(m_index);
}

void EqualizerControl::on_q_editingFinishedWithValue(double)
{
    emit changed(m_index);
}

void EqualizerControl::on_gain_editingFinishedWithValue(double)
{
    emit changed(m_index);
}
