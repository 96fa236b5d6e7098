#include "editors/pluginwritingprogress.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

class TestPluginWritingProgress : public QObject
{
    Q_OBJECT

private slots:
    void windowAndOperations();
};

void TestPluginWritingProgress::windowAndOperations()
{
    PluginWritingProgress progress;
    // Frameless and application-modal: the user can neither close it nor work around it.
    QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(progress.windowModality(), Qt::ApplicationModal);
    QCOMPARE(progress.windowTitle(), QStringLiteral("Plugin Writing..."));

    auto *label = progress.findChild<QLabel *>("label");
    auto *bar = progress.findChild<QProgressBar *>("progressBar");
    QVERIFY(label && bar);
    QCOMPARE(bar->value(), 0);
    progress.setLabelText(QStringLiteral("Verifying plugin..."));
    progress.setProgress(54);
    QCOMPARE(label->text(), QStringLiteral("Verifying plugin..."));
    QCOMPARE(bar->value(), 54);
}

QTEST_MAIN(TestPluginWritingProgress)
#include "tst_pluginwritingprogress.moc"
