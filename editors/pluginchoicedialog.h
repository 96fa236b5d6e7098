#pragma once

#include <QDialog>
#include <QDir>
#include <QStringList>

#include <memory>

namespace Ui {
class PluginChoiceDialog;
}

// Lets the user pick a plugin from the catalogue "plugins.json" and hands the
// chosen file's full path on, but only while a device is connected.
class PluginChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the catalogue from the "plugins" folder next to the program.
    explicit PluginChoiceDialog(QWidget *parent = nullptr);
    // Reads the catalogue from the given folder instead (tests, other layouts).
    PluginChoiceDialog(const QString &pluginsDirectory, QWidget *parent = nullptr);
    ~PluginChoiceDialog() override;

    // What start-up found where the catalogue belongs.
    enum class Catalogue { Missing, Broken, Listed };
    Catalogue catalogue() const { return catalogueFound; }
    // Why there is nothing to choose from, for a message in place of the
    // dialog: no catalogue, a broken one, or one that lists no plugin. Empty
    // when the dialog has entries to offer.
    QString unavailableText() const;

signals:
    void pluginChoosen(QString path);

public slots:
    void onConnectionStatusChanged(bool connected);
    void on_plugins_currentIndexChanged(int index);
    void accept() override;

private:
    void loadCatalogue();

    std::unique_ptr<Ui::PluginChoiceDialog> ui;
    QStringList fileNames;
    QStringList descriptions;
    QDir pluginsDir;
    bool deviceConnected = false;
    Catalogue catalogueFound = Catalogue::Missing;
};
