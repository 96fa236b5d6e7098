/*
 * Shows one output's high-pass and low-pass crossover filters, each as a type list and a frequency
 * field, plus a box for showing the curve and an optional note about the device. The setters block
 * signals, so values loaded from the device never come back out as edits. Edits from the user
 * reach the slots connected by name and leave as changed(m_index, subcontrol), so setIndex has to
 * be called before any edit counts. m_highpassType and m_lowpassType remember the type last shown,
 * so that a switch from None to a filter can lift a frequency sitting at the floor. fitTitle runs
 * on each label change and on resize; it elides the label and renames the fields for screen
 * readers.
 */
#include "editors/crossovercontrol.h"
#include "ui_crossovercontrol.h"

#include "widgets/devicetext.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVariant>

namespace {

// The item texts by type number: each item's data is its position here, so type 3 shows "BW 18".
const char *const typeItems[] = {"None",  "BW 6",  "BW 12", "BW 18", "BW 24", "LR 12",
                                 "LR 24", "CH 12", "CH 24", "BS 12", "BS 24"};

// Tool tip suffixes in the same order as typeItems; entry 0 is never used, because type 0 gets "No
// filter".
const char *const typeDescriptions[] = {
    "",
    ", Butterworth, 6 dB/oct",
    ", Butterworth, 12 dB/oct",
    ", Butterworth, 18 dB/oct",
    ", Butterworth, 24 dB/oct",
    ", Linkwitz-Riley, 12 dB/oct",
    ", Linkwitz-Riley, 24 dB/oct",
    ", Chebyshev, 12 dB/oct",
    ", Chebyshev, 24 dB/oct",
    ", Bessel, 12 dB/oct",
    ", Bessel, 24 dB/oct",
};

// typeToolTip indexes typeDescriptions with any number below this count, so both tables must keep
// the same length and order.
constexpr int typeCount = int(sizeof typeItems / sizeof typeItems[0]);

void fillTypes(QComboBox *combo)
{
    // Each item's data is its own index, which lets findData and currentData map between type
    // numbers and items.
    for (int type = 0; type < typeCount; ++type)
        combo->addItem(QString::fromLatin1(typeItems[type]), type);
}

void selectType(QComboBox *combo, quint32 type)
{
    // findData gives -1 for a number with no item (11 or above, or a negative), and the combo box
    // then keeps its current item.
    const int item = combo->findData(int(type));
    if (item >= 0)
        combo->setCurrentIndex(item);
}

// The current item's data; 0 when it carries no number.
quint32 currentType(const QComboBox *combo)
{
    bool ok = false;
    // toInt fails on invalid data, such as an empty combo box; that case and any negative number
    // both come back as 0, which is None.
    const int type = combo->currentData().toInt(&ok);
    return ok && type >= 0 ? quint32(type) : 0;
}

} // namespace

CrossoverControl::CrossoverControl(QWidget *parent)
    : QGroupBox(parent)
    , ui(std::make_unique<Ui::CrossoverControl>())
{
    // The slots are named after the form's children and connected by name.
    ui->setupUi(this);
    // A form file cannot hold a text of blanks only; it keeps the column's width.
    ui->label_ch->setText(QString(18, QLatin1Char(' ')));
    // Room for "Output 16" and most of a channel label; a longer one is elided.
    ui->label_ch->setMinimumWidth(ui->label_ch->fontMetrics().averageCharWidth() * LabelCharacters);
    // The first addItem makes index 0 current, which would reach the by-name slot and emit
    // changed() while m_index is still -1.
    for (QComboBox *combo : {ui->highpassType, ui->lowpassType}) {
        const QSignalBlocker blocker(combo);
        fillTypes(combo);
    }
    m_deviceNote = new QLabel(this);
    m_deviceNote->setObjectName(QStringLiteral("deviceNote"));
    m_deviceNote->hide();
    // The note takes room only in a row that has one; the stretch behind the
    // fields keeps them at the same widths in every row, with or without it.
    const int noteColumn = ui->crossovergrid->columnCount();
    // columnCount is read before the note is added, so the note gets a new column to the right of
    // every field.
    ui->crossovergrid->addWidget(m_deviceNote, 0, noteColumn);
    ui->crossovergrid->setColumnStretch(noteColumn, 1);
}

void CrossoverControl::setDeviceNote(const QString &note, const QString &toolTip)
{
    m_deviceNote->setText(note);
    m_deviceNote->setToolTip(toolTip);
    // An empty note hides the label, so a row without a note takes no room in that column.
    m_deviceNote->setVisible(!note.isEmpty());
}

QString CrossoverControl::deviceNote() const
{
    return m_deviceNote->text();
}

CrossoverControl::~CrossoverControl() = default;

