#pragma once

#include <QDialog>

class TreeWidget;
class QVBoxLayout;

// Hosts the tree widget that holds every node editor and the update queue.
// The main window keeps it hidden; the tree works the same either way.
class ParamTreeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ParamTreeDialog(QWidget *parent = nullptr);

    TreeWidget *treeWidget() const { return m_paramTree; }

private:
    QVBoxLayout *m_verticalLayout = nullptr;
    TreeWidget *m_paramTree = nullptr;
};
