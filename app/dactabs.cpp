#include "app/dactabs.h"

#include "app/devicepresentation.h"
#include "params/versionnode.h"

#include <QTabWidget>

DacTabs::DacTabs(QTabWidget *tabs, VersionNode *model, QObject *parent)
    : QObject(parent)
    , m_tabs(tabs)
    , m_reported(model->text())
{
    tabs->setTabVisible(DacTabChoice::SabreTab, false);
    tabs->setTabVisible(DacTabChoice::Ak449xTab, false);
    // Every read counts, the same model's too: it may follow a connection
    // change that forgot it.
    model->addListener(this, [this, model](ChangeOrigin) { m_reported = model->text(); });
}

void DacTabs::onConnectionChanged()
{
    m_reported.clear();
}

void DacTabs::onTick()
{
    const DacTabChoice choice = chooseDacTab(m_shown, m_reported);
    if (!choice.changed)
        return;
    m_tabs->setTabVisible(DacTabChoice::SabreTab, false);
    m_tabs->setTabVisible(DacTabChoice::Ak449xTab, false);
    if (choice.visibleTab >= 0)
        m_tabs->setTabVisible(choice.visibleTab, true);
    m_shown = m_reported;
}
