#include "app/mainwindow.h"
#include "ui_ak449xpage.h"
#include "ui_mainwindow.h"
#include "ui_remotepage.h"
#include "ui_sabrepage.h"

#include "app/aboutdialog.h"
#include "app/channelcount.h"
#include "app/channelschoice.h"
#include "app/devicechooser.h"
#include "app/devicepresentation.h"
#include "app/devicestatuspanel.h"
#include "app/offlineeditsquestion.h"
#include "app/remotesidelabel.h"
#include "app/serverdialog.h"
#include "app/stylesheet.h"
#include "app/windowgeometry.h"
#include "device/devicesequencer.h"
#include "device/locallink.h"

#include "app/presetfiledialogs.h"
#include "device/devicesession.h"
#include "device/missingoutputscheck.h"
#include "device/plugintransfer.h"
#include "dsp/response.h"
#include "editors/channelcontrol.h"
#include "editors/crossoverdialog.h"
#include "editors/equalizerdialog.h"
#include "editors/paramtreedialog.h"
#include "editors/pluginchoicedialog.h"
#include "editors/pluginwritingprogress.h"
#include "params/boundedfile.h"
#include "params/inputnode.h"
#include "params/labelnode.h"
#include "params/outputnode.h"
#include "params/paramhub.h"
#include "params/paramtree.h"
#include "params/presetfile.h"
#include "params/screennames.h"
#include "params/sourcesnode.h"
#include "widgets/customcheckbox.h"
#include "widgets/customcombobox.h"
#include "widgets/custompushbutton.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/customslider.h"
#include "widgets/filedialogs.h"
#include "widgets/lazytabpages.h"
#include "widgets/messagebox.h"
#include "widgets/parameterbinding.h"
#include "widgets/stickyheadings.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeView>

namespace {

const QString themeKey = QStringLiteral("theme");

// The digit keys of outputs 1-8; Shift with the same digits for 9-16.
QKeySequence muteKey(int output)
{
    const int digit = Qt::Key_1 + output % 8;
    return QKeySequence(output < 8 ? digit : int(Qt::SHIFT) + digit);
}

} // namespace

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
    applyApplicationTheme(storedThemeIsDark());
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
    makeScrollAreasTransparent();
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
    ParameterBinding::bindVersionLabels(*m_paramTree, m_aboutDialog->firmwareVersionLabel(),
                                        m_aboutDialog->pluginVersionLabel(), ui->dacModelLabel);
    ParameterBinding::bindPresetAndInputSource(*m_paramTree, ui->presetValue, ui->inputSourceValue);

    addOutputStrips();
    showOutputTabs();
    addInputStrips();
    addRoutingMatrix();
    bindDacAndRemote();
    connectParts();
    useCustomPopups();
    applyStoredTheme();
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
    delete m_equalizerDialog;
    delete m_crossoverDialog;
}

// The 16 x 14 routing matrix and the subwoofer list would make the window
// taller than a laptop screen, and twelve strips or long labels wider than a
// 1280-pixel one; they scroll instead, on the theme's own background.
void MainWindow::makeScrollAreasTransparent()
{
    for (QScrollArea *area : {ui->outputScrollArea, ui->output2ScrollArea, ui->inputScrollArea,
                              ui->analogInputScrollArea, ui->routingScrollArea}) {
        area->viewport()->setAutoFillBackground(false);
        area->widget()->setAutoFillBackground(false);
        // No stop of its own for Tab, and no focus from a click on its
        // background: a focused control scrolls itself into view.
        area->setFocusPolicy(Qt::NoFocus);
    }
}

bool MainWindow::textFieldHasFocus()
{
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return false;
    return qobject_cast<const QLineEdit *>(focused)
        || qobject_cast<const QAbstractSpinBox *>(focused)
        || qobject_cast<const QAbstractSpinBox *>(focused->parentWidget())
        || qobject_cast<const QTextEdit *>(focused)
        || qobject_cast<const QPlainTextEdit *>(focused);
}

