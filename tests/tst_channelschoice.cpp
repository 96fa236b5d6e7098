#include "app/channelschoice.h"
#include "support/testsettings.h"

#include <QPushButton>
#include <QTranslator>
#include <QtTest>

namespace {

// Answers only for the choice window's context, so a test can see which
// context the form's texts go through.
class ContextTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "channelschoice") == 0)
            return QStringLiteral("[%1]").arg(QString::fromUtf8(sourceText));
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

// The variant choice: which button gives which channel count, and closing it
// without a choice.
class TestChannelsChoice : public QObject
{
    Q_OBJECT

private slots:
    void buttonSetsChannelCount_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("channels");

        QTest::newRow("Zelt-8") << "_12channelsButton"
                                << "Zelt-8" << 12;
        QTest::newRow("Zelt-12") << "_16channelsButton"
                                 << "Zelt-12" << 16;
    }

    void buttonSetsChannelCount()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, text);
        QFETCH(int, channels);

        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        choice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&choice));
        auto *button = choice.findChild<QPushButton *>(buttonName);
        QVERIFY(button);
        QCOMPARE(button->text(), text);

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(count, channels);
        QVERIFY(!choice.isVisible());
    }

    void closingWithoutChoiceKeepsEight()
    {
        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        choice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&choice));
        QVERIFY(choice.close());
        QCOMPARE(count, 8);
    }

    void eightChannelHandlerSetsEight()
    {
        int count = 16;
        ChannelsChoice choice(nullptr, &count);
        choice.show();
        choice.on__8channelsButton_clicked();
        QCOMPARE(count, 8);
        QVERIFY(!choice.isVisible());
    }

    void formOffersTwoVariants()
    {
        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        QCOMPARE(choice.objectName(), QStringLiteral("channelschoice"));
        QCOMPARE(choice.windowTitle(), QStringLiteral("Variant choice"));
        QCOMPARE(choice.size(), QSize(257, 222));
        QCOMPARE(choice.findChildren<QPushButton *>().size(), 2);
        QVERIFY(!choice.findChild<QPushButton *>("_8channelsButton"));
        QCOMPARE(count, 8);
    }

    void textsUseTheWindowsTranslationContext()
    {
        ContextTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        QCoreApplication::removeTranslator(&translator);

        QCOMPARE(choice.windowTitle(), QStringLiteral("[Variant choice]"));
        QCOMPARE(choice.findChild<QPushButton *>("_12channelsButton")->text(),
                 QStringLiteral("[Zelt-8]"));
        QCOMPARE(choice.findChild<QPushButton *>("_16channelsButton")->text(),
                 QStringLiteral("[Zelt-12]"));
    }

private:
    TestSettings m_settings;
};

QTEST_MAIN(TestChannelsChoice)
#include "tst_channelschoice.moc"
