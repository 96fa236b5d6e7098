// Renders volume faders with their meters, and the preset pop-up, in both
// themes to PNG files, to check the printed scale against the handle by eye.
//
//   fadershot <output directory>
//
// Build it against rorcore and the resource object (see tools/fadershot.sh).

#include "widgets/customcombobox.h"
#include "widgets/volumeslider.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString readSheet(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A row of faders at the scale's marks and in between, with varied levels.
QWidget *buildStrips(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName("tabsFrame");
    auto *layout = new QHBoxLayout(row);
    const double values[] = {3.0, 0.0, -6.0, -21.0, -60.0, -120.0};
    const double levels[] = {3.0, -1.0, -4.0, -12.0, -40.0, -150.0};
    for (int i = 0; i < 6; ++i) {
        auto *column = new QWidget(row);
        auto *columnLayout = new QVBoxLayout(column);
        auto *fader = new VolumeSlider(column);
        fader->setFont(QFont("Roboto", 10));
        fader->setValueSilently(values[i]);
        fader->setLevelSilently(levels[i]);
        fader->setMinimumSize(90, 380);
        columnLayout->addWidget(fader);
        columnLayout->addWidget(new QLabel(QString("%1 dB").arg(values[i]), column));
        layout->addWidget(column);
    }
    return row;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setStyle("Fusion");
    QApplication app(argc, argv);
    QFontDatabase::addApplicationFont(":/Roboto-Regular.ttf");
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(".");

    for (const QString &theme : {QString("light"), QString("blue")}) {
        app.setStyleSheet(readSheet(":/" + theme + ".qss"));
        QDialog window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(buildStrips(&window));
        window.resize(640, 460);
        window.show();
        app.processEvents();
        window.grab(); // first pass lays out the sliders' rectangles
        window.grab().save(outDir + "/fader-" + theme + ".png");

        // The preset list with its pop-up of styled buttons.
        auto *presets = new CustomComboBox(&window);
        presets->setProperty("className", "preset-combobox");
        presets->addItems({"Preset 1", "Preset 2", "Preset 3", "Preset 4"});
        presets->setCurrentIndexSilently(1);
        presets->setCustomPopup(true);
        presets->setPopupClassPrefix("preset-popup-");
        presets->setGeometry(20, 20, 160, 36);
        presets->show();
        presets->showPopup();
        app.processEvents();
        presets->popupFrame()->grab().save(outDir + "/presets-" + theme + ".png");
        presets->hidePopup();
    }
    return 0;
}
