#include "server/bearertoken.h"

#include <QTemporaryDir>
#include <QtTest>

class TestServerBearerToken : public QObject
{
    Q_OBJECT

private slots:
    void accepts_data();
    void accepts();
    void fromFile_data();
    void fromFile();
    void unreadableFileIsNamed();
};

void TestServerBearerToken::accepts_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("right") << QByteArray("Bearer s3cret-token") << true;
    QTest::newRow("scheme in any case") << QByteArray("bearer s3cret-token") << true;
    QTest::newRow("surrounding space") << QByteArray("  Bearer   s3cret-token ") << true;
    QTest::newRow("prefix of it") << QByteArray("Bearer s3cret") << false;
    QTest::newRow("longer") << QByteArray("Bearer s3cret-token2") << false;
    QTest::newRow("last byte off") << QByteArray("Bearer s3cret-tokeN") << false;
    QTest::newRow("other scheme") << QByteArray("Basic s3cret-token") << false;
    QTest::newRow("token alone") << QByteArray("s3cret-token") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("scheme alone") << QByteArray("Bearer ") << false;
}

void TestServerBearerToken::accepts()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, accepted);
    QCOMPARE(BearerToken::fromSecret("s3cret-token").accepts(header), accepted);
}

void TestServerBearerToken::fromFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");

    QTest::newRow("line with newline") << QByteArray("s3cret-token\n") << true;
    QTest::newRow("no newline") << QByteArray("s3cret-token") << true;
    QTest::newRow("CRLF and more lines") << QByteArray("s3cret-token\r\nignored\n") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("blank line") << QByteArray(" \n") << false;
}

void TestServerBearerToken::fromFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("token");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QString error;
    const BearerToken token = BearerToken::fromFile(path, &error);
    QCOMPARE(!token.isNull(), valid);
    if (valid) {
        QVERIFY(token.accepts("Bearer s3cret-token"));
    } else {
        QVERIFY(error.contains(path));
        // No null token lets anyone in.
        QVERIFY(!token.accepts("Bearer "));
    }
}

void TestServerBearerToken::unreadableFileIsNamed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing");
    QString error;
    QVERIFY(BearerToken::fromFile(path, &error).isNull());
    QVERIFY2(error.contains(path), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestServerBearerToken)
#include "tst_serverbearertoken.moc"
