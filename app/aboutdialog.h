#pragma once

#include "rorversion.h"

#include <QDialog>

#include <memory>
#include <utility>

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
    // The version labels leave the dialog's child list here, so the last
    // shared holder destroys them, once.
    ~AboutDialog() override;

    // The firmware and plugin version labels. The dialog shows them, and
    // whoever writes to them holds them too: each label is destroyed once,
    // when the last holder lets go.
    std::pair<std::shared_ptr<QLabel>, std::shared_ptr<QLabel>> versionLabels() const;

private:
    std::unique_ptr<Ui::AboutDialog> ui;
    std::shared_ptr<QLabel> m_firmwareVersion;
    std::shared_ptr<QLabel> m_pluginVersion;
};
