/*
 * A page whose form is built by fill, not by the constructor. The constructor only adds the form
 * column. fill makes the generated form, puts it at the top of that column's layout, gives the
 * four channel-pair lists custom pop-ups and binds them to the tree.
 */
#include "editors/ak449xpage.h"
#include "ui_ak449xpage.h"

#include "editors/dacbinding.h"
#include "editors/pagesupport.h"
#include "widgets/customcombobox.h"
#include "widgets/parameterbinding.h"

#include <QBoxLayout>

Ak449xPage::Ak449xPage(ParamTree *tree, QWidget *parent)
    : QWidget(parent)
    , m_tree(tree)
{
    PageSupport::addFormColumn(this, QStringLiteral("ak449x"));
}

Ak449xPage::~Ak449xPage() = default;

void Ak449xPage::fill()
{
    if (m_form)
        return;
    m_form = std::make_unique<Ui::Ak449xPage>();
    auto *contents = new QWidget(this);
    m_form->setupUi(contents);
    // The layout set up by addFormColumn has to be a box layout; index 0 puts the form above
    // whatever it already holds.
    qobject_cast<QBoxLayout *>(layout())->insertWidget(0, contents);
    Ui::Ak449xPage *form = m_form.get();
    for (CustomComboBox *list : {form->ak449xCh12FilterValue, form->ak449xCh34FilterValue,
                                 form->ak449xCh56FilterValue, form->ak449xCh78FilterValue})
        PageSupport::useCustomPopup(list);
    DacBinding::bindAk449xFilters(*m_tree, form->ak449xCh12FilterValue, form->ak449xCh34FilterValue,
                                  form->ak449xCh56FilterValue, form->ak449xCh78FilterValue);
}
