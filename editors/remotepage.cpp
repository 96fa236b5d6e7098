#include "editors/remotepage.h"
#include "ui_remotepage.h"

#include "editors/pagesupport.h"
#include "params/screennames.h"
#include "widgets/customcheckbox.h"
#include "widgets/customcombobox.h"
#include "widgets/parameterbinding.h"

#include <QBoxLayout>
#include <QLabel>

RemotePage::RemotePage(ParamTree *tree, int channelCount, QWidget *parent)
    : QWidget(parent)
    , m_tree(tree)
    , m_channelCount(channelCount)
{
    PageSupport::addFormColumn(this, QStringLiteral("remote"));
}

RemotePage::~RemotePage() = default;

void RemotePage::fill()
{
    if (m_form)
        return;
    m_form = std::make_unique<Ui::RemotePage>();
    auto *contents = new QWidget(this);
    m_form->setupUi(contents);
    qobject_cast<QBoxLayout *>(layout())->insertWidget(0, contents);
    Ui::RemotePage *form = m_form.get();
    PageSupport::makeTransparent(form->remoteScrollArea);
    for (CustomComboBox *list : {form->volumeSourceValue, form->presetSourceValue,
                                 form->remoteDisplayValue, form->subwooferModeValue})
        PageSupport::useCustomPopup(list);
    ParameterBinding::bindSettings(*m_tree, form->volumeSourceValue, form->presetSourceValue,
                                   form->remoteDisplayValue, form->subwooferModeValue,
                                   form->subwooferVolumeValue);
    for (int i = 0; i < m_channelCount; ++i) {
        auto *rowLabel = new QLabel(ScreenNames::outputLabel(*m_tree, i), form->remoteContents);
        rowLabel->setTextFormat(Qt::PlainText); // the channel label from the device
        form->subwooferChannels->addWidget(rowLabel, i, 0);
        m_subwooferLabels.append(rowLabel);
        auto *box = new CustomCheckBox(form->remoteContents);
        form->subwooferChannels->addWidget(box, i, 1);
        ParameterBinding::bindSubwooferChannel(*m_tree, i, box);
        nameSwitch(i);
    }
}

void RemotePage::showChannelLabel(int index, const QString &text)
{
    if (index < 0 || index >= m_subwooferLabels.size())
        return;
    m_subwooferLabels.at(index)->setText(text);
    nameSwitch(index);
}

void RemotePage::nameSwitch(int index)
{
    QLayoutItem *item = m_form->subwooferChannels->itemAtPosition(index, 1);
    if (QWidget *box = item ? item->widget() : nullptr)
        box->setAccessibleName(
            QStringLiteral("%1 to subwoofer").arg(ScreenNames::spokenOutputName(*m_tree, index)));
}
