#include "app/channelcount.h"
#include "app/mainwindow.h"
#include "support/testsettings.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QSettings>
#include <QTabWidget>
#include <QtTest>

#include <cmath>
#include <memory>

// Every control of the main window that takes the keyboard focus shows that
// it has it, in both themes: the focused picture differs from the unfocused
// one in at least half a one-pixel ring around the control's rectangle (which
// takes in its margins), each pixel changed with a contrast of 3:1 or more
// (as WCAG measures contrast).

namespace {

double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb))
        + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// Pixels whose colour changed with a contrast of at least 3:1.
int markedPixels(const QImage &before, const QImage &after)
{
    int count = 0;
    const int width = qMin(before.width(), after.width());
    const int height = qMin(before.height(), after.height());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            count += contrast(before.pixel(x, y), after.pixel(x, y)) >= 3.0;
    return count;
}

QString describe(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    for (const QObject *object = widget; object; object = object->parent()) {
        if (!object->objectName().isEmpty() && !object->objectName().startsWith("qt_")) {
            text += QLatin1Char(' ') + object->objectName();
            break;
        }
    }
    return text;
}

} // namespace

class TestFocusMarks : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_settings.clear(); }
    void everyFocusableControlShowsTheFocus_data();
    void everyFocusableControlShowsTheFocus();

private:
    TestSettings m_settings;
};

void TestFocusMarks::everyFocusableControlShowsTheFocus_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("page");

    for (const char *theme : {"light", "dark"})
        for (const char *page : {"outputTab", "remoteTab", "sabreTab", "routingTab"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(theme, page)))
                << QString::fromLatin1(theme) << QString::fromLatin1(page);
}

void TestFocusMarks::everyFocusableControlShowsTheFocus()
{
    QFETCH(QString, theme);
    QFETCH(QString, page);

    QSettings("Quorvel", "ROR Adad").setValue("theme", theme);
    channelCount = 8;
    MainWindow window;
    window.resize(1280, 720);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabs"));
    QWidget *tab = tabs->findChild<QWidget *>(page);
    tabs->setTabVisible(tabs->indexOf(tab), true);
    tabs->setCurrentWidget(tab);
    QVERIFY(tab->isVisible());
    // Pages are filled when first shown; let them lay out.
    QApplication::processEvents();

    QStringList unmarked;
    int checked = 0;
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != &window
            || (widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || widget->focusProxy())
            continue;
        // Only what lies within the window's picture, whole.
        const QRect area = QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        if (!window.rect().contains(area)
            || widget->visibleRegion().boundingRect() != widget->rect())
            continue;
        // Others have no page or controls on this tab: once is enough.
        if (page != QLatin1String("outputTab") && !tab->isAncestorOf(widget))
            continue;
        window.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        const QRect around = area.adjusted(-3, -3, 3, 3) & window.rect();
        const QImage before = window.grab(around).toImage();
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY2(widget->hasFocus(), qPrintable(describe(widget)));
        QApplication::processEvents();
        const QImage after = window.grab(around).toImage();
        ++checked;
        const int ring = 2 * (widget->width() + widget->height());
        const int marked = markedPixels(before, after);
        if (marked < ring / 2)
            unmarked << QStringLiteral("%1 (%2 of %3)").arg(describe(widget)).arg(marked).arg(ring);
    }
    QVERIFY(checked >= 4);
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestFocusMarks)
#include "tst_focusmarks.moc"
