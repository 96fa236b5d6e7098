#pragma once

#include <QWidget>

class AbComparison;
class EditMenu;
class QPushButton;

// The top bar's part for going back and comparing: the Edit menu's button,
// the A/B button (which starts a comparison, then switches between the
// slots and says which one is on the device) and how many parameters differ,
// which opens their list.
class CompareBar : public QWidget
{
    Q_OBJECT

public:
    CompareBar(EditMenu *menu, AbComparison *comparison, QWidget *parent = nullptr);

    QPushButton *editButton() const { return m_edit; }
    QPushButton *abButton() const { return m_ab; }
    QPushButton *differencesButton() const { return m_differences; }

signals:
    void differencesRequested();

private:
    void refresh();

    AbComparison *m_comparison;
    QPushButton *m_edit;
    QPushButton *m_ab;
    QPushButton *m_differences;
};
