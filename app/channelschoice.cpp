#include "app/channelschoice.h"
#include "ui_channelschoice.h"

#include "app/stylesheet.h"

ChannelsChoice::ChannelsChoice(QWidget *parent, int *channelCount)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::channelschoice>())
    , m_channelCount(channelCount)
    , m_settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"))
{
    // setupUi also connects the on_<button>_clicked slots by name.
    ui->setupUi(this);
    // Only reads the theme: the main window writes it back.
    if (m_settings.value(QStringLiteral("theme")).toString() == QLatin1String("dark"))
        applyBlueStyle(this);
    else
        applyLightStyle(this);
}

ChannelsChoice::~ChannelsChoice() = default;

const QString ChannelsChoice::rememberedKey = QStringLiteral("variantOutputs");

int ChannelsChoice::rememberedChannelCount(const QSettings &settings)
{
    // Anything but a variant's count, say from an older or edited file, asks again.
    const int count = settings.value(rememberedKey).toInt();
    return count == 12 || count == 16 ? count : 0;
}

void ChannelsChoice::forgetChoice(QSettings &settings)
{
    settings.remove(rememberedKey);
}

void ChannelsChoice::on__12channelsButton_clicked()
{
    choose(12);
}

void ChannelsChoice::on__16channelsButton_clicked()
{
    choose(16);
}

void ChannelsChoice::on__8channelsButton_clicked()
{
    choose(8);
}

void ChannelsChoice::choose(int count)
{
    if (m_channelCount)
        *m_channelCount = count;
    m_chosen = true;
    if (ui->rememberChoice->isChecked() && (count == 12 || count == 16))
        m_settings.setValue(rememberedKey, count);
    close();
}
