#include "dsp/eqtextparser.h"
#include "params/eqtextfile.h"

#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

class TestEqTextFile : public QObject
{
    Q_OBJECT

private slots:
    void readsAFile();
    void tenMegabytesAreRefusedUnread();
    void missingFile();

private:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    QTemporaryDir m_dir;
};

void TestEqTextFile::readsAFile()
{
    const QString path = write(QStringLiteral("eq.txt"),
                               "Preamp: -2 dB\r\nFilter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\r\n");
    QVERIFY(!path.isEmpty());
    const EqTextDocument doc = readEqTextFile(path);
    QVERIFY(doc.refusal.isEmpty());
    QCOMPARE(doc.filters.size(), 1);
    QCOMPARE(doc.preampDb, -2.0);
}

void TestEqTextFile::tenMegabytesAreRefusedUnread()
{
    // A sparse file: its size alone refuses it, nothing is read.
    const QString path = m_dir.filePath(QStringLiteral("huge.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(10 * 1024 * 1024));
    file.close();
    const EqTextDocument doc = readEqTextFile(path);
    QVERIFY2(doc.refusal.contains(QStringLiteral("larger than 1 MB")), qPrintable(doc.refusal));
    QVERIFY(doc.filters.isEmpty());
}

void TestEqTextFile::missingFile()
{
    const EqTextDocument doc = readEqTextFile(m_dir.filePath(QStringLiteral("none.txt")));
    QVERIFY(!doc.refusal.isEmpty());
}

QTEST_GUILESS_MAIN(TestEqTextFile)
#include "tst_eqtextfile.moc"
