#include "aboutdialog.h"
#include "ui_aboutdialog.h"

#include <QLabel>

namespace {

// The last holder deletes the label; the dialog gives it up from its Qt
// children first (see the destructor).
std::shared_ptr<QLabel> share(QLabel *label)
{
    return std::shared_ptr<QLabel>(label, [](QLabel *l) { delete l; });
}

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AboutDialog>())
{
    ui->setupUi(this);
    ui->toolVersion->setText(QString::fromLatin1(toolVersion));
    m_firmwareVersion = share(ui->firmwareVersion);
    m_pluginVersion = share(ui->pluginVersion);
}

AboutDialog::~AboutDialog()
{
    // Take the labels out of the Qt parent chain, so the dialog's children
    // are not deleted a second time; a label still held elsewhere lives on,
    // hidden and parentless, until its last holder is gone.
    for (const std::shared_ptr<QLabel> &label : {m_firmwareVersion, m_pluginVersion}) {
        label->hide();
        label->setParent(nullptr);
    }
}

std::pair<std::shared_ptr<QLabel>, std::shared_ptr<QLabel>> AboutDialog::versionLabels() const
{
    return {m_firmwareVersion, m_pluginVersion};
}
