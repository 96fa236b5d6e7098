#pragma once

#include "rorversion.h"

#include <QDialog>

#include <memory>

class QLabel;

namespace Ui {
class AboutDialog;
}

// Shows the tool's version and the firmware and plugin versions that the
// device reported last. The two device rows are written by the version nodes
// of the parameter tree, whether the dialog is shown or not.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char *toolVersion = "Zelt_" ROR_ADAD_VERSION;

    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    // The firmware and plugin version rows, for the version nodes to write
    // into. They belong to the dialog and go with it; a binding made on them
    // ends when they do.
    QLabel *firmwareVersionLabel() const;
    QLabel *pluginVersionLabel() const;

private:
    std::unique_ptr<Ui::AboutDialog> ui;
};
