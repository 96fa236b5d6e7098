#pragma once

#include <QMainWindow>
#include <QSettings>

#include <memory>

namespace Ui {
class channelschoice;
}

// The first window of a start: asks which hardware variant is attached and
// writes the number of output channels it has. Closing it without a choice
// leaves the count as it was and ends the program. A choice can be
// remembered: later starts then skip the window until it is forgotten.
class ChannelsChoice : public QMainWindow
{
    Q_OBJECT

public:
    ChannelsChoice(QWidget *parent, int *channelCount);
    ~ChannelsChoice() override;

    // Whether a variant was chosen (the window was not just closed).
    bool hasChosen() const { return m_chosen; }

    // The remembered number of output channels (12 or 16), or 0.
    static int rememberedChannelCount(const QSettings &settings);
    static void forgetChoice(QSettings &settings);
    static const QString rememberedKey;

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
    bool m_chosen = false;
};
