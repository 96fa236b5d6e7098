#include "app/aboutdialog.h"
#include "dsp/response.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/settingnodes.h"
#include "params/versionnode.h"
#include "rorversion.h"
#include "support/testsettings.h"
#include "widgets/parameterbinding.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

QByteArray versionBytes(const QByteArray &text)
{
    QByteArray bytes = text;
    bytes.append(QByteArray(32 - bytes.size(), '\0'));
    return bytes;
}

QString labelText(const AboutDialog &dialog, const char *name)
{
    auto *label = dialog.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

class TestAboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void formBeforeAnyDevice()
    {
        AboutDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("AboutDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
        QCOMPARE(dialog.size(), QSize(300, 200));
        QCOMPARE(labelText(dialog, "toolLabel"), QStringLiteral("ROR Adad:"));
        QCOMPARE(labelText(dialog, "toolVersion"), QStringLiteral("Zelt_" ROR_ADAD_VERSION));
        QCOMPARE(labelText(dialog, "firmwareLabel"), QStringLiteral("Firmware:"));
        QCOMPARE(labelText(dialog, "firmwareVersion"), QStringLiteral("?"));
        QCOMPARE(labelText(dialog, "pluginLabel"), QStringLiteral("Plugin:"));
        QCOMPARE(labelText(dialog, "pluginVersion"), QStringLiteral("?"));
        QVERIFY(!dialog.isModal());
    }

    void okHidesTheDialog()
    {
        AboutDialog dialog;
        dialog.show();
        auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(box);
        QCOMPARE(box->buttons().size(), 1);
        box->button(QDialogButtonBox::Ok)->click();
        QVERIFY(dialog.isHidden());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void versionLabelsAreTheDialogsOwn()
    {
        AboutDialog dialog;
        QCOMPARE(dialog.firmwareVersionLabel()->objectName(), QStringLiteral("firmwareVersion"));
        QCOMPARE(dialog.pluginVersionLabel()->objectName(), QStringLiteral("pluginVersion"));
        QVERIFY(dialog.isAncestorOf(dialog.firmwareVersionLabel()));
        QVERIFY(dialog.isAncestorOf(dialog.pluginVersionLabel()));
    }

    // The labels go with the dialog, and a version that arrives afterwards
    // writes nowhere instead of into a deleted label.
    void versionsAfterTheDialogIsGone()
    {
        ParamHub hub;
        ParamTree tree(&hub, std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 100.0, 1.0)), 8);
        QPointer<QLabel> firmware;
        {
            AboutDialog dialog;
            firmware = dialog.firmwareVersionLabel();
            ParameterBinding::bindVersionLabels(tree, dialog.firmwareVersionLabel(),
                                                dialog.pluginVersionLabel(), nullptr);
        }
        QVERIFY(!firmware);
        QVERIFY(tree.firmwareVersion->setFromBytes(versionBytes("2.4.1")));
        QCOMPARE(tree.firmwareVersion->text(), QStringLiteral("2.4.1"));
    }

    // The version nodes write into the dialog, shown or not.
    void versionNodesWriteTheRows_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("hidden") << false;
        QTest::newRow("opened before") << true;
    }

    void versionNodesWriteTheRows()
    {
        QFETCH(bool, shown);
        AboutDialog dialog;
        if (shown)
            dialog.show();
        ParamHub hub;
        ParamTree tree(&hub, std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 100.0, 1.0)), 8);
        ParameterBinding::bindVersionLabels(tree, dialog.firmwareVersionLabel(),
                                            dialog.pluginVersionLabel(), nullptr);

        QVERIFY(tree.firmwareVersion->setFromBytes(versionBytes("2.4.1")));
        QCOMPARE(labelText(dialog, "firmwareVersion"), QStringLiteral("2.4.1"));
        QCOMPARE(labelText(dialog, "pluginVersion"), QStringLiteral("?"));
        QVERIFY(tree.pluginVersion->setFromBytes(versionBytes("1.0.7")));
        QCOMPARE(labelText(dialog, "pluginVersion"), QStringLiteral("1.0.7"));
        // A malformed answer leaves the last good value.
        QByteArray bad = versionBytes("9.9.9");
        bad[31] = 'A';
        QVERIFY(!tree.pluginVersion->setFromBytes(bad));
        QCOMPARE(labelText(dialog, "pluginVersion"), QStringLiteral("1.0.7"));
        QCOMPARE(labelText(dialog, "toolVersion"), QStringLiteral("Zelt_" ROR_ADAD_VERSION));
    }

    // Versions are the device's text: markup in them shows as typed.
    void versionsShowAsPlainText()
    {
        AboutDialog dialog;
        for (const char *name : {"firmwareVersion", "pluginVersion"})
            QCOMPARE(dialog.findChild<QLabel *>(QLatin1String(name))->textFormat(), Qt::PlainText);
        ParamHub hub;
        ParamTree tree(&hub, std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 100.0, 1.0)), 8);
        QLabel dacModel;
        ParameterBinding::bindVersionLabels(tree, dialog.firmwareVersionLabel(),
                                            dialog.pluginVersionLabel(), &dacModel);
        QVERIFY(tree.pluginVersion->setFromBytes(versionBytes("<h1>9</h1>")));
        QCOMPARE(labelText(dialog, "pluginVersion"), QStringLiteral("<h1>9</h1>"));
        QCOMPARE(dialog.pluginVersionLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dacModel.textFormat(), Qt::PlainText);
    }

private:
    TestSettings m_settings;
};

QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
