#pragma once

#include "params/settingscomparison.h"

#include <QDialog>

class AbComparison;
class QLabel;
class QPushButton;
class QTreeWidget;

// The parameters in which two settings differ: path, one value, the other.
// For an A/B comparison it follows the comparison as it changes and can make
// A or B final; for a preset file it only shows how the file differs from
// the device, and writes nothing.
class DifferenceListDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DifferenceListDialog(QWidget *parent = nullptr);

    // Shows the comparison's differences and follows them.
    void showComparison(AbComparison *comparison);
    // Shows how the file would change the device.
    void showFileComparison(const QList<SettingDifference> &differences, const QString &fileName);

    QTreeWidget *list() const { return m_list; }
    QLabel *summary() const { return m_summary; }
    QPushButton *makeAFinalButton() const { return m_makeA; }
    QPushButton *makeBFinalButton() const { return m_makeB; }

private:
    void fill(const QList<SettingDifference> &differences, const QString &first,
              const QString &second);
    void refreshComparison();

    AbComparison *m_comparison = nullptr;
    QLabel *m_summary;
    QTreeWidget *m_list;
    QPushButton *m_makeA;
    QPushButton *m_makeB;
};
