#include "editors/pluginwritingprogress.h"

#include "ui_pluginwritingprogress.h"

PluginWritingProgress::PluginWritingProgress(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::PluginWritingProgress>())
{
    ui->setupUi(this);
    // No title bar, hence no close button: the transfer itself ends the window.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

PluginWritingProgress::~PluginWritingProgress() = default;

void PluginWritingProgress::setLabelText(const QString &text)
{
    ui->label->setText(text);
}

void PluginWritingProgress::setProgress(int value)
{
    ui->progressBar->setValue(value);
}
