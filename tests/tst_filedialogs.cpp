/*
 * Checks the shared file and message helpers: adding a .txt suffix, building suggested export
 * names, wording export failures, choosing an icon from message text, and how a message box is
 * shown. It also checks that a non-native file dialog is sized and its detail columns widened so
 * they show whole. Most slots are data-driven, pairing each input row with the exact expected
 * result.
 */
#include "support/testsettings.h"
#include "widgets/filedialogs.h"
#include "widgets/messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

// The tool's file dialogs and message boxes, and the names it suggests.
class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void withTextSuffix_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
        QTest::newRow("none given") << "/tmp/sub"
                                    << "/tmp/sub.txt";
        QTest::newRow("txt kept") << "/tmp/sub.txt"
                                  << "/tmp/sub.txt";
        QTest::newRow("another kept") << "/tmp/sub.csv"
                                      << "/tmp/sub.csv";
        QTest::newRow("dot in the directory") << "/tmp/v1.2/sub"
                                              << "/tmp/v1.2/sub.txt";
        QTest::newRow("cancelled") << ""
                                   << "";
    }
    // A suffix is added only when the file name itself has none; a dot in a directory such as v1.2
    // does not count, and an empty path from a cancelled dialog stays empty.
    void withTextSuffix()
    {
        QFETCH(QString, path);
        QFETCH(QString, result);
        QCOMPARE(::withTextSuffix(path), result);
    }

    void suggestedExportName_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("name");
        QTest::newRow("labelled output") << "Sub L (Output 3)"
                                         << "Xover"
                                         << "Sub L (Output 3) Xover.txt";
        QTest::newRow("input") << "A-Input 2"
                               << "PEQ"
                               << "A-Input 2 PEQ.txt";
        QTest::newRow("slash and colon") << "L/R: mid*"
                                         << "PEQ"
                                         << "L_R_ mid_ PEQ.txt";
        QTest::newRow("blanks around") << "  Sub  "
                                       << "PEQ"
                                       << "Sub PEQ.txt";
    }
    // Slash, colon and asterisk become underscores, blanks around the channel are trimmed, and the
    // name is the channel, a space, the item and ".txt".
    void suggestedExportName()
    {
        QFETCH(QString, channel);
        QFETCH(QString, what);
        QFETCH(QString, name);
        QCOMPARE(::suggestedExportName(channel, what), name);
    }

    void exportFailureText_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::addColumn<QString>("end");
        QTest::newRow("new file") << false << "No file was made.";
        QTest::newRow("old file") << true << "The file that was there is unchanged.";
    }
    void exportFailureText()
    {
        QFETCH(bool, existed);
        QFETCH(QString, end);
        // The text starts "The " with the item, then the path in native separators, a colon, the
        // reason and a full stop, and the ending depends on whether a file was already there.
        QCOMPARE(
            ::exportFailureText("crossover settings", "/x/y.txt", "no such directory", existed),
            QStringLiteral("The crossover settings were not exported to %1: no such "
                           "directory. %2")
                .arg(QDir::toNativeSeparators("/x/y.txt"), end));
    }

    void messageIcon_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("error") << "Error: can't start plugin writing."
                               << int(QMessageBox::Critical);
        QTest::newRow("failed") << "Plugin verification failed!" << int(QMessageBox::Critical);
        QTest::newRow("not saved")
            << "The preset was not saved to x: y. No file was made." << int(QMessageBox::Critical);
        QTest::newRow("no device")
            << "No processor is connected, or it has not answered a full read yet. Nothing was "
               "sent."
            << int(QMessageBox::Warning);
        QTest::newRow("done")
            << "The plugin has been written successfully! Restart the device, please."
            << int(QMessageBox::Information);
    }
    // The icon comes from the wording alone: error, failure and not-saved texts are critical, a
    // missing processor a warning, anything else information.
    void messageIcon()
    {
        QFETCH(QString, text);
        QFETCH(int, icon);
        QCOMPARE(int(::messageIcon(text)), icon);
    }

    // Title, icon and plain text, whatever the text holds.
    void messageBox()
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
        QTimer poll;
        // showMessageBox blocks in the box's own loop, so this timer, started before the call, is
        // what reads and closes it.
        connect(&poll, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                poll.stop();
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                format = box->textFormat();
                box->accept();
            }
        });
        poll.start(10);
        showMessageBox(nullptr, QMessageBox::Critical, QStringLiteral("<b>Sub</b> failed"));
        QCOMPARE(title, QStringLiteral("ROR Adad"));
        QCOMPARE(text, QStringLiteral("<b>Sub</b> failed"));
        QCOMPARE(icon, QMessageBox::Critical);
        // Plain text format makes the bold tags show literally instead of being rendered.
        QCOMPARE(format, Qt::PlainText);
    }

    // The detail view shows its size, type and date columns whole.
    void fileDialogShowsTheColumns()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("Sub L (Output 3) Xover biquad coefficients.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        QFileDialog dialog(nullptr, QStringLiteral("Export"), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        // The width before sizing is the baseline; sizeFileDialog must make the dialog wider.
        const int plain = dialog.sizeHint().width();
        sizeFileDialog(dialog);
        QVERIFY(dialog.width() > plain);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QHeaderView *header = view->header();
        // The file system model fills the view asynchronously, so the header is polled until the
        // size, type and date columns appear.
        QTRY_VERIFY(header->count() >= 4);
        fitFileDialogColumns(dialog);
        // The name column must hold at least 20 average characters.
        QVERIFY(header->sectionSize(0) >= view->fontMetrics().averageCharWidth() * 20);
        for (int column = 1; column < header->count(); ++column) {
            // Hidden columns have no width to check.
            if (header->isSectionHidden(column))
                continue;
            // Each visible column must end inside the viewport, and be no narrower than its
            // contents need.
            QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column)
                         <= header->viewport()->width(),
                     qPrintable(QString("column %1").arg(column)));
            // What the column shows, whole.
            QVERIFY(header->sectionSize(column)
                    >= static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(column));
        }
        dialog.reject();
    }

private:
    TestSettings m_settings;
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
