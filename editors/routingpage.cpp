#include "editors/routingpage.h"

#include "editors/pagesupport.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/screennames.h"
#include "params/sourcesnode.h"
#include "widgets/customcheckbox.h"
#include "widgets/parameterbinding.h"
#include "widgets/stickyheadings.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

RoutingPage::RoutingPage(ParamTree *tree, int channelCount, QWidget *parent)
    : QWidget(parent)
    , m_tree(tree)
    , m_channelCount(channelCount)
{
    setObjectName(QStringLiteral("routingTab"));
    // 16 outputs by 14 inputs would make the window taller than a laptop
    // screen: the grid scrolls instead.
    m_scrollArea = PageSupport::addScrollArea(this, QStringLiteral("routing"));
    m_contents = m_scrollArea->widget();
    auto *contentsLayout = new QVBoxLayout(m_contents);
    contentsLayout->setObjectName(QStringLiteral("routingContentsLayout"));
    contentsLayout->setContentsMargins(0, 0, -1, -1);
    m_table = new QGridLayout();
    m_table->setObjectName(QStringLiteral("routingTable"));
    m_table->setHorizontalSpacing(0);
    m_table->setVerticalSpacing(2);
    contentsLayout->addLayout(m_table);
    contentsLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void RoutingPage::fill()
{
    if (!m_rowLabels.isEmpty())
        return;
    const QStringList headings = ScreenNames::inputNames(*m_tree);

    // The headings fill their cells with the surface colour: the cells scroll
    // beneath them while they stay in view.
    const auto heading = [this](const QString &text, Qt::Alignment alignment) {
        auto *label = new QLabel(text, m_contents);
        label->setProperty("className", QStringLiteral("routing-heading"));
        label->setAlignment(alignment | Qt::AlignVCenter);
        return label;
    };
    m_table->addWidget(heading(QString(), Qt::AlignLeft), 0, 0);
    for (int c = 0; c < headings.size(); ++c)
        m_table->addWidget(heading(headings.at(c), Qt::AlignHCenter), 0, c + 1);
    for (int r = 0; r < m_channelCount; ++r) {
        QLabel *rowLabel = heading(ScreenNames::outputLabel(*m_tree, r), Qt::AlignLeft);
        // It shows the channel label from the device: never markup.
        rowLabel->setTextFormat(Qt::PlainText);
        m_table->addWidget(rowLabel, r + 1, 0);
        m_rowLabels.append(rowLabel);
        SourcesNode *sources = m_tree->output(r)->sources;
        for (int c = 0; c < headings.size(); ++c) {
            auto *box = new CustomCheckBox(m_contents);
            box->setProperty("className", QStringLiteral("routing-checkbox"));
            m_table->addWidget(box, r + 1, c + 1, Qt::AlignCenter);
            ParameterBinding::bindRoutingSwitch(sources, c, box);
        }
        nameSwitches(r);
    }
    new StickyHeadings(m_scrollArea, m_table);
    // Each switch names its output and input; the grid says what it is.
    m_contents->setAccessibleName(QStringLiteral("Routing: outputs by inputs"));
}

void RoutingPage::showChannelLabel(int index, const QString &text)
{
    if (index < 0 || index >= m_rowLabels.size())
        return;
    m_rowLabels.at(index)->setText(text);
    nameSwitches(index);
}

void RoutingPage::nameSwitches(int index)
{
    const QString output = ScreenNames::spokenOutputName(*m_tree, index);
    const QStringList inputs = ScreenNames::inputNames(*m_tree);
    for (int c = 0; c < inputs.size(); ++c) {
        QLayoutItem *item = m_table->itemAtPosition(index + 1, c + 1);
        if (QWidget *box = item ? item->widget() : nullptr)
            box->setAccessibleName(QStringLiteral("%1 from %2").arg(output, inputs.at(c)));
    }
}
