#pragma once

#include "dsp/xoverdesign.h"

#include <QGroupBox>

#include <memory>

class QLabel;

namespace Ui {
class CrossoverControl;
}

// One row of the crossover editor: the high-pass and low-pass type and
// frequency of one output channel, and whether its curve is shown.
class CrossoverControl : public QGroupBox
{
    Q_OBJECT

public:
    // What a changed() signal is about.
    enum ChangedSubcontrol {
        HighpassChanged = 1,
        LowpassChanged = 2,
        GraphVisibleChanged = 3,
    };
    Q_ENUM(ChangedSubcontrol)

    explicit CrossoverControl(QWidget *parent = nullptr);
    ~CrossoverControl() override;

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // Shows both settings without any signal. A type with no item leaves its
    // combo box where it was.
    void setSettings(const XoverFilterSettings &highpass, const XoverFilterSettings &lowpass);
    XoverFilterSettings highpassSettings() const;
    XoverFilterSettings lowpassSettings() const;
    // The range of the frequency fields.
    double minimumFrequency() const;
    double maximumFrequency() const;
    // Puts the keyboard into that filter's frequency field, its text selected.
    void focusFrequency(bool highpass);

    bool graphVisible() const;
    // Without any signal.
    void setGraphVisible(bool visible);

    // The note beside the row when the device's response strays from the
    // design (empty hides it).
    void setDeviceNote(const QString &note, const QString &toolTip);
    QString deviceNote() const;

    // The tool tip of a type combo box for `type`.
    static QString typeToolTip(bool highpass, int type);

    // Where a filter starts when its type is picked while the frequency is
    // still at the floor: a 10 Hz low-pass would silence the channel.
    static constexpr double highpassStartHz = 80.0;
    static constexpr double lowpassStartHz = 2000.0;

    // The row's title "  label  ": a label wider than the room left of the
    // type box is elided with "…" and given whole as the row's tool tip.
    void setChannelTitle(const QString &label);
    // Where the style draws the title, in the row's coordinates.
    QRect titleRect() const;

    // The width the title gets left of the type box, in average characters.
    static constexpr int LabelCharacters = 12;

    // Column headings above this row's fields (the editor's first row).
    void showHeadings();

signals:
    void changed(int index, CrossoverControl::ChangedSubcontrol subcontrol);

public slots:
    void on_highpassType_currentIndexChanged(int comboIndex);
    void on_lowpassType_currentIndexChanged(int comboIndex);
    void on_graphVisible_stateChanged(int state);
    void on_highpassFrequency_editingFinishedWithValue(double value);
    void on_lowpassFrequency_editingFinishedWithValue(double value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void startAwayFromFloor(bool highpass);
    void fitTitle();

    std::unique_ptr<Ui::CrossoverControl> ui;
    QLabel *m_deviceNote = nullptr;
    QString m_label;
    bool m_fittingTitle = false;
    int m_index = -1;
    // The types shown before the last change, to see a None becoming a filter.
    quint32 m_highpassType = 0;
    quint32 m_lowpassType = 0;
};
