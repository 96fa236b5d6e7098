/*
 * Builds a scrolling row of channel strips for the inputs of one kind, but only when fill() is
 * first called; the constructor just makes the empty row and names the page and its widgets after
 * the kind. fill() walks all inputs of the tree, skips other kinds and announces each new strip
 * through stripMade.
 */
#include "editors/inputspage.h"

#include "editors/channelcontrol.h"
#include "editors/pagesupport.h"
#include "params/inputnode.h"
#include "params/paramtree.h"
#include "params/screennames.h"

#include <QBoxLayout>

InputsPage::InputsPage(ParamTree *tree, int kind, QWidget *parent)
    : QWidget(parent)
    , m_tree(tree)
    , m_kind(kind)
{
    const bool digital = kind == InputNode::Digital;
    setObjectName(digital ? QStringLiteral("inputTab") : QStringLiteral("analogInputTab"));
    m_row = PageSupport::addStripRow(
        this, digital ? QStringLiteral("input") : QStringLiteral("analogInput"),
        digital ? QStringLiteral("inputChannels") : QStringLiteral("analogInputChannels"));
}

void InputsPage::fill()
{
    if (m_filled)
        return;
    m_filled = true;
    // The names are looked up by each input's place among all inputs, not among this page's, so
    // this list must follow the tree's input order.
    const QStringList names = ScreenNames::inputNames(*m_tree);
    const QList<InputNode *> inputs = m_tree->inputs();
    for (int i = 0; i < inputs.size(); ++i) {
        if (inputs.at(i)->kind != m_kind)
            continue;
        auto *strip = new ChannelControl(QStringLiteral("  %1  ").arg(names.at(i)), true,
                                         m_row->parentWidget());
        strip->setInputNode(inputs.at(i));
        m_row->addWidget(strip);
        emit stripMade(strip);
    }
}
