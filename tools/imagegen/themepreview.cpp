// Renders the windows and a gallery of themed widgets in both themes to PNGs,
// for looking at the style sheets and images without a device:
//   ror-theme-preview <output dir>
// Settings go to a temporary directory, never to the user's store.

#include "app/channelschoice.h"
#include "app/mainwindow.h"
#include "app/stylesheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

QPushButton *makeButton(const QString &text, const char *className, bool checkable = false,
                        bool checked = false)
{
    auto *button = new QPushButton(text);
    button->setProperty("className", className);
    button->setCheckable(checkable);
    button->setChecked(checked);
    return button;
}

QGroupBox *makeStrip(int number, bool muted, bool inverted)
{
    auto *strip = new QGroupBox(QStringLiteral("  Output %0  ").arg(number));
    strip->setFont(QFont(QStringLiteral("Roboto"), 10));
    auto *layout = new QVBoxLayout(strip);
    auto *group = new QCheckBox(QStringLiteral("Group"));
    group->setProperty("className", "group-checkbox");
    group->setChecked(number % 2 == 0);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    auto *mute = makeButton(QString(), "mute-button", true, muted);
    mute->setIconSize(QSize(22, 20));
    auto *invert = makeButton(QString(), "invert-button", true, inverted);
    invert->setIconSize(QSize(31, 19));
    buttons->addWidget(mute);
    buttons->addWidget(invert);
    layout->addLayout(buttons);
    auto *fader = new QSlider(Qt::Vertical);
    fader->setRange(0, 100);
    fader->setValue(30 + 20 * number);
    fader->setMinimumHeight(150);
    layout->addWidget(fader, 0, Qt::AlignHCenter);
    auto *volume = new QDoubleSpinBox;
    volume->setSuffix(QStringLiteral(" dB"));
    volume->setRange(-60.0, 0.0);
    volume->setValue(-6.5);
    layout->addWidget(volume);
    layout->addWidget(makeButton(QStringLiteral("Xover"), "xover-button"));
    layout->addWidget(makeButton(QStringLiteral("PEQ"), "peq-button"));
    return strip;
}

// Stand-ins for the roles the sheets style, named as the real window names them.
QMainWindow *makeGallery()
{
    auto *window = new QMainWindow;
    window->resize(900, 600);
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);

    auto *top = new QHBoxLayout;
    auto *preset = new QComboBox;
    preset->setProperty("className", "preset-combobox");
    preset->addItems({QStringLiteral("Preset 1"), QStringLiteral("Preset 2")});
    preset->setToolTip(QStringLiteral("Current Preset"));
    top->addWidget(new QLabel(QStringLiteral("Preset")));
    top->addWidget(preset);
    top->addWidget(makeButton(QStringLiteral("Save"), "top-button"));
    top->addWidget(makeButton(QStringLiteral("Load"), "top-button"));
    auto *connect = makeButton(QStringLiteral("Connecting"), "top-button");
    connect->setObjectName(QStringLiteral("connectButton"));
    top->addWidget(connect);
    top->addStretch();
    auto *settings = new QPushButton;
    settings->setObjectName(QStringLiteral("settingsButton"));
    settings->setIcon(QIcon(QStringLiteral(":/images/zero.png")));
    settings->setIconSize(QSize(28, 28));
    top->addWidget(settings);
    layout->addLayout(top);

    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("tabsFrame"));
    auto *frameLayout = new QVBoxLayout(frame);
    auto *tabs = new QTabWidget;
    auto *outputs = new QWidget;
    auto *strips = new QHBoxLayout(outputs);
    strips->addWidget(makeStrip(1, false, false));
    strips->addWidget(makeStrip(2, true, true));
    auto *routing = new QWidget;
    auto *grid = new QGridLayout(routing);
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(QStringLiteral("Output %0").arg(row + 1)), row, 0);
        for (int column = 0; column < 4; ++column) {
            auto *box = new QCheckBox;
            box->setProperty("className", "routing-checkbox");
            box->setChecked(row == column);
            grid->addWidget(box, row, column + 1);
        }
    }
    strips->addWidget(routing);
    tabs->addTab(outputs, QStringLiteral("Outputs 1-8"));
    tabs->addTab(new QWidget, QStringLiteral("Inputs"));
    tabs->addTab(new QWidget, QStringLiteral("Routing"));
    frameLayout->addWidget(tabs);
    layout->addWidget(frame);
    auto *harmonic = new QSlider(Qt::Horizontal);
    harmonic->setRange(-100, 100);
    harmonic->setValue(40);
    layout->addWidget(harmonic);
    window->setCentralWidget(central);
    return window;
}

bool save(QWidget *widget, const QString &dir, const QString &name)
{
    widget->show();
    QApplication::processEvents();
    const QString path = QDir(dir).filePath(name);
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output dir>\n", argv[0]);
        return 2;
    }
    QFontDatabase::addApplicationFont(QStringLiteral(":Roboto-Regular.ttf"));
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);

    bool ok = true;
    for (const bool dark : {false, true}) {
        const QString suffix = dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png");
        QSettings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"))
            .setValue(QStringLiteral("theme"), dark ? "dark" : "light");

        int count = 8;
        ChannelsChoice choice(nullptr, &count);
        ok &= save(&choice, dir, QStringLiteral("choice") + suffix);
        choice.close();

        MainWindow window;
        ok &= save(&window, dir, QStringLiteral("mainwindow") + suffix);
        window.settingsMenu()->popup(window.mapToGlobal(QPoint(400, 100)));
        ok &= save(window.settingsMenu(), dir, QStringLiteral("menu") + suffix);
        window.settingsMenu()->hide();
        window.close();

        std::unique_ptr<QMainWindow> gallery(makeGallery());
        if (dark)
            applyBlueStyle(gallery.get());
        else
            applyLightStyle(gallery.get());
        ok &= save(gallery.get(), dir, QStringLiteral("gallery") + suffix);
    }
    return ok ? 0 : 1;
}
