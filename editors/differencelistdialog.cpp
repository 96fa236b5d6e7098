#include "editors/differencelistdialog.h"

#include "editors/abcomparison.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

DifferenceListDialog::DifferenceListDialog(QWidget *parent)
    : QDialog(parent)
    , m_summary(new QLabel(this))
    , m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("differenceList"));
    auto *layout = new QVBoxLayout(this);
    m_summary->setObjectName(QStringLiteral("differenceSummary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_list->setObjectName(QStringLiteral("differences"));
    m_list->setRootIsDecorated(false);
    // No alternating rows: the dark theme's sheet gives them no colour of
    // its own, and white rows would hide its light text.
    m_list->setColumnCount(3);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->setAccessibleName(QStringLiteral("Differences"));
    layout->addWidget(m_list);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_makeA = buttons->addButton(QStringLiteral("Make &A final"), QDialogButtonBox::ActionRole);
    m_makeA->setObjectName(QStringLiteral("makeAFinal"));
    m_makeB = buttons->addButton(QStringLiteral("Make &B final"), QDialogButtonBox::ActionRole);
    m_makeB->setObjectName(QStringLiteral("makeBFinal"));
    // Making a slot final writes to the device: never the default button.
    m_makeA->setAutoDefault(false);
    m_makeB->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_makeA, &QPushButton::clicked, this, [this] {
        if (m_comparison)
            m_comparison->makeFinal(AbComparison::A);
    });
    connect(m_makeB, &QPushButton::clicked, this, [this] {
        if (m_comparison)
            m_comparison->makeFinal(AbComparison::B);
    });
    layout->addWidget(buttons);
    resize(640, 420);
}

void DifferenceListDialog::showComparison(AbComparison *comparison)
{
    if (m_comparison != comparison) {
        if (m_comparison)
            disconnect(m_comparison, nullptr, this, nullptr);
        m_comparison = comparison;
        connect(comparison, &AbComparison::changed, this, &DifferenceListDialog::refreshComparison);
    }
    setWindowTitle(QStringLiteral("A/B differences"));
    m_makeA->show();
    m_makeB->show();
    refreshComparison();
    show();
    raise();
}

void DifferenceListDialog::refreshComparison()
{
    if (!m_comparison)
        return;
    const bool comparing = m_comparison->isComparing();
    m_makeA->setEnabled(comparing);
    m_makeB->setEnabled(comparing);
    fill(m_comparison->differences(), QStringLiteral("A"), QStringLiteral("B"));
    m_summary->setText(comparing ? m_comparison->statusText() + QLatin1Char('.')
                                 : QStringLiteral("No comparison: \u201cCopy A to B\u201d starts "
                                                  "one."));
}

void DifferenceListDialog::showFileComparison(const QList<SettingDifference> &differences,
                                              const QString &fileName)
{
    if (m_comparison) {
        disconnect(m_comparison, nullptr, this, nullptr);
        m_comparison = nullptr;
    }
    setWindowTitle(QStringLiteral("Compared with %1").arg(fileName));
    m_makeA->hide();
    m_makeB->hide();
    fill(differences, QStringLiteral("Device"), QStringLiteral("File"));
    m_summary->setText(
        differences.isEmpty()
            ? QStringLiteral("%1 holds the setting the device has.").arg(fileName)
            : QStringLiteral("Loading %1 would change %2 %3. Nothing has been written.")
                  .arg(fileName)
                  .arg(differences.size())
                  .arg(differences.size() == 1 ? QStringLiteral("parameter")
                                               : QStringLiteral("parameters")));
    show();
    raise();
}

void DifferenceListDialog::fill(const QList<SettingDifference> &differences, const QString &first,
                                const QString &second)
{
    m_list->clear();
    m_list->setHeaderLabels({QStringLiteral("Parameter"), first, second});
    for (const SettingDifference &difference : differences) {
        auto *row = new QTreeWidgetItem(m_list);
        row->setText(0, difference.path);
        row->setText(1, difference.aText);
        row->setText(2, difference.bText);
    }
    // Room for the values and a gap between the two columns.
    for (int column : {1, 2}) {
        m_list->resizeColumnToContents(column);
        m_list->setColumnWidth(
            column, m_list->columnWidth(column) + 3 * m_list->fontMetrics().averageCharWidth());
    }
}
