#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/aboutdialog.h"
#include "app/channelcount.h"
#include "app/channelschoice.h"
#include "app/dactabs.h"
#include "app/devicechooser.h"
#include "app/devicepresentation.h"
#include "app/devicestatuspanel.h"
#include "app/offlineeditsquestion.h"
#include "app/remotesidelabel.h"
#include "app/serverdialog.h"
#include "app/stylesheet.h"
#include "app/themeswitch.h"
#include "app/windowgeometry.h"
#include "device/devicesequencer.h"
#include "device/devicesession.h"
#include "device/locallink.h"
#include "device/missingoutputscheck.h"
#include "dsp/response.h"
#include "editors/ak449xpage.h"
#include "editors/channelcontrol.h"
#include "editors/comparebar.h"
#include "editors/crossoverdialog.h"
#include "editors/editmenu.h"
#include "editors/edittools.h"
#include "editors/eqimportdialog.h"
#include "editors/equalizerdialog.h"
#include "editors/filtereditors.h"
#include "editors/inputspage.h"
#include "editors/outputspage.h"
#include "editors/pagesupport.h"
#include "editors/paramtreedialog.h"
#include "editors/pluginchoicedialog.h"
#include "editors/pluginfilewrite.h"
#include "editors/pluginwritingprogress.h"
#include "editors/remotepage.h"
#include "editors/routingpage.h"
#include "editors/sabrepage.h"
#include "editors/undorecorder.h"
#include "params/inputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/screennames.h"
#include "params/settingnodes.h"
#include "widgets/lazytabpages.h"
#include "widgets/messagebox.h"
#include "widgets/parameterbinding.h"
#include "widgets/textfieldfocus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeView>

MainWindow::MainWindow(QWidget *parent)
    : MainWindow(LinkMaker(), parent)
{ }

