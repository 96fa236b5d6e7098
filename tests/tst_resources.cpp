#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

// The resources compiled into every executable: each file at its path, each
// image at the size its widget reserves for it, and every image the style
// sheets name present.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void imageHasItsSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        // zero.png only reserves the settings button's icon size; its picture
        // comes from the style sheet, so it may be empty.
        QTest::addColumn<bool>("mayBeBlank");

        const struct
        {
            const char *path;
            int width, height;
            bool mayBeBlank;
        } table[] = {
            {":/images/checkbox_checked.png", 18, 18, false},
            {":/images/checkbox_unchecked.png", 18, 18, false},
            {":/images/unmuted.png", 22, 20, false},
            {":/images/muted.png", 22, 20, false},
            {":/images/unmuted_blue.png", 22, 20, false},
            {":/images/not_inverted.png", 31, 19, false},
            {":/images/not_inverted_blue.png", 31, 19, false},
            {":/images/inverted.png", 31, 19, false},
            {":/images/combobox_arrow.png", 10, 7, false},
            {":/images/combobox_arrow_blue.png", 12, 8, false},
            {":/images/up_arrow_blue.png", 11, 6, false},
            {":/images/down_arrow_blue.png", 11, 6, false},
            {":/images/settings.png", 28, 28, false},
            {":/images/settings_blue.png", 28, 28, false},
            {":/images/logo.png", 156, 73, false},
            {":/images/zero.png", 28, 28, true},
            {":/images/exit.png", 20, 19, false},
        };
        for (const auto &row : table) {
            const QString path = QString::fromLatin1(row.path);
            QTest::newRow(row.path) << path << QSize(row.width, row.height) << row.mayBeBlank;
            // Each at twice its size for HiDPI screens, which Qt picks by name.
            const QString hiDpi =
                QString(path).replace(QStringLiteral(".png"), QStringLiteral("@2x.png"));
            QTest::newRow(qPrintable(hiDpi))
                << hiDpi << QSize(2 * row.width, 2 * row.height) << row.mayBeBlank;
        }
    }

    void imageHasItsSize()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(bool, mayBeBlank);

        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QImage image(path);
        QVERIFY2(!image.isNull(), "not a readable image");
        QCOMPARE(image.size(), size);
        if (mayBeBlank)
            return;
        // Icons sit on coloured buttons: they need transparency around the
        // glyph and a visible glyph.
        QVERIFY(image.hasAlphaChannel());
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        QVERIFY2(opaque > 0, "the image draws nothing");
    }

    void fontRegistersAsRoboto()
    {
        QVERIFY(QFile::exists(":/Roboto-Regular.ttf"));
        const int id = QFontDatabase::addApplicationFont(":/Roboto-Regular.ttf");
        QVERIFY(id >= 0);
        QCOMPARE(QFontDatabase::applicationFontFamilies(id).value(0), QStringLiteral("Roboto"));
        QFontDatabase::removeApplicationFont(id);
    }

    void styleSheetImagesExist_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("light") << ":/light.qss";
        QTest::newRow("blue") << ":/blue.qss";
    }

    void styleSheetImagesExist()
    {
        QFETCH(QString, sheet);
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(!text.trimmed().isEmpty());

        // A misspelt url() shows no picture and no error at run time.
        QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
        int count = 0;
        for (auto it = url.globalMatch(text); it.hasNext(); ++count) {
            const QString path = it.next().captured(1).trimmed();
            QVERIFY2(path.startsWith(QLatin1String(":/")), qPrintable(path));
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        }
        QVERIFY(count > 0);
    }

    // The mute and polarity buttons get their pictures only from the sheets.
    void styleSheetsGiveButtonIcons_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("images");
        QTest::newRow("light") << ":/light.qss"
                               << QStringList {"unmuted.png",          "muted.png",
                                               "not_inverted.png",     "inverted.png",
                                               "settings.png",         "combobox_arrow.png",
                                               "checkbox_checked.png", "checkbox_unchecked.png"};
        QTest::newRow("blue") << ":/blue.qss"
                              << QStringList {"unmuted_blue.png",      "muted.png",
                                              "not_inverted_blue.png", "inverted.png",
                                              "settings_blue.png",     "combobox_arrow_blue.png",
                                              "up_arrow_blue.png",     "down_arrow_blue.png",
                                              "checkbox_checked.png",  "checkbox_unchecked.png"};
    }

    void styleSheetsGiveButtonIcons()
    {
        QFETCH(QString, sheet);
        QFETCH(QStringList, images);
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString &image : images)
            QVERIFY2(text.contains(QStringLiteral("url(:/images/") + image + ')'),
                     qPrintable(image));
    }
};

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
