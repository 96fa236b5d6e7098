/*
 * Qt Test cases for CustomLineEdit: setTextAndNotify shows new text without textChanged or
 * editingFinished and still sends editingFinishedWithValue with the text, unless signals are
 * blocked, and a Return after typing sends that signal with the typed text.
 */
#include "support/testsettings.h"
#include "widgets/customlineedit.h"

#include <QtTest>

class TestCustomLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void setTextAndNotify_data();
    void setTextAndNotify();
    void finishedEditCarriesTheText();

private:
    TestSettings settings;
};

void TestCustomLineEdit::setTextAndNotify_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blockedBefore");

    // The rows cover plain text, empty text and a box whose signals are already blocked.
    QTest::newRow("plain") << "Left woofer" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("already blocked") << "Sub" << true;
}

// The text is shown without textChanged, but the finished-edit signal still
// fires so channel titles follow a label read from the device.
void TestCustomLineEdit::setTextAndNotify()
{
    QFETCH(QString, text);
    QFETCH(bool, blockedBefore);

    CustomLineEdit edit;
    // The starting text is set before the spies exist, so its change is not counted.
    edit.setText("old");
    QSignalSpy textChanged(&edit, &QLineEdit::textChanged);
    QSignalSpy finished(&edit, &QLineEdit::editingFinished);
    QSignalSpy values(&edit, &CustomLineEdit::editingFinishedWithValue);
    edit.blockSignals(blockedBefore);
    edit.setTextAndNotify(text);
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.signalsBlocked(), blockedBefore);
    QCOMPARE(textChanged.count(), 0);
    QCOMPARE(finished.count(), 0);
    // With signals blocked the value signal is held back too, and the blocking state is left as it
    // was.
    if (blockedBefore) {
        QCOMPARE(values.count(), 0);
    } else {
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.at(0).at(0).toString(), text);
    }
}

void TestCustomLineEdit::finishedEditCarriesTheText()
{
    CustomLineEdit edit;
    QSignalSpy values(&edit, &CustomLineEdit::editingFinishedWithValue);
    // Typing alone reports nothing; only Return finishes the edit.
    QTest::keyClicks(&edit, "Top");
    QCOMPARE(values.count(), 0);
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.at(0).at(0).toString(), QString("Top"));
}

QTEST_MAIN(TestCustomLineEdit)
#include "tst_customlineedit.moc"