MainWindow::MainWindow(LinkMaker makeLink, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , m_frequencyGrid(std::make_shared<QVector<FreqPair>>(makeLogGrid(10.0, 30000.0, 0.01)))
    , m_channelCount(channelCount)
    , m_settings(QStringLiteral("Quorvel"), QStringLiteral("ROR Adad"))
{
    // The theme's sheet comes before any widget: widgets made under it are
    // styled once, as they are first shown; a sheet set afterwards would
    // style every one of them again.
    m_themeSwitch = new ThemeSwitch(m_settings, this);
    applyApplicationTheme(m_themeSwitch->storedIsDark());
    // The dialogs and the settings menu come first: the
    // form connects the menu's actions by name. The filter editors are made
    // when first opened.
    m_aboutDialog = new AboutDialog(this);
    m_pluginChoiceDialog = new PluginChoiceDialog(this);
    m_pluginWritingProgress = new PluginWritingProgress(this);
    m_settingsMenu = new QMenu(this);
    buildSettingsMenu();

    ui->setupUi(this);
    // Through QIcon, which takes logo@2x.png on a HiDPI screen.
    ui->logo->setPixmap(QIcon(QStringLiteral(":/images/logo.png")).pixmap(QSize(156, 73)));
    m_lazyPages = new LazyTabPages(ui->tabs);

    m_paramHub = new ParamHub(this);
    m_paramTree = std::make_unique<ParamTree>(m_paramHub, m_frequencyGrid, m_channelCount);
    if (makeLink) {
        m_link = makeLink(m_paramTree.get(), m_paramHub, this);
    } else {
        m_session = new DeviceSession(m_paramTree.get(), m_paramHub, this);
        m_link = new LocalLink(m_session, this);
    }
    m_deviceChooser = new DeviceChooser(
        m_link, this, [this](const QString &text) { statusBar()->showMessage(text); });
    m_filterEditors =
        new FilterEditors(m_paramTree.get(), m_paramHub, m_frequencyGrid, m_channelCount, this);
    addPages();
    ParameterBinding::bindVersionLabels(*m_paramTree, m_aboutDialog->firmwareVersionLabel(),
                                        m_aboutDialog->pluginVersionLabel(), nullptr);
    ParameterBinding::bindPresetAndInputSource(*m_paramTree, ui->presetValue, ui->inputSourceValue);

    m_outputsPage->fill();
    addMuteKeys();
    ui->masterVolumeControl->setMasterMode();
    ui->masterVolumeControl->setMasterNode(m_paramTree.get());
    connectParts();
    addEditTools();
    useCustomPopups();
    m_themeSwitch->applyStored();
    addShortcuts();
    new WindowGeometry(this, &m_settings, QStringLiteral("windowGeometry"));
    m_link->start();
}

MainWindow::~MainWindow()
{
    // The widgets bound to the parameter tree go before it: a field that
    // loses focus as it is destroyed still reports its edit, and nothing may
    // reach the device from here on.
    m_paramHub->blockSignals(true);
    m_paramHub->writeQueue()->blockSignals(true);
    delete takeCentralWidget();
    delete m_filterEditors;
}

void MainWindow::addEditTools()
{
    m_editTools = new EditTools(m_paramTree.get(), m_paramHub, m_link, this);
    // Beside Save and Load, which change the whole setting as well.
    ui->topButtonsLayout->insertWidget(ui->topButtonsLayout->indexOf(ui->saveButton),
                                       m_editTools->bar());
    // Tab in reading order: from the input source on to the bar, then Save.
    CompareBar *bar = m_editTools->bar();
    setTabOrder(ui->inputSourceValue, bar->editButton());
    setTabOrder(bar->editButton(), bar->abButton());
    setTabOrder(bar->abButton(), bar->differencesButton());
    m_editTools->setQuestion([this](const QString &text) { return askYesNo(text); });
    m_editTools->setMessage([this](const QString &text) { showMessage(text); });
    m_editTools->setFileChoice([this] {
        return askPresetFile(this, m_settings, QStringLiteral("Compare with a preset file"),
                             m_presetFileQuestions.open);
    });
    connect(m_editTools, &EditTools::notice, this,
            [this](const QString &text) { statusBar()->showMessage(text); });
    // A drag or an import in an editor is undone where it was made.
    connect(m_filterEditors, &FilterEditors::crossoverDialogMade, this,
            [this](CrossoverDialog *dialog) { m_editTools->menu()->addShortcuts(dialog); });
    connect(m_filterEditors, &FilterEditors::equalizerDialogMade, this,
            [this](EqualizerDialog *dialog) {
                dialog->importDialog()->setUndoRecorder(m_editTools->undo());
                m_editTools->menu()->addShortcuts(dialog);
            });
}

void MainWindow::buildSettingsMenu()
{
    // Object names let the form connect on_action..._triggered by name. F5 is
    // a window shortcut of its own, so the menu only names it. Each entry has
    // a letter of its own, for the keyboard once the menu is open.
    QAction *readAll = m_settingsMenu->addAction(QStringLiteral("   &Read All  (F5)"));
    readAll->setObjectName(QStringLiteral("actionRead_All"));
    // The plugin flow is made with the session, after the menu.
    QAction *writePlugin = m_settingsMenu->addAction(QStringLiteral("   &Write Plugin\u2026"));
    writePlugin->setObjectName(QStringLiteral("actionWrite_Plugin"));
    connect(writePlugin, &QAction::triggered, this, [this] { m_pluginFileWrite->chooseFile(); });
    connect(m_settingsMenu->addAction(QStringLiteral("   Write Plugin from &Catalogue\u2026")),
            &QAction::triggered, this, [this] { m_pluginFileWrite->openCatalogue(); });

    m_readLevelsAction = m_settingsMenu->addAction(QStringLiteral("   Read &Levels"));
    m_readLevelsAction->setCheckable(true);
    m_readLevelsAction->setChecked(false);

    m_darkModeAction = m_settingsMenu->addAction(QStringLiteral("   &Dark mode"));
    m_darkModeAction->setCheckable(true);
    m_themeSwitch->followAction(m_darkModeAction);
    // The theme has keys of its own, which the menu does not show as shortcuts.
    m_darkModeAction->setToolTip(QStringLiteral("Dark theme: F11. Light theme: F12."));
    m_settingsMenu->setToolTipsVisible(true);

    QMenu *service = m_settingsMenu->addMenu(QStringLiteral("   &Service"));
    connect(service->addAction(QStringLiteral("&Reboot")), &QAction::triggered, this,
            &MainWindow::onActionRebootTriggered);
    connect(service->addAction(QStringLiteral("Run &Bootloader")), &QAction::triggered, this,
            &MainWindow::onActionRunBootloaderTriggered);

    // Only offered while a variant is remembered; the next start asks again.
    m_forgetVariantAction = m_settingsMenu->addAction(QStringLiteral("   Forget &variant choice"));
    m_forgetVariantAction->setObjectName(QStringLiteral("actionForgetVariant"));
    m_forgetVariantAction->setVisible(ChannelsChoice::rememberedChannelCount(m_settings) > 0);
    connect(m_forgetVariantAction, &QAction::triggered, this, [this] {
        ChannelsChoice::forgetChoice(m_settings);
        m_forgetVariantAction->setVisible(false);
        statusBar()->showMessage(QStringLiteral("The variant will be asked at the next start."));
    });
    connect(m_settingsMenu->addAction(QStringLiteral("   C&onnect to a server\u2026")),
            &QAction::triggered, this, [this] {
                const ServerChoice current = ServerChoice::load(m_settings);
                const std::optional<ServerChoice> chosen =
                    m_askServer ? m_askServer(current) : ServerDialog::ask(this, current);
                if (!chosen)
                    return;
                chosen->save(m_settings);
                emit serverChosen();
            });
    connect(m_settingsMenu->addAction(QStringLiteral("   &About")), &QAction::triggered, this,
            &MainWindow::onActionAboutTriggered);

    // The menu opens from the right edge of the window.
    m_settingsMenu->setLayoutDirection(Qt::RightToLeft);
}

// The pages in the order of the tabs; all but the first outputs are filled
// when first shown.
void MainWindow::addPages()
{
    const int firstPage = qMin(m_channelCount, 8);
    m_outputsPage = new OutputsPage(m_paramTree.get(), 0, firstPage);
    m_outputsPage2 = new OutputsPage(m_paramTree.get(), 8, m_channelCount - firstPage);
    auto *inputs = new InputsPage(m_paramTree.get(), InputNode::Digital);
    auto *analogInputs = new InputsPage(m_paramTree.get(), InputNode::Analog);
    m_routingPage = new RoutingPage(m_paramTree.get(), m_channelCount);
    auto *sabre = new SabrePage(m_paramTree.get());
    auto *ak449x = new Ak449xPage(m_paramTree.get());
    m_remotePage = new RemotePage(m_paramTree.get(), m_channelCount);

    ui->tabs->addTab(m_outputsPage,
                     m_channelCount > 8 ? QStringLiteral("Outputs 1-8")
                                        : QStringLiteral("Outputs"));
    ui->tabs->addTab(m_outputsPage2,
                     m_channelCount == 12 ? QStringLiteral("Outputs 9-12")
                                          : QStringLiteral("Outputs 9-16"));
    ui->tabs->addTab(inputs, QStringLiteral("D-Inputs"));
    ui->tabs->addTab(analogInputs, QStringLiteral("A-Inputs"));
    ui->tabs->addTab(m_routingPage, QStringLiteral("Routing"));
    ui->tabs->addTab(sabre, QStringLiteral("DAC Sabre"));
    ui->tabs->addTab(ak449x, QStringLiteral("DAC Ak449x"));
    ui->tabs->addTab(m_remotePage, QStringLiteral("Remote"));
    ui->tabs->setTabVisible(1, m_channelCount > 8);
    m_dacTabs = new DacTabs(ui->tabs, m_paramTree->dacModel.get(), this);

    connect(m_outputsPage, &OutputsPage::stripMade, this, &MainWindow::adoptOutputStrip);
    connect(m_outputsPage2, &OutputsPage::stripMade, this, &MainWindow::adoptOutputStrip);
    connect(inputs, &InputsPage::stripMade, this, &MainWindow::adoptStrip);
    connect(analogInputs, &InputsPage::stripMade, this, &MainWindow::adoptStrip);
    if (m_channelCount > 8)
        m_lazyPages->fillOnShow(m_outputsPage2, [this] { m_outputsPage2->fill(); });
    m_lazyPages->fillOnShow(inputs, [inputs] { inputs->fill(); });
    m_lazyPages->fillOnShow(analogInputs, [analogInputs] { analogInputs->fill(); });
    m_lazyPages->fillOnShow(m_routingPage, [this] { m_routingPage->fill(); });
    m_lazyPages->fillOnShow(sabre, [sabre] { sabre->fill(); });
    m_lazyPages->fillOnShow(ak449x, [ak449x] { ak449x->fill(); });
    m_lazyPages->fillOnShow(m_remotePage, [this] { m_remotePage->fill(); });
}

// Muting by key works before the strip's tab was ever opened. A digit meant
// for a number field never mutes: while a field has the focus the keys are
// its own.
void MainWindow::addMuteKeys()
{
    for (int i = 0; i < qMin(m_channelCount, 16); ++i)
        connect(new QShortcut(OutputsPage::muteKey(i), this), &QShortcut::activated, this,
                [this, i] {
                    if (!textFieldHasFocus())
                        outputStrips().at(i)->toggleMute();
                });
}

void MainWindow::adoptOutputStrip(ChannelControl *strip)
{
    // Grouped strips follow each other's edits, across both pages.
    for (ChannelControl *other : qAsConst(m_outputStrips)) {
        connect(other, &ChannelControl::changed, strip, &ChannelControl::on_change,
                Qt::DirectConnection);
        connect(strip, &ChannelControl::changed, other, &ChannelControl::on_change,
                Qt::DirectConnection);
    }
    adoptStrip(strip);
    m_outputStrips.append(strip);
}

const QList<ChannelControl *> &MainWindow::outputStrips()
{
    m_lazyPages->fillNow(m_outputsPage2);
    return m_outputStrips;
}

const QList<QLabel *> &MainWindow::routingLabels() const
{
    return m_routingPage->rowLabels();
}

const QList<QLabel *> &MainWindow::subwooferLabels() const
{
    return m_remotePage->subwooferLabels();
}

void MainWindow::adoptStrip(ChannelControl *strip)
{
    strip->setLevelsLive(m_readLevelsAction->isChecked());
    connect(m_readLevelsAction, &QAction::toggled, strip, &ChannelControl::setLevelsLive);
    connect(strip, &ChannelControl::crossoverEditRequested, m_filterEditors,
            &FilterEditors::openCrossover);
    connect(strip, &ChannelControl::equalizerEditRequested, m_filterEditors,
            &FilterEditors::openEqualizer);
}

void MainWindow::connectParts()
{
    // The probe's tick, then the DAC tab for the model the device reports.
    connect(m_link, &DeviceLink::ticked, m_dacTabs, &DacTabs::onTick);
    connect(m_paramHub, &ParamHub::channelLabelChanged, this, &MainWindow::onChannelLabelChanged);

    // Through the window's own boxes, which tests answer instead.
    PluginFileWrite::Prompts prompts;
    prompts.message = [this](const QString &text) {
        showMessage(text);
    };
    prompts.askYesNo = [this](const QString &text) {
        return askYesNo(text);
    };
    prompts.offerReboot = [this](const QString &text) {
        return offerReboot(text);
    };
    m_pluginFileWrite = new PluginFileWrite(m_link, m_settings, std::move(prompts),
                                            m_pluginChoiceDialog, m_pluginWritingProgress, this);
    connect(this, &MainWindow::connectionStatusChanged, m_pluginChoiceDialog,
            &PluginChoiceDialog::onConnectionStatusChanged);

    connect(m_link, &DeviceLink::connectionStatusChanged, this,
            &MainWindow::onSequencerConnectionChanged);
    auto *statusPanel = new DeviceStatusPanel(m_link, m_paramTree.get(), this);
    statusBar()->addPermanentWidget(statusPanel);
    if (!m_link->remoteHost().isEmpty())
        statusBar()->addPermanentWidget(remoteSideLabel(m_link->remoteHost(), this));
    connect(new MissingOutputsCheck(m_link, m_paramTree.get(), this), &MissingOutputsCheck::found,
            statusPanel, &DeviceStatusPanel::showFailure);
    m_link->setOfflineEditsQuestion(offlineEditsQuestion(this));
    ui->connectButton->setToolTip(connectionIndicator(false).toolTip);
    // It acts when clicked, and the pointer says so as the themes' frame does.
    ui->connectButton->setCursor(Qt::PointingHandCursor);
    connect(m_readLevelsAction, &QAction::toggled, m_link, &DeviceLink::setLevelReading);
    connect(m_readLevelsAction, &QAction::toggled, ui->masterVolumeControl,
            &ChannelControl::setLevelsLive);
    addReadLevelsSwitch();
}

// The menu's "Read Levels" again, where the meters are: at the tab bar's
// right end, over every page of strips.
void MainWindow::addReadLevelsSwitch()
{
    m_readLevelsSwitch = new QCheckBox(QStringLiteral("Read levels"), ui->tabs);
    m_readLevelsSwitch->setObjectName(QStringLiteral("readLevelsSwitch"));
    m_readLevelsSwitch->setToolTip(
        QStringLiteral("Read the signal levels for the meters (also in the settings menu)"));
    m_readLevelsSwitch->setChecked(m_readLevelsAction->isChecked());
    connect(m_readLevelsSwitch, &QCheckBox::toggled, m_readLevelsAction, &QAction::setChecked);
    connect(m_readLevelsAction, &QAction::toggled, m_readLevelsSwitch, &QCheckBox::setChecked);
    ui->tabs->setCornerWidget(m_readLevelsSwitch, Qt::TopRightCorner);
}

void MainWindow::useCustomPopups()
{
    PageSupport::useCustomPopup(ui->presetValue);
    PageSupport::useCustomPopup(ui->inputSourceValue);
}

void MainWindow::addShortcuts()
{
    auto *light = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(light, &QShortcut::activated, m_themeSwitch, &ThemeSwitch::switchToLight);
    auto *dark = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(dark, &QShortcut::activated, m_themeSwitch, &ThemeSwitch::switchToDark);
    auto *readAll = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(readAll, &QShortcut::activated, this, &MainWindow::on_actionRead_All_triggered);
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

void MainWindow::showMessage(const QString &text)
{
    if (m_presentMessage) {
        m_presentMessage(text);
        return;
    }
    // Messages may quote a file's or the device's text: never taken as markup.
    showMessageBox(this, messageIcon(text), text);
}

bool MainWindow::askYesNo(const QString &text)
{
    if (m_askQuestion)
        return m_askQuestion(text);
    QMessageBox box(this);
    prepareMessageBox(box, QMessageBox::Question);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool MainWindow::offerReboot(const QString &text)
{
    if (m_offerReboot)
        return m_offerReboot(text);
    if (m_presentMessage) {
        m_presentMessage(text);
        return false;
    }
    QMessageBox box(this);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.addButton(QMessageBox::Ok);
    QPushButton *reboot = box.addButton(QStringLiteral("Reboot now"), QMessageBox::AcceptRole);
    // OK stays the default: a stray Return must not restart the processor.
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == reboot;
}

QString MainWindow::bootloaderQuestionText()
{
    return QStringLiteral(
        "Run bootloader?\n\n"
        "The processor stops processing audio and waits for new firmware over USB. This "
        "program cannot reach it meanwhile.\n\n"
        "To come back, switch the processor off and on again.");
}

DeviceSequencer *MainWindow::sequencer() const
{
    return m_session ? m_session->sequencer() : nullptr;
}

void MainWindow::on_actionRead_All_triggered()
{
    m_link->readAll();
}

void MainWindow::on_connectButton_clicked()
{
    // Without a device, look for it now rather than at the next tick.
    if (m_link->isConnected())
        m_link->readAll();
    else
        m_link->lookNow();
}

void MainWindow::onActionRebootTriggered(bool)
{
    if (askYesNo(QStringLiteral("Reboot device?")))
        m_link->reboot();
}

void MainWindow::onActionRunBootloaderTriggered(bool)
{
    if (askYesNo(bootloaderQuestionText()))
        m_link->runBootloader();
}

void MainWindow::onActionAboutTriggered(bool)
{
    m_aboutDialog->show();
    m_aboutDialog->raise();
    m_aboutDialog->activateWindow();
}

void MainWindow::on_saveButton_clicked()
{
    PresetFileNotice notice;
    savePresetInteractively(this, m_settings, *m_paramTree, m_presetFileQuestions.save, &notice);
    showPresetNotice(notice);
}

void MainWindow::on_loadButton_clicked()
{
    PresetFileNotice notice;
    QString chosen;
    const PresetFileQuestion ask = [this, &chosen](QWidget *parent, const QString &caption,
                                                   const QString &directory,
                                                   const QString &filter) {
        chosen = m_presetFileQuestions.open(parent, caption, directory, filter);
        return chosen;
    };
    // The whole load is one step, named after the file once it is chosen.
    UndoRecorder *undo = m_editTools->undo();
    undo->beginStep(QString());
    loadPresetInteractively(
        this, m_settings, *m_paramTree, [this] { m_link->writeAll(); }, ask, nullptr, &notice);
    undo->endStep(QStringLiteral("loading %1").arg(QFileInfo(chosen).fileName()));
    showPresetNotice(notice);
}

void MainWindow::showPresetNotice(const PresetFileNotice &notice)
{
    if (!notice.status.isEmpty())
        statusBar()->showMessage(notice.status);
    if (!notice.message.isEmpty())
        showMessage(notice.message);
}

ParamTreeDialog *MainWindow::paramTreeDialog()
{
    if (!m_paramTreeDialog) {
        m_paramTreeDialog = std::make_unique<ParamTreeDialog>();
        m_paramTreeDialog->setTree(m_paramTree.get());
        m_paramTreeDialog->view()->setDisabled(m_link->isEditingBlocked());
        connect(m_link, &DeviceLink::editingBlockedChanged, m_paramTreeDialog->view(),
                &QWidget::setDisabled);
    }
    return m_paramTreeDialog.get();
}

void MainWindow::onChannelLabelChanged(int channelIndex, const QString &text)
{
    if (channelIndex < 0)
        return;
    if (channelIndex < m_outputStrips.size())
        m_outputStrips.at(channelIndex)->setLabelTitle(text);
    m_routingPage->showChannelLabel(channelIndex, text);
    m_remotePage->showChannelLabel(channelIndex, text);
}

void MainWindow::onSequencerConnectionChanged(bool connected)
{
    const ConnectionIndicator indicator = connectionIndicator(connected);
    ui->connectButton->setText(indicator.text);
    ui->connectButton->setStyleSheet(indicator.styleSheet);
    ui->connectButton->setToolTip(indicator.toolTip);
    // The next tick hides both DAC tabs until the read-all brings the model.
    m_dacTabs->onConnectionChanged();
    emit connectionStatusChanged(connected);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        ui->tabs->setCurrentIndex(0);
        // The keyboard starts on the tabs: an arrow key pressed at once
        // changes the page, never a setting of the device.
        ui->tabs->tabBar()->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused->window() == this)
        focused->clearFocus();
    QMainWindow::mousePressEvent(event);
}