void MainWindow::buildSettingsMenu()
{
    // Object names let the form connect on_action..._triggered by name. F5 is
    // a window shortcut of its own, so the menu only names it. Each entry has
    // a letter of its own, for the keyboard once the menu is open.
    QAction *readAll = m_settingsMenu->addAction(QStringLiteral("   &Read All  (F5)"));
    readAll->setObjectName(QStringLiteral("actionRead_All"));
    QAction *writePlugin = m_settingsMenu->addAction(QStringLiteral("   &Write Plugin\u2026"));
    writePlugin->setObjectName(QStringLiteral("actionWrite_Plugin"));
    connect(m_settingsMenu->addAction(QStringLiteral("   Write Plugin from &Catalogue\u2026")),
            &QAction::triggered, this, &MainWindow::openPluginCatalogue);

    m_readLevelsAction = m_settingsMenu->addAction(QStringLiteral("   Read &Levels"));
    m_readLevelsAction->setCheckable(true);
    m_readLevelsAction->setChecked(false);

    m_darkModeAction = m_settingsMenu->addAction(QStringLiteral("   &Dark mode"));
    m_darkModeAction->setCheckable(true);
    connect(m_darkModeAction, &QAction::toggled, this, &MainWindow::changestyle);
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

void MainWindow::addOutputStrips()
{
    // Stretches before and after every strip spread the strips evenly.
    ui->outputChannels->addStretch();
    ui->outputChannels2->addStretch();
    for (int i = 0; i < qMin(m_channelCount, 8); ++i)
        addOutputStrip(i);
    if (m_channelCount > 8)
        m_lazyPages->fillOnShow(ui->outputTab2, [this] {
            for (int i = 8; i < m_channelCount; ++i)
                addOutputStrip(i);
        });
    // Muting by key works before the strip's tab was ever opened. A digit
    // meant for a number field never mutes: while a field has the focus the
    // keys are its own.
    for (int i = 0; i < qMin(m_channelCount, 16); ++i)
        connect(new QShortcut(muteKey(i), this), &QShortcut::activated, this, [this, i] {
            if (!textFieldHasFocus())
                outputStrips().at(i)->toggleMute();
        });
}

void MainWindow::addOutputStrip(int index)
{
    const bool firstTab = index <= 7;
    auto *strip = new ChannelControl(QStringLiteral("  Output %0  ").arg(index + 1), false,
                                     firstTab ? ui->outputContents : ui->output2Contents);
    strip->setOutputNode(m_paramTree->output(index));
    if (index < 16)
        strip->muteButton()->setToolTip(
            QStringLiteral("Mute (key %1)").arg(muteKey(index).toString(QKeySequence::NativeText)));
    if (!m_paramTree->output(index)->label->text().isEmpty())
        strip->setLabelTitle(channelLabel(index));
    QBoxLayout *row = firstTab ? ui->outputChannels : ui->outputChannels2;
    row->addWidget(strip);
    row->addStretch();
    connect(strip, &ChannelControl::titlePressed, this, &MainWindow::onOutputTitlePressed);
    // Grouped strips follow each other's edits.
    for (ChannelControl *other : qAsConst(m_outputStrips)) {
        connect(other, &ChannelControl::changed, strip, &ChannelControl::on_change,
                Qt::DirectConnection);
        connect(strip, &ChannelControl::changed, other, &ChannelControl::on_change,
                Qt::DirectConnection);
    }
    followLevelReading(strip);
    m_outputStrips.append(strip);
}

const QList<ChannelControl *> &MainWindow::outputStrips()
{
    m_lazyPages->fillNow(ui->outputTab2);
    return m_outputStrips;
}

void MainWindow::followLevelReading(ChannelControl *strip)
{
    strip->setLevelsLive(m_readLevelsAction->isChecked());
    connect(m_readLevelsAction, &QAction::toggled, strip, &ChannelControl::setLevelsLive);
}

QString MainWindow::channelLabel(int index) const
{
    const QString text = m_paramTree->output(index)->label->text();
    return text.isEmpty() ? QStringLiteral("Output %1").arg(index + 1) : text;
}

void MainWindow::showOutputTabs()
{
    ui->tabs->setTabVisible(1, m_channelCount > 8);
    if (m_channelCount > 8)
        ui->tabs->setTabText(0, QStringLiteral("Outputs 1-8"));
    if (m_channelCount == 12)
        ui->tabs->setTabText(1, QStringLiteral("Outputs 9-12"));
}

void MainWindow::addInputStrips()
{
    m_lazyPages->fillOnShow(ui->inputTab, [this] { addInputStrips(InputNode::Digital); });
    m_lazyPages->fillOnShow(ui->analogInputTab, [this] { addInputStrips(InputNode::Analog); });
    ui->tabs->setTabVisible(3, true);
}

void MainWindow::addInputStrips(int kind)
{
    const bool digital = kind == InputNode::Digital;
    const QStringList names = inputNames();
    const QList<InputNode *> inputs = m_paramTree->inputs();
    for (int i = 0; i < inputs.size(); ++i) {
        if (inputs.at(i)->kind != kind)
            continue;
        auto *strip = new ChannelControl(QStringLiteral("  %1  ").arg(names.at(i)), true,
                                         digital ? ui->inputContents : ui->analogInputContents);
        strip->setInputNode(inputs.at(i));
        (digital ? ui->inputChannels : ui->analogInputChannels)->addWidget(strip);
        followLevelReading(strip);
    }
}

QStringList MainWindow::inputNames() const
{
    return ScreenNames::inputNames(*m_paramTree);
}

void MainWindow::addRoutingMatrix()
{
    m_lazyPages->fillOnShow(ui->routingTab, [this] { fillRoutingMatrix(); });
}

void MainWindow::fillRoutingMatrix()
{
    const QStringList headings = inputNames();

    // The headings fill their cells with the surface colour: the cells scroll
    // beneath them while they stay in view.
    const auto heading = [this](const QString &text, Qt::Alignment alignment) {
        auto *label = new QLabel(text, ui->routingContents);
        label->setProperty("className", QStringLiteral("routing-heading"));
        label->setAlignment(alignment | Qt::AlignVCenter);
        return label;
    };
    ui->routingTable->addWidget(heading(QString(), Qt::AlignLeft), 0, 0);
    for (int c = 0; c < headings.size(); ++c)
        ui->routingTable->addWidget(heading(headings.at(c), Qt::AlignHCenter), 0, c + 1);
    for (int r = 0; r < m_channelCount; ++r) {
        QLabel *rowLabel = heading(channelLabel(r), Qt::AlignLeft);
        // It shows the channel label from the device: never markup.
        rowLabel->setTextFormat(Qt::PlainText);
        ui->routingTable->addWidget(rowLabel, r + 1, 0);
        m_routingLabels.append(rowLabel);
        SourcesNode *sources = m_paramTree->output(r)->sources;
        for (int c = 0; c < headings.size(); ++c) {
            auto *box = new CustomCheckBox(ui->routingContents);
            box->setProperty("className", QStringLiteral("routing-checkbox"));
            ui->routingTable->addWidget(box, r + 1, c + 1, Qt::AlignCenter);
            ParameterBinding::bindRoutingSwitch(sources, c, box);
        }
        nameOutputSwitches(r);
    }
    new StickyHeadings(ui->routingScrollArea, ui->routingTable);
    // Each switch names its output and input; the grid says what it is.
    ui->routingContents->setAccessibleName(QStringLiteral("Routing: outputs by inputs"));
}

void MainWindow::bindDacAndRemote()
{
    // The timer shows the DAC tab that matches the model the device reports.
    ui->dacModelLabel->hide();
    ui->tabs->setTabVisible(DacTabChoice::SabreTab, false);
    ui->tabs->setTabVisible(DacTabChoice::Ak449xTab, false);
    ui->masterVolumeControl->setMasterMode();
    ui->masterVolumeControl->setMasterNode(m_paramTree.get());
    m_lazyPages->fillOnShow(ui->sabreTab, [this] { fillSabrePage(); });
    m_lazyPages->fillOnShow(ui->ak449xTab, [this] { fillAk449xPage(); });
    m_lazyPages->fillOnShow(ui->remoteTab, [this] { fillRemotePage(); });
}

// The pages' forms fill a widget each, put before anything the page holds
// already (the DAC model label, which the timer reads from the start).
template<typename Form> Form *MainWindow::fillPage(QWidget *page, std::unique_ptr<Form> &form)
{
    form = std::make_unique<Form>();
    auto *contents = new QWidget(page);
    form->setupUi(contents);
    qobject_cast<QBoxLayout *>(page->layout())->insertWidget(0, contents);
    return form.get();
}

void MainWindow::fillSabrePage()
{
    Ui::SabrePage *form = fillPage(ui->sabreTab, m_sabrePage);
    useCustomPopup(form->sabreFilterSettingsValue);
    ParameterBinding::bindSabre(*m_paramTree, form->sabreFilterSettingsValue,
                                form->sabre2ndHarmonicValue, form->sabre2ndHarmonicSlider,
                                form->sabre3rdHarmonicValue, form->sabre3rdHarmonicSlider);
    // The harmonics run both ways from 0, as a share of the DAC's full
    // correction: the sliders fill from 0 and the fields name unit and range.
    const struct
    {
        CustomDoubleSpinBox *value;
        CustomSlider *slider;
        QLabel *range;
        const char *name;
    } harmonics[] = {
        {form->sabre2ndHarmonicValue, form->sabre2ndHarmonicSlider, form->sabre2ndHarmonicRange,
         "2nd"},
        {form->sabre3rdHarmonicValue, form->sabre3rdHarmonicSlider, form->sabre3rdHarmonicRange,
         "3rd"},
    };
    for (const auto &harmonic : harmonics) {
        const QString range = QStringLiteral("\u2212%1 % to +%2 %")
                                  .arg(-harmonic.value->minimum(), 0, 'f', 0)
                                  .arg(harmonic.value->maximum(), 0, 'f', 0);
        const QString toolTip =
            QStringLiteral("%1 harmonic correction, %2").arg(QLatin1String(harmonic.name), range);
        harmonic.value->setSuffix(QStringLiteral(" %"));
        harmonic.value->setToolTip(toolTip);
        harmonic.slider->setToolTip(toolTip);
        harmonic.slider->setFillFromCentre(true);
        harmonic.range->setText(range);
    }
}

void MainWindow::fillAk449xPage()
{
    Ui::Ak449xPage *form = fillPage(ui->ak449xTab, m_ak449xPage);
    for (CustomComboBox *list : {form->ak449xCh12FilterValue, form->ak449xCh34FilterValue,
                                 form->ak449xCh56FilterValue, form->ak449xCh78FilterValue})
        useCustomPopup(list);
    ParameterBinding::bindAk449xFilters(*m_paramTree, form->ak449xCh12FilterValue,
                                        form->ak449xCh34FilterValue, form->ak449xCh56FilterValue,
                                        form->ak449xCh78FilterValue);
}

void MainWindow::fillRemotePage()
{
    Ui::RemotePage *form = fillPage(ui->remoteTab, m_remotePage);
    form->remoteScrollArea->viewport()->setAutoFillBackground(false);
    form->remoteScrollArea->setFocusPolicy(Qt::NoFocus); // no Tab stop of its own
    form->remoteContents->setAutoFillBackground(false);
    for (CustomComboBox *list : {form->volumeSourceValue, form->presetSourceValue,
                                 form->remoteDisplayValue, form->subwooferModeValue})
        useCustomPopup(list);
    ParameterBinding::bindSettings(*m_paramTree, form->volumeSourceValue, form->presetSourceValue,
                                   form->remoteDisplayValue, form->subwooferModeValue,
                                   form->subwooferVolumeValue);
    for (int i = 0; i < m_channelCount; ++i) {
        auto *rowLabel = new QLabel(channelLabel(i), form->remoteContents);
        rowLabel->setTextFormat(Qt::PlainText); // the channel label from the device
        form->subwooferChannels->addWidget(rowLabel, i, 0);
        m_subwooferLabels.append(rowLabel);
        auto *box = new CustomCheckBox(form->remoteContents);
        form->subwooferChannels->addWidget(box, i, 1);
        ParameterBinding::bindSubwooferChannel(*m_paramTree, i, box);
        nameOutputSwitches(i);
    }
}

void MainWindow::connectParts()
{
    // The probe's tick, then the DAC tab for the model the device reports.
    connect(m_link, &DeviceLink::ticked, this, &MainWindow::updateDacTabs);
    connect(m_paramHub, &ParamHub::xoverEditRequested, this, &MainWindow::onXoverButtonClicked);
    connect(m_paramHub, &ParamHub::peqEditRequested, this, &MainWindow::onPEQButtonClicked);
    connect(m_paramHub, &ParamHub::channelLabelChanged, this, &MainWindow::onChannelLabelChanged);

    connect(m_pluginChoiceDialog, &PluginChoiceDialog::pluginChoosen, this,
            &MainWindow::onPluginChoosen);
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

    connect(m_link, &DeviceLink::pluginProgressLabelChanged, m_pluginWritingProgress,
            &PluginWritingProgress::setLabelText);
    connect(m_link, &DeviceLink::pluginProgressChanged, m_pluginWritingProgress,
            &PluginWritingProgress::setProgress);
    connect(m_link, &DeviceLink::pluginProgressVisibleChanged, m_pluginWritingProgress,
            &PluginWritingProgress::setVisible);
    // Direct: the link sets its state around the modal box.
    connect(m_link, &DeviceLink::pluginTransferFinished, this, &MainWindow::showPluginOutcome,
            Qt::DirectConnection);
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
    useCustomPopup(ui->presetValue);
    useCustomPopup(ui->inputSourceValue);
}

void MainWindow::useCustomPopup(CustomComboBox *list)
{
    list->setCustomPopup(true);
    list->setPopupClassPrefix(QStringLiteral("preset-popup-"));
}

void MainWindow::addShortcuts()
{
    auto *light = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(light, &QShortcut::activated, this, &MainWindow::reloadStyle);
    auto *dark = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(dark, &QShortcut::activated, this, &MainWindow::reloadStyleblue);
    auto *readAll = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(readAll, &QShortcut::activated, this, &MainWindow::on_actionRead_All_triggered);
}

bool MainWindow::storedThemeIsDark() const
{
    // Anything but exactly "dark" means light.
    return m_settings.value(themeKey).toString() == QLatin1String("dark");
}

void MainWindow::applyStoredTheme()
{
    // Writing it back turns a missing or unknown value into "light".
    if (storedThemeIsDark())
        reloadStyleblue();
    else
        reloadStyle();
}

void MainWindow::reloadStyle()
{
    if (applyApplicationTheme(false))
        m_settings.setValue(themeKey, QStringLiteral("light"));
}

void MainWindow::reloadStyleblue()
{
    if (!applyApplicationTheme(true))
        return;
    m_settings.setValue(themeKey, QStringLiteral("dark"));
    // Checking an unchecked action reports back through changestyle(true).
    // The dark sheet is on already: applying it again would only polish
    // every widget a second time.
    const QScopedValueRollback<bool> applying(m_applyingTheme, true);
    m_darkModeAction->setChecked(true);
}

void MainWindow::changestyle(bool bw)
{
    if (m_applyingTheme)
        return;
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

void MainWindow::showPluginOutcome(const QString &message, bool succeeded)
{
    if (!succeeded) {
        showMessage(message);
        return;
    }
    // The box closed before the event: the sequencer is busy until then, so
    // the reboot waits its turn behind the transfer.
    if (offerReboot(message))
        m_link->reboot();
}

QString MainWindow::bootloaderQuestionText()
{
    return QStringLiteral(
        "Run bootloader?\n\n"
        "The processor stops processing audio and waits for new firmware over USB. This "
        "program cannot reach it meanwhile.\n\n"
        "To come back, switch the processor off and on again.");
}

void MainWindow::rememberDirectory(const QString &key, const QString &filePath)
{
    rememberFileDirectory(m_settings, key, filePath);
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

void MainWindow::on_actionWrite_Plugin_triggered()
{
    const QString directory = m_settings.value(m_lastPluginsDirKey).toString();
    const QString path = askToOpenFile()(this, QStringLiteral("Choose plugin binary"), directory,
                                         QStringLiteral("Binary (*.bin)"), nullptr);
    if (path.isEmpty())
        return;
    rememberDirectory(m_lastPluginsDirKey, path);
    onPluginChoosen(path);
}

void MainWindow::openPluginCatalogue()
{
    // An empty box would leave the user guessing what is missing.
    const QString unavailable = m_pluginChoiceDialog->unavailableText();
    if (!unavailable.isEmpty()) {
        showMessage(unavailable);
        return;
    }
    m_pluginChoiceDialog->open();
    m_pluginChoiceDialog->raise();
}

void MainWindow::onPluginChoosen(QString path)
{
    QByteArray image;
    QString why;
    const QString name = QFileInfo(path).fileName();
    switch (readBoundedFile(path, MaxPluginImageSize, &image, &why)) {
    case BoundedReadResult::Read:
        if (image.isEmpty()) {
            showMessage(QStringLiteral("Error: the plugin file %1 is empty. Nothing was written.")
                            .arg(name));
            return;
        }
        if (!askYesNo(pluginConfirmationText(name, image.size())))
            return;
        m_link->writePlugin(image);
        return;
    case BoundedReadResult::TooLarge:
        showMessage(
            QStringLiteral("Error: can't write plugin: %1, more than any plugin can be.").arg(why));
        return;
    case BoundedReadResult::CannotOpen:
    case BoundedReadResult::ReadError:
        showMessage(QStringLiteral("Error: the plugin file %1 could not be read (%2). Nothing was "
                                   "written.")
                        .arg(QDir::toNativeSeparators(path), why));
        return;
    }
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
    loadPresetInteractively(
        this, m_settings, *m_paramTree, [this] { m_link->writeAll(); }, m_presetFileQuestions.open,
        nullptr, &notice);
    showPresetNotice(notice);
}

void MainWindow::showPresetNotice(const PresetFileNotice &notice)
{
    if (!notice.status.isEmpty())
        statusBar()->showMessage(notice.status);
    if (!notice.message.isEmpty())
        showMessage(notice.message);
}

void MainWindow::onXoverButtonClicked(int channelIndex)
{
    crossoverDialog()->open(channelIndex);
}

void MainWindow::onPEQButtonClicked(PEQSNode *node)
{
    if (node)
        equalizerDialog()->open(node);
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

CrossoverDialog *MainWindow::crossoverDialog()
{
    if (!m_crossoverDialog) {
        m_crossoverDialog = new CrossoverDialog(m_channelCount, this);
        m_crossoverDialog->setFrequencyGrid(m_frequencyGrid);
        m_crossoverDialog->setNodes(m_paramTree->outputXovers(), m_paramTree->outputPeqs());
        m_crossoverDialog->setChannelNamer(
            [this](int channel) { return ScreenNames::labelledOutputName(*m_paramTree, channel); });
        showLabelsIn(m_crossoverDialog, &CrossoverDialog::onChannelLabelChanged);
    }
    return m_crossoverDialog;
}

EqualizerDialog *MainWindow::equalizerDialog()
{
    if (!m_equalizerDialog) {
        m_equalizerDialog = new EqualizerDialog(this);
        m_equalizerDialog->setFrequencyGrid(m_frequencyGrid);
        m_equalizerDialog->setImportChannels(eqImportChannels(*m_paramTree));
        m_equalizerDialog->setChannelNamer(
            [this](const PEQSNode *node) { return ScreenNames::channelName(*m_paramTree, node); });
        // The import lists the channels by the names their strips show.
        connect(m_paramHub, &ParamHub::channelLabelChanged, m_equalizerDialog,
                [this] { m_equalizerDialog->setImportChannels(eqImportChannels(*m_paramTree)); });
        showLabelsIn(m_equalizerDialog, &EqualizerDialog::onChannelLabelChanged);
    }
    return m_equalizerDialog;
}

// An editor made late starts with the labels the channels have now, and
// follows them from then on.
template<typename Editor>
void MainWindow::showLabelsIn(Editor *editor, void (Editor::*show)(int, const QString &))
{
    for (int i = 0; i < m_channelCount; ++i)
        (editor->*show)(i, channelLabel(i));
    connect(m_paramHub, &ParamHub::channelLabelChanged, editor, show);
}

void MainWindow::onChannelLabelChanged(int channelIndex, const QString &text)
{
    if (channelIndex < 0)
        return;
    if (channelIndex < m_outputStrips.size())
        m_outputStrips.at(channelIndex)->setLabelTitle(text);
    if (channelIndex < m_routingLabels.size())
        m_routingLabels.at(channelIndex)->setText(text);
    if (channelIndex < m_subwooferLabels.size())
        m_subwooferLabels.at(channelIndex)->setText(text);
    nameOutputSwitches(channelIndex);
}

QString MainWindow::spokenOutputName(int index) const
{
    const QString channel = QStringLiteral("Output %1").arg(index + 1);
    const QString label = m_paramTree->output(index)->label->text();
    return label.isEmpty() || label == channel ? channel : channel + QLatin1Char(' ') + label;
}

void MainWindow::nameOutputSwitches(int index)
{
    if (index < 0 || index >= m_channelCount)
        return;
    const QString output = spokenOutputName(index);
    if (index < m_routingLabels.size()) {
        const QStringList inputs = inputNames();
        for (int c = 0; c < inputs.size(); ++c) {
            QLayoutItem *item = ui->routingTable->itemAtPosition(index + 1, c + 1);
            if (QWidget *box = item ? item->widget() : nullptr)
                box->setAccessibleName(QStringLiteral("%1 from %2").arg(output, inputs.at(c)));
        }
    }
    if (index < m_subwooferLabels.size() && m_remotePage) {
        QLayoutItem *item = m_remotePage->subwooferChannels->itemAtPosition(index, 1);
        if (QWidget *box = item ? item->widget() : nullptr)
            box->setAccessibleName(QStringLiteral("%1 to subwoofer").arg(output));
    }
}

void MainWindow::onOutputTitlePressed()
{
    const int index = m_outputStrips.indexOf(qobject_cast<ChannelControl *>(sender()));
    if (index >= 0)
        editOutputLabel(index);
}

QString MainWindow::cutLabel(const QString &text)
{
    if (text.size() <= maxLabelLength)
        return text;
    int length = maxLabelLength;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

void MainWindow::editOutputLabel(int index)
{
    ChannelControl *strip = m_outputStrips.at(index);
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("labelEditor"));
    dialog.setWindowTitle(QStringLiteral("Output %0").arg(index + 1));
    dialog.setLabelText(QStringLiteral("Label:"));
    dialog.setTextValue(strip->label());
    // The device keeps 16 characters: cut longer text while it is typed.
    connect(&dialog, &QInputDialog::textValueChanged, &dialog, [&dialog](const QString &text) {
        const QString kept = cutLabel(text);
        if (kept != text)
            dialog.setTextValue(kept);
    });
    if (dialog.exec() == QDialog::Accepted)
        strip->setLabel(dialog.textValue());
}

void MainWindow::onSequencerConnectionChanged(bool connected)
{
    const ConnectionIndicator indicator = connectionIndicator(connected);
    ui->connectButton->setText(indicator.text);
    ui->connectButton->setStyleSheet(indicator.styleSheet);
    ui->connectButton->setToolTip(indicator.toolTip);
    // The next tick hides both DAC tabs until the read-all brings the model.
    ui->dacModelLabel->setText(QString());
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

void MainWindow::updateDacTabs()
{
    const QString text = ui->dacModelLabel->text();
    const DacTabChoice choice = chooseDacTab(m_dacModelText, text);
    if (!choice.changed)
        return;
    ui->tabs->setTabVisible(DacTabChoice::SabreTab, false);
    ui->tabs->setTabVisible(DacTabChoice::Ak449xTab, false);
    if (choice.visibleTab >= 0)
        ui->tabs->setTabVisible(choice.visibleTab, true);
    m_dacModelText = text;
}
