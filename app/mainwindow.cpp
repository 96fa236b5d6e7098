#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "channelcount.h"
#include "stylesheet.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>

namespace {
const QString themeKey = QStringLiteral("theme");
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , m_settingsMenu(new QMenu(this))
    , m_channelCount(channelCount)
    , m_settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"))
{
    ui->setupUi(this);
    ui->outputChannelsPlaceholder->setText(tr("%1 output channels").arg(m_channelCount));
    buildSettingsMenu();
    applyStoredTheme();
    addThemeShortcuts();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildSettingsMenu()
{
    m_darkModeAction = m_settingsMenu->addAction(tr("   Dark mode"));
    m_darkModeAction->setCheckable(true);
    connect(m_darkModeAction, &QAction::toggled, this, &MainWindow::changestyle);
    // The menu opens from the right edge of the window.
    m_settingsMenu->setLayoutDirection(Qt::RightToLeft);
}

void MainWindow::addThemeShortcuts()
{
    auto *light = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(light, &QShortcut::activated, this, &MainWindow::reloadStyle);
    auto *dark = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(dark, &QShortcut::activated, this, &MainWindow::reloadStyleblue);
}

void MainWindow::applyStoredTheme()
{
    // Anything but exactly "dark" means light; writing it back turns a missing
    // or unknown value into "light".
    if (m_settings.value(themeKey).toString() == QLatin1String("dark"))
        reloadStyleblue();
    else
        reloadStyle();
}

void MainWindow::reloadStyle()
{
    if (applyLightStyle(this))
        m_settings.setValue(themeKey, QStringLiteral("light"));
}

void MainWindow::reloadStyleblue()
{
    if (!applyBlueStyle(this))
        return;
    m_settings.setValue(themeKey, QStringLiteral("dark"));
    // Checking an unchecked action comes back here once through changestyle;
    // the second pass finds it checked and stops.
    m_darkModeAction->setChecked(true);
}

void MainWindow::changestyle(bool bw)
{
    if (bw)
        reloadStyleblue();
    else
        reloadStyle();
}

QPoint MainWindow::settingsMenuPosition(const QRect &buttonRect, int menuWidth)
{
    return QPoint(buttonRect.x() + buttonRect.width() - menuWidth,
                  buttonRect.y() + buttonRect.height() - 2);
}

void MainWindow::on_settingsButton_clicked()
{
    const QRect button(ui->settingsButton->mapToGlobal(QPoint(0, 0)), ui->settingsButton->size());
    m_settingsMenu->popup(settingsMenuPosition(button, m_settingsMenu->sizeHint().width()));
}
