#pragma once

#include <QMainWindow>
#include <QSettings>

#include <memory>

namespace Ui {
class channelschoice;
}

// The first window of every start: asks which hardware variant is attached and
// writes the number of output channels it has. Closing it without a choice
// leaves the count as it was (8 at start-up).
class ChannelsChoice : public QMainWindow
{
    Q_OBJECT

public:
    ChannelsChoice(QWidget *parent, int *channelCount);
    ~ChannelsChoice() override;

public slots:
    // Connected by name to the buttons' clicked() signals.
    void on__12channelsButton_clicked();
    void on__16channelsButton_clicked();

public:
    // The 8-channel variant has no button in the form. Not a slot, so that
    // the connection by name does not warn at every start about the missing
    // button; becomes a slot again when such a button is added.
    void on__8channelsButton_clicked();

private:
    void choose(int count);

    std::unique_ptr<Ui::channelschoice> ui;
    int *m_channelCount;
    QSettings m_settings;
};
