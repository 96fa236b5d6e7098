#include "editors/pluginchoicedialog.h"

#include "device/plugincatalogue.h"
#include "ui_pluginchoicedialog.h"
#include "widgets/logcategories.h"
#include "widgets/messagebox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>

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
    // A catalogue that is simply not installed is no error in it.
    if (!file.exists()) {
        qCDebug(lcEditors).noquote() << "no plugin catalogue found";
        return;
    }
    // A file that cannot be opened reads as empty, which fails to parse below.
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const PluginCatalogue catalogue = PluginCatalogue::fromJson(text);
    if (!catalogue.parsed) {
        catalogueFound = Catalogue::Broken;
        qCDebug(lcEditors) << "Bad plugins list (JSON parsing error)";
        return;
    }
    catalogueFound = Catalogue::Listed;
    for (const PluginCatalogueEntry &entry : catalogue.entries) {
        ui->plugins->addItem(entry.name);
        fileNames.append(entry.file);
        descriptions.append(entry.description);
    }
    // The list box announced index 0 before its description was stored.
    if (!descriptions.isEmpty())
        ui->description->setText(descriptions.first());
}

QString PluginChoiceDialog::unavailableText() const
{
    const QString path = QDir::toNativeSeparators(pluginsDir.filePath("plugins.json"));
    switch (catalogueFound) {
    case Catalogue::Missing: {
        // Where start-up looked, and the user's own place (the same folder
        // when the user's one was found empty).
        const QDir userData(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        QStringList folders {QDir::toNativeSeparators(pluginsDir.path()),
                             QDir::toNativeSeparators(userData.filePath("ror-adad/plugins"))};
        folders.removeDuplicates();
        return tr("No plugin catalogue is installed.\n\n"
                  "A catalogue is a file plugins.json that names each plugin's file and "
                  "describes it. It goes, with the plugin files, into %1:\n"
                  "%2\n\n"
                  "A plugin file you already have can be written with Write Plugin\u2026")
            .arg(folders.size() == 1 ? tr("the folder") : tr("one of these folders"),
                 folders.join(QLatin1Char('\n')));
    }
    case Catalogue::Broken:
        return tr("The plugin catalogue %1 cannot be used: it is not a valid JSON list.").arg(path);
    case Catalogue::Listed:
        if (fileNames.isEmpty())
            return tr("The plugin catalogue %1 lists no plugin.").arg(path);
        break;
    }
    return QString();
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
