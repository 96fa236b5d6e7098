/*
 * Tests the variant-choice window. Each of its two buttons writes a channel count through the
 * pointer given to the constructor, marks the window as chosen and hides it, and Return or Enter
 * on a focused button does the same. A check box decides whether the choice is stored in the
 * settings. The static rememberedChannelCount reads a stored choice back and forgetChoice removes
 * it. The test rows show that 8, text that is not a number, and a missing key all read back as 0.
 * cleanup clears the test settings after every function and data row, so a stored choice never
 * carries into the next case.
 */
#include "app/channelschoice.h"
#include "support/testsettings.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

namespace {

// Answers only for the choice window's context, so a test can see which
// context the form's texts go through.
class ContextTranslator : public QTranslator
{
public:
    // Only texts asked for under the "channelschoice" context come back, wrapped in brackets. Any
    // other context gets an empty string, which QCoreApplication treats as no translation, so the
    // brackets show exactly which texts went through the window's context.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "channelschoice") == 0)
            return QStringLiteral("[%1]").arg(QString::fromUtf8(sourceText));
        return QString();
    }
    // A QTranslator with nothing loaded reports itself empty; overriding this keeps the translator
    // counted as holding translations.
    bool isEmpty() const override { return false; }
};

} // namespace

// The variant choice: which button gives which channel count, and closing it
// without a choice.
class TestChannelsChoice : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a button's object name, the text it must show and the count a click must
    // write.
    void buttonSetsChannelCount_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("channels");

        QTest::newRow("Zelt-8") << "_12channelsButton"
                                << "Zelt-8 · 12 outputs" << 12;
        QTest::newRow("Zelt-12") << "_16channelsButton"
                                 << "Zelt-12 · 16 outputs" << 16;
    }

    void buttonSetsChannelCount()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, text);
        QFETCH(int, channels);

        // The count starts at 8, so a write of 12 or 16 shows as a change.
        int count = 8;
        // The window writes the chosen count into this variable through the pointer.
        ChannelsChoice choice(nullptr, &count);
        choice.show();
        // Waiting for the window to be exposed makes the simulated click land on a mapped widget.
        QVERIFY(QTest::qWaitForWindowExposed(&choice));
        auto *button = choice.findChild<QPushButton *>(buttonName);
        QVERIFY(button);
        QCOMPARE(button->text(), text);

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(count, channels);
        QVERIFY(choice.hasChosen());
        // A choice hides the window as well as writing the count.
        QVERIFY(!choice.isVisible());
        // Not remembered unless asked for.
        QCOMPARE(ChannelsChoice::rememberedChannelCount(QSettings("Quorvel", "ROR Adad")), 0);
    }

    // Return and Enter must each act as a click on whichever button holds focus; Enter is tried
    // only on the 16-output button.
    void returnTakesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("channels");

        QTest::newRow("Zelt-8, Return") << "_12channelsButton" << int(Qt::Key_Return) << 12;
        QTest::newRow("Zelt-12, Return") << "_16channelsButton" << int(Qt::Key_Return) << 16;
        QTest::newRow("Zelt-12, Enter") << "_16channelsButton" << int(Qt::Key_Enter) << 16;
    }

    void returnTakesTheFocusedButton()
    {
        QFETCH(QString, buttonName);
        QFETCH(int, key);
        QFETCH(int, channels);

        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        choice.show();
        // Keyboard focus needs an active window, so the test waits for activation rather than mere
        // exposure.
        choice.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&choice));
        auto *button = choice.findChild<QPushButton *>(buttonName);
        button->setFocus(Qt::TabFocusReason);
        // Focus can arrive only after pending events are processed, so QTRY_VERIFY keeps spinning
        // the event loop until it does.
        QTRY_VERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key(key));
        QCOMPARE(count, channels);
        QVERIFY(!choice.isVisible());
    }

    // The remember column is the check box state; when it is false the stored count must read back
    // as 0.
    void rememberTheChoice_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<int>("remembered");

        QTest::newRow("Zelt-8 remembered") << "_12channelsButton" << true << 12;
        QTest::newRow("Zelt-12 remembered") << "_16channelsButton" << true << 16;
        QTest::newRow("Zelt-12 not remembered") << "_16channelsButton" << false << 0;
    }

    void rememberTheChoice()
    {
        QFETCH(QString, buttonName);
        QFETCH(bool, remember);
        QFETCH(int, remembered);

        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        auto *box = choice.findChild<QCheckBox *>("rememberChoice");
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Remember this choice"));
        // The box starts unchecked, so a choice is stored only if the user ticks it.
        QVERIFY(!box->isChecked());
        box->setChecked(remember);
        // click() emits the button's signal without the window being shown, which is enough to run
        // the choice.
        choice.findChild<QPushButton *>(buttonName)->click();
        QSettings settings("Quorvel", "ROR Adad");
        QCOMPARE(ChannelsChoice::rememberedChannelCount(settings), remembered);
        // forgetChoice removes the key outright, not just its value, as the contains check below
        // proves.
        ChannelsChoice::forgetChoice(settings);
        QCOMPARE(ChannelsChoice::rememberedChannelCount(settings), 0);
        QVERIFY(!settings.contains(ChannelsChoice::rememberedKey));
    }

    // Each row writes a raw value under rememberedKey: a number, a number as text, 8, which the
    // window has no button for, a word, and nothing at all.
    void onlyAVariantIsRemembered_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("remembered");

        QTest::newRow("12") << QVariant(12) << 12;
        QTest::newRow("16 as text") << QVariant("16") << 16;
        QTest::newRow("8") << QVariant(8) << 0;
        QTest::newRow("not a number") << QVariant("twelve") << 0;
        QTest::newRow("missing") << QVariant() << 0;
    }

    void onlyAVariantIsRemembered()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, remembered);

        QSettings settings("Quorvel", "ROR Adad");
        // An invalid QVariant leaves the key absent, which is the "missing" row.
        if (stored.isValid())
            settings.setValue(ChannelsChoice::rememberedKey, stored);
        QCOMPARE(ChannelsChoice::rememberedChannelCount(settings), remembered);
    }

    void closingWithoutChoiceKeepsEight()
    {
        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        // Ticking remember before closing checks that a close stores nothing even when the box
        // asks to remember.
        choice.findChild<QCheckBox *>("rememberChoice")->setChecked(true);
        choice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&choice));
        // close() returns true when the window accepts the close event.
        QVERIFY(choice.close());
        QCOMPARE(count, 8);
        QVERIFY(!choice.hasChosen());
        QCOMPARE(ChannelsChoice::rememberedChannelCount(QSettings("Quorvel", "ROR Adad")), 0);
    }

    void eightChannelHandlerSetsEight()
    {
        // The count starts at 16 here so that a write of 8 can be seen.
        int count = 16;
        ChannelsChoice choice(nullptr, &count);
        choice.show();
        // No 8-channel button exists on the form, but its handler is still public; called
        // directly, it writes 8 and hides the window.
        choice.on__8channelsButton_clicked();
        QCOMPARE(count, 8);
        QVERIFY(!choice.isVisible());
    }

    void formOffersTwoVariants()
    {
        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        // The object name matches the context the translation test below expects the texts to use.
        QCOMPARE(choice.objectName(), QStringLiteral("channelschoice"));
        QCOMPARE(choice.windowTitle(), QStringLiteral("Variant choice"));
        QCOMPARE(choice.size(), QSize(257, 222));
        QCOMPARE(choice.findChildren<QPushButton *>().size(), 2);
        QVERIFY(!choice.findChild<QPushButton *>("_8channelsButton"));
        QCOMPARE(count, 8);
    }

    void textsUseTheWindowsTranslationContext()
    {
        // The translator is installed only while the window is built and removed before any check,
        // so the texts must be translated at construction time.
        ContextTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        QCoreApplication::removeTranslator(&translator);

        QCOMPARE(choice.windowTitle(), QStringLiteral("[Variant choice]"));
        QCOMPARE(choice.findChild<QPushButton *>("_12channelsButton")->text(),
                 QStringLiteral("[Zelt-8 · 12 outputs]"));
        QCOMPARE(choice.findChild<QPushButton *>("_16channelsButton")->text(),
                 QStringLiteral("[Zelt-12 · 16 outputs]"));
        QCOMPARE(choice.findChild<QCheckBox *>("rememberChoice")->text(),
                 QStringLiteral("[Remember this choice]"));
    }

    // Runs after every test function and data row, wiping any choice a case stored.
    void cleanup() { m_settings.clear(); }

private:
    TestSettings m_settings;
};

// QTEST_MAIN creates the application object that widgets need and runs each private slot as a
// test.
QTEST_MAIN(TestChannelsChoice)
#include "tst_channelschoice.moc"
