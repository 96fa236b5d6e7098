#include "app/dactabs.h"
#include "params/settingnodes.h"
#include "support/builttree.h"
#include "support/testsettings.h"

#include <QTabWidget>
#include <QtTest>

namespace {

constexpr int sabreTab = 5;
constexpr int ak449xTab = 6;

// The model as the device sends it: the text, zero-padded to 32 bytes.
QByteArray modelBytes(const char *model)
{
    QByteArray bytes(model);
    return bytes + QByteArray(32 - bytes.size(), '\0');
}

// Eight tabs, as in the window; the DAC tabs at 5 and 6.
struct Window
{
    Window()
        : built(8)
    {
        for (int i = 0; i < 8; ++i)
            tabs.addTab(new QWidget, QString::number(i));
        dacTabs = std::make_unique<DacTabs>(&tabs, built.tree->dacModel.get());
    }

    // The DAC tab on show, -1 for none (-2 for both, which must not happen).
    int shownTab() const
    {
        const bool sabre = tabs.isTabVisible(sabreTab);
        const bool ak449x = tabs.isTabVisible(ak449xTab);
        return sabre && ak449x ? -2 : sabre ? sabreTab : ak449x ? ak449xTab : -1;
    }

    BuiltTree built;
    QTabWidget tabs;
    std::unique_ptr<DacTabs> dacTabs;
};

} // namespace

class TestDacTabs : public QObject
{
    Q_OBJECT

private slots:
    // Events: "read <model>" (the device reports it), "connection" (the
    // connection changed either way) and "tick" (after which the shown tab
    // is noted).
    void followsTheReportedModel_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QList<int>>("shownAfterTicks");

        QTest::newRow("nothing read") << QStringList {"tick", "tick"} << QList<int> {-1, -1};
        QTest::newRow("shown at the next tick")
            << QStringList {"tick", "read SABRE", "tick"} << QList<int> {-1, sabreTab};
        QTest::newRow("AK449X") << QStringList {"read AK449X", "tick"} << QList<int> {ak449xTab};
        QTest::newRow("unknown model") << QStringList {"read ES9038", "tick"} << QList<int> {-1};
        QTest::newRow("no trimming") << QStringList {"read  SABRE", "tick"} << QList<int> {-1};
        QTest::newRow("lost device hides both")
            << QStringList {"read SABRE", "tick", "connection", "tick"}
            << QList<int> {sabreTab, -1};
        QTest::newRow("same model after reconnection")
            << QStringList {"read SABRE", "tick",       "connection", "tick",
                            "connection", "read SABRE", "tick"}
            << QList<int> {sabreTab, -1, sabreTab};
        QTest::newRow("other model after reconnection")
            << QStringList {"read SABRE", "tick",        "connection", "tick",
                            "connection", "read AK449X", "tick"}
            << QList<int> {sabreTab, -1, ak449xTab};
        // Lost and back between two ticks: the tab never goes.
        QTest::newRow("reconnection within a tick")
            << QStringList {"read SABRE", "tick", "connection", "connection", "read SABRE", "tick"}
            << QList<int> {sabreTab, sabreTab};
        // Connected again, but the read-all has not brought the model yet.
        QTest::newRow("back without a read")
            << QStringList {"read SABRE", "tick", "connection", "tick", "connection", "tick"}
            << QList<int> {sabreTab, -1, -1};
        QTest::newRow("model changes while connected")
            << QStringList {"read SABRE", "tick", "read AK449X", "tick"}
            << QList<int> {sabreTab, ak449xTab};
    }

    void followsTheReportedModel()
    {
        QFETCH(QStringList, events);
        QFETCH(QList<int>, shownAfterTicks);

        Window w;
        QCOMPARE(w.shownTab(), -1);
        QList<int> shown;
        for (const QString &event : events) {
            if (event == QLatin1String("tick")) {
                w.dacTabs->onTick();
                shown << w.shownTab();
            } else if (event == QLatin1String("connection")) {
                w.dacTabs->onConnectionChanged();
            } else {
                const QByteArray model = event.mid(5).toLatin1();
                QVERIFY(w.built.tree->dacModel->setFromBytes(modelBytes(model.constData())));
            }
        }
        QCOMPARE(shown, shownAfterTicks);
    }

    // A model the tree holds already counts from the start.
    void modelReadBeforehandCounts()
    {
        BuiltTree built(8);
        QVERIFY(built.tree->dacModel->setFromBytes(modelBytes("AK449X")));
        QTabWidget tabs;
        for (int i = 0; i < 8; ++i)
            tabs.addTab(new QWidget, QString::number(i));
        DacTabs dacTabs(&tabs, built.tree->dacModel.get());
        QVERIFY(!tabs.isTabVisible(ak449xTab));
        QCOMPARE(dacTabs.reportedModel(), QStringLiteral("AK449X"));
        dacTabs.onTick();
        QVERIFY(tabs.isTabVisible(ak449xTab));
        QVERIFY(!tabs.isTabVisible(sabreTab));
    }

private:
    TestSettings m_settings;
};

QTEST_MAIN(TestDacTabs)
#include "tst_dactabs.moc"
