#include "editors/pluginchoicedialog.h"

#include "device/plugincatalogue.h"
#include "ui_pluginchoicedialog.h"
#include "widgets/logcategories.h"
#include "widgets/messagebox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

PluginChoiceDialog::PluginChoiceDialog(QWidget *parent)
    : PluginChoiceDialog(PluginCatalogue::defaultDirectory(QCoreApplication::applicationDirPath()),
                         parent)
{ }

PluginChoiceDialog::PluginChoiceDialog(const QString &pluginsDirectory, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::PluginChoiceDialog>())
    , pluginsDir(pluginsDirectory)
{
    // The form connects the button box and then the on_* slots by name.
    ui->setupUi(this);
    loadCatalogue();
}

PluginChoiceDialog::~PluginChoiceDialog() = default;

void PluginChoiceDialog::loadCatalogue()
{
    QFile file(pluginsDir.filePath("plugins.json"));
    // A file that cannot be opened reads as empty, which fails to parse below.
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const PluginCatalogue catalogue = PluginCatalogue::fromJson(text);
    if (!catalogue.parsed) {
        qCDebug(lcEditors) << "Bad plugins list (JSON parsing error)";
        return;
    }
    for (const PluginCatalogueEntry &entry : catalogue.entries) {
        ui->plugins->addItem(entry.name);
        fileNames.append(entry.file);
        descriptions.append(entry.description);
    }
    // The list box announced index 0 before its description was stored.
    if (!descriptions.isEmpty())
        ui->description->setText(descriptions.first());
}

void PluginChoiceDialog::onConnectionStatusChanged(bool connected)
{
    deviceConnected = connected;
}

void PluginChoiceDialog::on_plugins_currentIndexChanged(int index)
{
    if (index >= 0 && index < descriptions.size())
        ui->description->setText(descriptions.at(index));
}

void PluginChoiceDialog::accept()
{
    if (!deviceConnected) {
        showMessageBox(this, QMessageBox::Warning, tr("There's no connected device!"));
        return;
    }
    const int index = ui->plugins->currentIndex();
    // An empty catalogue has nothing to hand over.
    if (index < 0 || index >= fileNames.size())
        return;
    // QDir::filePath keeps an absolute "file" unchanged.
    emit pluginChoosen(pluginsDir.filePath(fileNames.at(index)));
    // Hidden, not accepted: the result code stays as it was.
    hide();
}
