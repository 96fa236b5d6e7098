#include "editors/paramtreedialog.h"

#include "params/paramitemmodel.h"
#include "params/paramtree.h"

#include <QHeaderView>
#include <QSizePolicy>
#include <QTreeView>
#include <QVBoxLayout>

ParamTreeDialog::ParamTreeDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ParamTreeDialog"));
    resize(400, 300);
    setWindowTitle(QStringLiteral("Parameter Tree"));

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    m_paramTree = new QTreeView(this);
    m_paramTree->setObjectName(QStringLiteral("paramTree"));
    QSizePolicy policy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    m_paramTree->setSizePolicy(policy);
    m_paramTree->setMinimumSize(340, 0);
    m_paramTree->setAlternatingRowColors(true);
    m_paramTree->header()->setDefaultSectionSize(170);
    m_paramTree->header()->setHighlightSections(false);
    m_verticalLayout->addWidget(m_paramTree);
}

void ParamTreeDialog::setTree(ParamTree *tree)
{
    auto *model = new ParamItemModel(tree, this);
    m_paramTree->setModel(model);
    delete m_model;
    m_model = model;
}
