#include "app/aboutdialog.h"
#include "ui_aboutdialog.h"

#include <QLabel>

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AboutDialog>())
{
    ui->setupUi(this);
    ui->toolVersion->setText(QString::fromLatin1(toolVersion));
}

AboutDialog::~AboutDialog() = default;

QLabel *AboutDialog::firmwareVersionLabel() const
{
    return ui->firmwareVersion;
}

QLabel *AboutDialog::pluginVersionLabel() const
{
    return ui->pluginVersion;
}