QString CrossoverControl::typeToolTip(bool highpass, int type)
{
    // Type 0 and any number outside the table both read "No filter". For example, highpass with
    // type 5 gives "Highpass Filter, Linkwitz-Riley, 12 dB/oct".
    if (type <= 0 || type >= typeCount)
        return QStringLiteral("No filter");
    return QString::fromLatin1(highpass ? "Highpass" : "Lowpass") + QStringLiteral(" Filter")
        + QString::fromLatin1(typeDescriptions[type]);
}

void CrossoverControl::setSettings(const XoverFilterSettings &highpass,
                                   const XoverFilterSettings &lowpass)
{
    // The blockers last until the return, so neither the selection nor the frequencies emit
    // changed() or run startAwayFromFloor.
    const QSignalBlocker b1(ui->highpassType);
    const QSignalBlocker b2(ui->highpassFrequency);
    const QSignalBlocker b3(ui->lowpassType);
    const QSignalBlocker b4(ui->lowpassFrequency);
    selectType(ui->highpassType, highpass.type);
    selectType(ui->lowpassType, lowpass.type);
    ui->highpassFrequency->setValueSilently(highpass.frequency);
    ui->lowpassFrequency->setValueSilently(lowpass.frequency);
    // The types are read back from the combo boxes, not copied from the settings. For a type with
    // no item, the remembered type is the one the combo box kept, which is what startAwayFromFloor
    // compares against later.
    m_highpassType = currentType(ui->highpassType);
    m_lowpassType = currentType(ui->lowpassType);
}

void CrossoverControl::setChannelTitle(const QString &label)
{
    m_label = label;
    fitTitle();
}

QRect CrossoverControl::titleRect() const
{
    // The option is built the way a group box paints itself, so the rectangle follows the title
    // set just before.
    QStyleOptionGroupBox option;
    option.initFrom(this);
    option.text = title();
    option.lineWidth = 1;
    option.textAlignment = alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
}

// The title box sits left of the type box, in the room the label column keeps
// free; a longer label is elided until its box ends before the type box.
void CrossoverControl::fitTitle()
{
    // setTitle can change the layout and resize the row, and resizeEvent calls back in here. The
    // rollback clears the flag on every return.
    if (m_fittingTitle)
        return;
    const QScopedValueRollback<bool> fitting(m_fittingTitle, true);
    const QFontMetrics metrics(font());
    // The label comes from the device: an ampersand in it is no shortcut.
    QString shown = m_label;
    setTitle(QStringLiteral("  %1  ").arg(escapeMnemonics(shown)));
    // The x position at which the title box has to end: one grid spacing left of the high-pass
    // type box.
    const int limit = ui->highpassType->geometry().left() - ui->crossovergrid->spacing();
    // Before the row is polished, or before the layout has placed the type box at a positive x,
    // the geometry means nothing, so the title stays whole.
    if (testAttribute(Qt::WA_WState_Polished) && ui->highpassType->geometry().left() > 0) {
        // Each pass allows one average character less and elides again, until the title ends left
        // of the limit or no room is left. With a 200-pixel label and 8-pixel characters, it tries
        // 200, 192, 184 and so on.
        for (int room = metrics.horizontalAdvance(m_label);
             room > 0 && titleRect().right() >= limit; room -= metrics.averageCharWidth()) {
            shown = metrics.elidedText(m_label, Qt::ElideRight, room);
            setTitle(QStringLiteral("  %1  ").arg(escapeMnemonics(shown)));
        }
    }
    // A tool tip appears only when something was cut from the label.
    setToolTip(shown == m_label ? QString() : plainToolTip(m_label));
    // The headings above the first row say nothing to a screen reader: each
    // field names its channel and what it sets.
    const QString channel = m_label.trimmed().isEmpty() ? title().trimmed() : m_label.trimmed();
    ui->highpassType->setAccessibleName(channel + QStringLiteral(" high-pass type"));
    ui->highpassFrequency->setAccessibleName(channel + QStringLiteral(" high-pass frequency"));
    ui->lowpassType->setAccessibleName(channel + QStringLiteral(" low-pass type"));
    ui->lowpassFrequency->setAccessibleName(channel + QStringLiteral(" low-pass frequency"));
    ui->graphVisible->setAccessibleName(channel + QStringLiteral(" shown in the graph"));
}

void CrossoverControl::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    // A row with no label keeps its "Output n" title whole, so resizing that row fits nothing.
    if (!m_label.isEmpty())
        fitTitle();
}

