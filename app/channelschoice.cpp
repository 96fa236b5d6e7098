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
    close();
}
