#pragma once

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>

class QFrame;
class QPushButton;
class QVBoxLayout;

// A combo box that can show an index from the device without reporting it,
// and that can replace its list pop-up by a frame of styled, checkable buttons
// (the preset choice).
//
// Closed, it changes only by being opened and chosen from: arrow keys, typed
// letters and the wheel leave its item alone (the wheel scrolls the page
// under it). Opened, the arrow keys move between the entries and Return or
// Space chooses one.
class CustomComboBox : public QComboBox
{
public:
    explicit CustomComboBox(QWidget *parent = nullptr);
    ~CustomComboBox() override;

    void setCustomPopup(bool customPopup);
    bool customPopup() const { return m_customPopup; }
    // Style sheet class of the pop-up: prefix + "frame" and prefix + "button".
    void setPopupClassPrefix(const QString &prefix);
    QString popupClassPrefix() const { return m_popupClassPrefix; }

    void setCurrentIndexSilently(int index);

    void showPopup() override;
    void hidePopup() override;

    // The custom pop-up, built at its first opening (null before).
    QFrame *popupFrame() const { return m_popupFrame; }
    QList<QPushButton *> popupButtons() const;

    void onPopupButtonClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A key of the pop-up's entries; whether it was used.
    bool popupKey(QPushButton *entry, int key);
    void buildPopup();
    QPoint popupPosition(const QSize &popupSize) const;

    bool m_customPopup = false;
    QString m_popupClassPrefix;
    // The frame is a child of the top-level window so it can float above it;
    // it owns the layout and the buttons.
    QPointer<QFrame> m_popupFrame;
    QPointer<QVBoxLayout> m_popupLayout;
    QList<QPointer<QPushButton>> m_popupButtons;
};
