#include "widgets/filedialogs.h"

#include "widgets/messagebox.h"
#include "widgets/screenfit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

namespace {

// Room for the places list, a long name and the size, type and date columns.
constexpr int ColumnCharacters = 150;
// What the name column keeps when it gives way to the others.
constexpr int NameCharacters = 24;

QString ask(QFileDialog::AcceptMode mode, QWidget *parent, const QString &caption,
            const QString &where, const QString &filters, QString *selectedFilter)
{
    QFileDialog dialog(parent, caption, where, filters);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setViewMode(QFileDialog::Detail);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    sizeFileDialog(dialog);
    // The view exists once the dialog is shown.
    QTimer::singleShot(0, &dialog, [&dialog] { fitFileDialogColumns(dialog); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

} // namespace

FileQuestion askToOpenFile()
{
    return [](QWidget *parent, const QString &caption, const QString &where, const QString &filters,
              QString *selectedFilter) {
        return ask(QFileDialog::AcceptOpen, parent, caption, where, filters, selectedFilter);
    };
}

FileQuestion askToSaveFile()
{
    return [](QWidget *parent, const QString &caption, const QString &where, const QString &filters,
              QString *selectedFilter) {
        return ask(QFileDialog::AcceptSave, parent, caption, where, filters, selectedFilter);
    };
}

void sizeFileDialog(QFileDialog &dialog)
{
    const int columns = QFontMetrics(dialog.font()).averageCharWidth() * ColumnCharacters;
    const QSize hint = dialog.sizeHint();
    dialog.resize(fittedToScreen(&dialog, QSize(qMax(hint.width(), columns), hint.height())));
}

void fitFileDialogColumns(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    // Size, type and date as wide as what they show; the name takes the rest,
    // and gives way first where the screen is narrow.
    QHeaderView *header = view->header();
    const int character = QFontMetrics(view->font()).averageCharWidth();
    int others = 0;
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // The rows not yet shown may be a little wider than the visible ones.
        const int wanted =
            qMax(header->sectionSizeHint(column),
                 static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(column))
            + 2 * character;
        header->resizeSection(column, wanted);
        others += wanted;
    }
    // Room for the scroll bar that a long folder brings.
    const int room = header->viewport()->width() - others
        - (view->verticalScrollBar()->isVisible() ? 0
                                                  : view->verticalScrollBar()->sizeHint().width());
    header->resizeSection(0, qMax(character * NameCharacters, room));
}

QString withTextSuffix(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".txt");
}

QString exportFailureText(const QString &what, const QString &path, const QString &why,
                          bool existed)
{
    return QStringLiteral("The %1 were not exported to %2: %3. %4")
        .arg(what, QDir::toNativeSeparators(path), why,
             existed ? QStringLiteral("The file that was there is unchanged.")
                     : QStringLiteral("No file was made."));
}

QString suggestedExportName(const QString &channel, const QString &what)
{
    QString name = QStringLiteral("%1 %2").arg(channel.trimmed(), what).trimmed();
    // Characters no file system takes, and control characters.
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(forbidden, QStringLiteral("_"));
    return name + QStringLiteral(".txt");
}

void exportFilterFile(QWidget *parent, const FileQuestion &ask, const QString &what,
                      const QString &suggested, const FilterExportWriter &write)
{
    const QString textFilter = QStringLiteral("Filter text (*.txt)");
    const QString biquadFilter = QStringLiteral("Biquad coefficients (*.txt)");
    QString chosen = textFilter;
    const QString path =
        withTextSuffix(ask(parent, QStringLiteral("Export %1").arg(what), suggested,
                           textFilter + QStringLiteral(";;") + biquadFilter, &chosen));
    if (path.isEmpty())
        return;
    const bool existed = QFileInfo::exists(path);
    QString why;
    if (!write(path, chosen == biquadFilter, &why))
        showMessageBox(parent, QMessageBox::Critical, exportFailureText(what, path, why, existed));
}
