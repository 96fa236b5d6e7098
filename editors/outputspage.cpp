/*
 * Builds a scrolling row of strips for a run of outputs, each strip followed by a stretch. fill()
 * makes them once and reports each through stripMade. muteKey gives an output its digit key, with
 * Shift from the ninth output on.
 */
#include "editors/outputspage.h"

#include "editors/channelcontrol.h"
#include "editors/pagesupport.h"
#include "params/labelnode.h"
#include "params/outputnode.h"
#include "params/paramtree.h"
#include "params/screennames.h"
#include "widgets/custompushbutton.h"

#include <QBoxLayout>

OutputsPage::OutputsPage(ParamTree *tree, int first, int count, QWidget *parent)
    : QWidget(parent)
    , m_tree(tree)
    , m_first(first)
    , m_count(count)
{
    const bool second = first > 0;
    setObjectName(second ? QStringLiteral("outputTab2") : QStringLiteral("outputTab"));
    m_row = PageSupport::addStripRow(
        this, second ? QStringLiteral("output2") : QStringLiteral("output"),
        second ? QStringLiteral("outputChannels2") : QStringLiteral("outputChannels"));
    m_contents = m_row->parentWidget();
    // Stretches before and after every strip spread the strips evenly.
    m_row->addStretch();
}

QKeySequence OutputsPage::muteKey(int output)
{
    // Output indices start at 0: output 0 gives Key_1, output 7 gives Key_8, output 9 gives 9 % 8
    // = 1, so Shift with Key_2.
    const int digit = Qt::Key_1 + output % 8;
    return QKeySequence(output < 8 ? digit : int(Qt::SHIFT) + digit);
}

void OutputsPage::fill()
{
    // The strips made so far double as the once-only flag.
    if (!m_strips.isEmpty())
        return;
    for (int i = m_first; i < m_first + m_count; ++i)
        addStrip(i);
}

void OutputsPage::addStrip(int index)
{
    auto *strip =
        new ChannelControl(QStringLiteral("  Output %0  ").arg(index + 1), false, m_contents);
    strip->setOutputNode(m_tree->output(index));
    // Only the first 16 outputs have a key of their own: muteKey's eight digits, plain and with
    // Shift, repeat after that.
    if (index < 16)
        strip->muteButton()->setToolTip(
            QStringLiteral("Mute (key %1)").arg(muteKey(index).toString(QKeySequence::NativeText)));
    // An output with an empty label keeps the strip's default title.
    if (!m_tree->output(index)->label->text().isEmpty())
        strip->setLabelTitle(ScreenNames::outputLabel(*m_tree, index));
    m_row->addWidget(strip);
    m_row->addStretch();
    m_strips.append(strip);
    emit stripMade(strip);
}
