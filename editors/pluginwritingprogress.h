#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class PluginWritingProgress;
}

// The small frameless window that shows how far a plugin transfer has come.
// It is shown with show(), not exec(), so the sequencer keeps running.
class PluginWritingProgress : public QDialog
{
    Q_OBJECT

public:
    explicit PluginWritingProgress(QWidget *parent = nullptr);
    ~PluginWritingProgress() override;

    void setLabelText(const QString &text);
    void setProgress(int value);

private:
    std::unique_ptr<Ui::PluginWritingProgress> ui;
};
