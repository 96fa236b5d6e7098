#include "editors/crossovercontrol.h"
#include "ui_crossovercontrol.h"

#include <QVariant>

namespace {

const char *const typeItems[] = {"None",  "BW 6",  "BW 12", "BW 18", "BW 24", "LR 12",
                                 "LR 24", "CH 12", "CH 24", "BS 12", "BS 24"};

const char *const typeDescriptions[] = {
    "",
    ", Butterworth, 6 db/oct",
    ", Butterworth, 12 db/oct",
    ", Butterworth, 18 db/oct",
    ", Butterworth, 24 db/oct",
    ", Linkwitz-Riley, 12 db/oct",
    ", Linkwitz-Riley, 24 db/oct",
    ", Chebyshev, 12 db/oct",
    ", Chebyshev, 24 db/oct",
    ", Bessel, 12 db/oct",
    ", Bessel, 24 db/oct",
};

constexpr int typeCount = int(sizeof typeItems / sizeof typeItems[0]);

void fillTypes(QComboBox *combo)
{
    for (int type = 0; type < typeCount; ++type)
        combo->addItem(QString::fromLatin1(typeItems[type]), type);
}

void selectType(QComboBox *combo, quint32 type)
{
    const int item = combo->findData(int(type));
    if (item >= 0)
        combo->setCurrentIndex(item);
}

// The current item's data; 0 when it carries no number.
quint32 currentType(const QComboBox *combo)
{
    bool ok = false;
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
    for (QComboBox *combo : {ui->highpassType, ui->lowpassType}) {
        const QSignalBlocker blocker(combo);
        fillTypes(combo);
    }
}

CrossoverControl::~CrossoverControl() = default;

QString CrossoverControl::typeToolTip(bool highpass, int type)
{
    if (type <= 0 || type >= typeCount)
        return QStringLiteral("No filter");
    return QString::fromLatin1(highpass ? "Highpass" : "Lowpass") + QStringLiteral(" Filter")
        + QString::fromLatin1(typeDescriptions[type]);
}

void CrossoverControl::setSettings(const XoverFilterSettings &highpass,
                                   const XoverFilterSettings &lowpass)
{
    const QSignalBlocker b1(ui->highpassType);
    const QSignalBlocker b2(ui->highpassFrequency);
    const QSignalBlocker b3(ui->lowpassType);
    const QSignalBlocker b4(ui->lowpassFrequency);
    selectType(ui->highpassType, highpass.type);
    selectType(ui->lowpassType, lowpass.type);
    ui->highpassFrequency->setValueSilently(highpass.frequency);
    ui->lowpassFrequency->setValueSilently(lowpass.frequency);
}

XoverFilterSettings CrossoverControl::highpassSettings() const
{
    XoverFilterSettings settings;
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
    ui->highpassType->setToolTip(typeToolTip(true, int(currentType(ui->highpassType))));
    emit changed(m_index, HighpassChanged);
}

void CrossoverControl::on_lowpassType_currentIndexChanged(int)
{
    ui->lowpassType->setToolTip(typeToolTip(false, int(currentType(ui->lowpassType))));
    emit changed(m_index, LowpassChanged);
}

void CrossoverControl::on_graphVisible_stateChanged(int)
{
    emit changed(m_index, GraphVisibleChanged);
}

void CrossoverControl::on_highpassFrequency_editingFinished()
{
    emit changed(m_index, HighpassChanged);
}

void CrossoverControl::on_lowpassFrequency_editingFinished()
{
    emit changed(m_index, LowpassChanged);
}