void CrossoverControl::showHeadings()
{
    // The fields move one row down; the headings take their columns, so
    // they line up with every row below (all rows share the same widths).
    QGridLayout *grid = ui->crossovergrid;
    // The label column, the graph box and the note move down with the fields even though they get
    // no heading.
    const QList<QWidget *> fields {ui->label_ch,    ui->highpassType,     ui->highpassFrequency,
                                   ui->lowpassType, ui->lowpassFrequency, ui->graphVisible,
                                   m_deviceNote};
    QList<int> columns;
    for (QWidget *field : fields) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        // Each field's column is read before the field is removed; columns stays in the same order
        // as fields.
        grid->getItemPosition(grid->indexOf(field), &row, &column, &rowSpan, &columnSpan);
        columns << column;
        grid->removeWidget(field);
    }
    for (int i = 0; i < fields.size(); ++i)
        grid->addWidget(fields.at(i), 1, columns.at(i));
    const struct
    {
        QWidget *field;
        const char *text;
        const char *toolTip;
    } headings[] = {
        {ui->highpassType, "HP type", "Highpass Type"},
        {ui->highpassFrequency, "Hz", "Highpass Frequency"},
        {ui->lowpassType, "LP type", "Lowpass Type"},
        {ui->lowpassFrequency, "Hz", "Lowpass Frequency"},
    };
    for (const auto &heading : headings) {
        auto *label = new QLabel(QString::fromLatin1(heading.text), this);
        label->setObjectName(QStringLiteral("heading"));
        label->setToolTip(QString::fromLatin1(heading.toolTip));
        // A heading's column is found through its field's place in fields, so "HP type" lands over
        // the high-pass type box.
        grid->addWidget(label, 0, columns.at(fields.indexOf(heading.field)));
    }
}

void CrossoverControl::startAwayFromFloor(bool highpass)
{
    QComboBox *combo = highpass ? ui->highpassType : ui->lowpassType;
    CustomDoubleSpinBox *frequency = highpass ? ui->highpassFrequency : ui->lowpassFrequency;
    // shown refers to the member itself, so the assignment at the end records the type for the
    // next change.
    quint32 &shown = highpass ? m_highpassType : m_lowpassType;
    const quint32 type = currentType(combo);
    // Only a change from None to a filter lifts the frequency, and only when it sits at or under
    // the field's minimum. For example, choosing "LR 24" for the low-pass at the floor moves it to
    // 2000 Hz. Switching between two filter types leaves the frequency alone.
    if (shown == 0 && type != 0 && frequency->value() <= frequency->minimum())
        frequency->setValueSilently(highpass ? highpassStartHz : lowpassStartHz);
    shown = type;
}

double CrossoverControl::minimumFrequency() const
{
    // This is read from the high-pass field only, so both frequency fields are taken to share one
    // range.
    return ui->highpassFrequency->minimum();
}

double CrossoverControl::maximumFrequency() const
{
    return ui->highpassFrequency->maximum();
}

void CrossoverControl::focusFrequency(bool highpass)
{
    CustomDoubleSpinBox *field = highpass ? ui->highpassFrequency : ui->lowpassFrequency;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

XoverFilterSettings CrossoverControl::highpassSettings() const
{
    XoverFilterSettings settings;
    // The type comes from the combo box, 0 when it holds no number, and the flag marks which of
    // the two filters these settings describe.
    settings.type = currentType(ui->highpassType);
    settings.highpass = true;
    settings.frequency = ui->highpassFrequency->value();
    return settings;
}

XoverFilterSettings CrossoverControl::lowpassSettings() const
{
    XoverFilterSettings settings;
    settings.type = currentType(ui->lowpassType);
    settings.highpass = false;
    settings.frequency = ui->lowpassFrequency->value();
    return settings;
}

bool CrossoverControl::graphVisible() const
{
    return ui->graphVisible->isChecked();
}

void CrossoverControl::setGraphVisible(bool visible)
{
    const QSignalBlocker blocker(ui->graphVisible);
    ui->graphVisible->setChecked(visible);
}

void CrossoverControl::on_highpassType_currentIndexChanged(int)
{
    // This runs before the signal, so whoever receives changed() already reads the lifted
    // frequency.
    startAwayFromFloor(true);
    ui->highpassType->setToolTip(typeToolTip(true, int(currentType(ui->highpassType))));
    emit changed(m_index, HighpassChanged);
}

void CrossoverControl::on_lowpassType_currentIndexChanged(int)
{
    startAwayFromFloor(false);
    ui->lowpassType->setToolTip(typeToolTip(false, int(currentType(ui->lowpassType))));
    emit changed(m_index, LowpassChanged);
}

// setGraphVisible blocks this box, so only a click from the user emits here.
void CrossoverControl::on_graphVisible_stateChanged(int)
{
    emit changed(m_index, GraphVisibleChanged);
}

// A frequency emits only once its editing is finished, not on every step of the field.
void CrossoverControl::on_highpassFrequency_editingFinishedWithValue(double)
{
    emit changed(m_index, HighpassChanged);
}

void CrossoverControl::on_lowpassFrequency_editingFinishedWithValue(double)
{
    emit changed(m_index, LowpassChanged);
}
