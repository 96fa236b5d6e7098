#pragma once

#include <QDialog>

class ParamItemModel;
class ParamTree;
class QTreeView;
class QVBoxLayout;

// Shows the whole parameter tree, names and values, with an editor made for
// a value only while it is edited. The main window keeps it hidden.
class ParamTreeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ParamTreeDialog(QWidget *parent = nullptr);

    // Shows `tree` (none: an empty view).
    void setTree(ParamTree *tree);
    QTreeView *view() const { return m_paramTree; }
    ParamItemModel *model() const { return m_model; }

private:
    QVBoxLayout *m_verticalLayout = nullptr;
    QTreeView *m_paramTree = nullptr;
    ParamItemModel *m_model = nullptr;
};
