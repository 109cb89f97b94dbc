#include "app/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>

#include "app/file_version.h"
#include "app/port_setup_dialog.h"
#include "modbus/baud_detection.h"
#include "modbus/baud_rate.h"
#include "monitor/register_map.h"
#include "ui/errors.h"
#include "ui/port_setup.h"

TFmain::TFmain(const ExePaths& paths, const StartupSettings& settings,
               std::unique_ptr<SerialPort> rtuPort, Dialogs& dialogs, LinkEnvironment environment,
               QWidget* parent)
    : QMainWindow(parent),
      paths_(paths),
      rtuPort_(std::move(rtuPort)),
      dialogs_(dialogs),
      clock_(environment.clock),
      decoder_(statusView_, outputTest_, settings.tempUnit),
      settingsFile_(paths.IniPath) {
    BuildWindow();
    // The I/O name labels are created without text; the decoding writes them.
    pageControl1_->setCurrentWidget(tsInfo_);
    // The port is named and set before the link's thread takes it over.
    ApplyStartupSettings(settings);
    BuildPollCycle(environment);
    ConnectConfigTab(settings.writeUnlockCode);
    BuildTrendFeed();
    BuildTakeHomeMenus();
    ShowPortInStatus();
    Tmodbus().start();
}

TFmain::~TFmain() = default;

void TFmain::BuildWindow() {
    setObjectName(QStringLiteral("TFmain"));
    setWindowTitle(QStringLiteral("Vantrel"));
    setFont(FormFont());
    UseButtonFaceBackground(this);
    BuildPages();
    BuildMenus();
    BuildViewMenu();
    BuildCopyPopup();
    BuildStatusLine();
    connect(info_.CBcycle, &QCheckBox::toggled, this, &TFmain::CBcycleClick);
    connect(info_.Bclroutputs, &QPushButton::clicked, this, &TFmain::BclroutputsClick);
    resize(ClientWidth,
           ClientHeight + menuBar()->sizeHint().height() + statusLine_->sizeHint().height());
}

void TFmain::BuildPages() {
    pageControl1_ = new PageControl(this);
    pageControl1_->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(pageControl1_);

    tsInfo_ = new QWidget;
    tsInfo_->setObjectName(QStringLiteral("TSinfo"));
    pageControl1_->addTab(tsInfo_, QStringLiteral("Vantrel Info"));
    info_ = BuildInfoTab(tsInfo_);

    tsConfig_ = new QWidget;
    tsConfig_->setObjectName(QStringLiteral("TSconfig"));
    pageControl1_->addTab(tsConfig_, QStringLiteral("Vantrel Config"));
    config_ = BuildConfigTab(tsConfig_);

    // A page's own show work connects to PageShown; it runs before this.
    connect(pageControl1_, &PageControl::OperatorChangedPage, this, &TFmain::PageControl1Change);
}

void TFmain::BuildMenus() {
    QMenuBar* mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = mainMenu->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("File1"));
    file1_ = file;
    exit1_ = file->addAction(QStringLiteral("Exit"));
    exit1_->setObjectName(QStringLiteral("Exit1"));
    connect(exit1_, &QAction::triggered, this, &TFmain::Exit1Click);

    QMenu* comms = mainMenu->addMenu(QStringLiteral("Comms"));
    comms->setObjectName(QStringLiteral("Comms1"));
    setup1_ = comms->addAction(QStringLiteral("Setup"));
    setup1_->setObjectName(QStringLiteral("Setup1"));
    autoBaud1_ = comms->addAction(QStringLiteral("AutoBaud"));
    autoBaud1_->setObjectName(QStringLiteral("AutoBaud1"));
    connect(setup1_, &QAction::triggered, this, &TFmain::Setup1Click);
    connect(autoBaud1_, &QAction::triggered, this, &TFmain::AutoBaud1Click);
}

void TFmain::BuildPollCycle(const LinkEnvironment& environment) {
    PollInputs inputs{[this] { return CycleTicked(); },
                      // The live block reaches the pressure correction only while
                      // its group is shown; the configuration tab need not be active.
                      [this] { return !config_.GBprescomp->isHidden(); },
                      [this] { return pageControl1_->currentWidget() == tsInfo_; }};
    pollCycle_ = std::make_unique<PollCycle>(*rtuPort_, environment.clock, decoder_, outputTest_,
                                             environment.portExists, std::move(inputs),
                                             environment.makeWorker, this);
    pollCycle_->SetPollInterval(pollInterval_);
    pollCycle_->onError = [this](std::exception_ptr error) {
        ShowPortFailure(error);
        ShowError(error);
    };
    pollCycle_->onPortChecked = [this](bool present) { OnPortChecked(present); };
    // One observer of the link feeds both the traffic log and the status line.
    linkFeed_ = std::make_unique<LinkFeed>(
        trafficLog_, [this](std::function<void()> call) { pollCycle_->ToWindow(std::move(call)); },
        [this](const LinkReport& report) { OnLinkReport(report); });
    pollCycle_->SetLinkObserver(linkFeed_.get());
}

void TFmain::ShowError(std::exception_ptr error) {
    RunHandler(dialogs_, [error] { std::rethrow_exception(error); });
}

// The configuration tab's loading runs as the tab's own show work, before
// PageControl1Change; a port error ends the loading but not the tab change.
void TFmain::ConnectConfigTab(uint16_t writeUnlockCode) {
    configTab_ = std::make_unique<ConfigTab>(
        ConfigTabDeps{config_, *pollCycle_, decoder_, outputTest_, dialogs_,
                      [this] { pollCycle_->StopPolling(); },
                      [this] { pollCycle_->ResumePollingFromStart(); },
                      [this] { pageControl1_->setCurrentWidget(tsInfo_); },
                      [this](std::function<void()> then) {
                          RunHandler(dialogs_, [&] { DetectBaudRate(std::move(then)); });
                      },
                      writeUnlockCode,
                      [this](const std::string& text) {
                          statusLine_->ShowNotice(QString::fromStdString(text));
                      }},
        this);
    connect(pageControl1_, &PageControl::PageShown, this, [this](QWidget* page) {
        if (page != tsConfig_) return;
        if (pollCycle_->OutputTestRunning()) EndOutputTest(nullptr);
        RunHandler(dialogs_, [this] { configTab_->TSconfigShow(); });
    });
    connect(config_.Bapply, &QPushButton::clicked, this,
            [this] { RunHandler(dialogs_, [this] { configTab_->BapplyClick(); }); });
}

void TFmain::BuildCopyPopup() {
    pmCopy_ = new QMenu(this);
    pmCopy_->setObjectName(QStringLiteral("PMcopy"));
    copy1_ = pmCopy_->addAction(QStringLiteral("Copy"));
    copy1_->setObjectName(QStringLiteral("Copy1"));
    connect(copy1_, &QAction::triggered, this, &TFmain::Copy1Click);
    for (QLabel* panel : {info_.Psno, info_.Pversion}) {
        panel->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(panel, &QWidget::customContextMenuRequested, this,
                [this, panel](const QPoint& position) { OpenCopyPopup(panel, position); });
    }
}

void TFmain::ApplyStartupSettings(const StartupSettings& settings) {
    tempUnit_ = settings.tempUnit;
    info_.CBcycle->setVisible(settings.outputCycleShown);
    info_.Bclroutputs->setVisible(!info_.CBcycle->isHidden());
    pollInterval_ = settings.pollInterval;
    portSetup_.port = settings.rtuPort;
    portSetup_.baudRate = BaudRateFromNumber(settings.rtuBaud);
    config_.CBpcorchan->setEnabled(settings.pcorChanEnabled);
    config_.Epcorslave->setEnabled(settings.pcorSlaveEnabled);
    config_.Epcorreg->setEnabled(settings.pcorRegEnabled);
    config_.Epcorma4->setEnabled(settings.pcorMa4Enabled);
    config_.Epcorma20->setEnabled(settings.pcorMa20Enabled);
    // The port is not opened here; the poll cycle opens it once it is present.
    rtuPort_->SetPort(settings.rtuPort);
    rtuPort_->SetBaudRate(BaudRateFromNumber(settings.rtuBaud));
}

void TFmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (centred_) return;
    centred_ = true;
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFmain::closeEvent(QCloseEvent* event) {
    if (closeRestoreSent_ || !pollCycle_->OutputTestRunning()) {
        valueLogMenu_->Stop();
        QMainWindow::closeEvent(event);
        return;
    }
    // The window closes once the restore has gone out; the close asked for
    // again meanwhile changes nothing.
    event->ignore();
    closeRestoreSent_ = true;
    EndOutputTest([this] { close(); });
}

void TFmain::EndOutputTest(std::function<void()> done) {
    {
        const QSignalBlocker quiet(info_.CBcycle);  // the unticking is the program's
        info_.CBcycle->setChecked(false);
    }
    pollCycle_->EndOutputTest(std::move(done));
}

void TFmain::OpenCopyPopup(QLabel* panel, const QPoint& position) {
    popupPanel_ = panel;
    pmCopy_->popup(panel->mapToGlobal(position));
}

// Runs after the shown page's own show work, and only when the operator
// changed the page.
void TFmain::PageControl1Change() {
    RunHandler(dialogs_, [this] {
        // Enabling a running timer leaves it as it is.
        if (pageControl1_->currentWidget() == tsInfo_) pollCycle_->StartPolling();
        config_.LEslave_addr->setText(QString::number(pollCycle_->ReplyAddress()));
        config_.Bapply->hide();
    });
}

void TFmain::Copy1Click() {
    RunHandler(dialogs_, [this] {
        if (popupPanel_ == nullptr) return;
        QGuiApplication::clipboard()->setText(popupPanel_->text(), QClipboard::Clipboard);
    });
}

void TFmain::Exit1Click() {
    close();
}

void TFmain::CBcycleClick() {
    outputTest_.CBcycleClick();
}

void TFmain::BclroutputsClick() {
    outputTest_.BclroutputsClick(decoder_.DigOutInvertMask);
}

// The dialog opens at once; its choices reach the port as a job, after
// whatever needs the link before it.
void TFmain::Setup1Click() {
    RunHandler(dialogs_, [this] {
        const std::optional<PortSetupChoice> choice = AskPortSetup(portSetup_, this);
        auto applied = std::make_shared<PortSetupChoice>();
        auto startPolling = std::make_shared<bool>(false);
        pollCycle_->RunOnLink(
            [this, choice, applied, startPolling](LinkAccess& access) {
                *startPolling = RunPortSetup(access.port, settingsFile_, [&](SerialPort& port) {
                    if (choice) ApplyPortSetup(port, *choice);
                });
                *applied = CurrentPortSetup(access.port);
            },
            [this, applied, startPolling](std::exception_ptr error) {
                if (error) {
                    ShowError(error);
                    return;
                }
                portSetup_ = *applied;
                ShowPortInStatus();
                if (*startPolling) pollCycle_->StartPolling();
            });
    });
}

void TFmain::AutoBaud1Click() {
    RunHandler(dialogs_, [this] { DetectBaudRate(); });
}

void TFmain::DetectBaudRate(std::function<void()> then) {
    const int startRate = StrToInt(settingsFile_.IniReadString("COMMS", "RTUBAUD", "57600"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto found = std::make_shared<std::optional<BaudRate>>();
    auto lastRate = std::make_shared<BaudRate>(portSetup_.baudRate);
    pollCycle_->RunOnLink(
        [startRate, found, lastRate](LinkAccess& access) {
            *found = AutoBaud(access.port, access.link, access.transactor, startRate);
            *lastRate = access.port.GetBaudRate();
        },
        [this, found, lastRate, then = std::move(then)](std::exception_ptr error) {
            // Restored before any error box appears.
            QApplication::restoreOverrideCursor();
            if (error) {
                ShowError(error);
                return;
            }
            portSetup_.baudRate = *lastRate;
            pollCycle_->Phase() = 0;
            ReportDetection(*found);
            if (*found) {
                RunHandler(dialogs_, [this, found] {
                    settingsFile_.IniWriteString("COMMS", "RTUBAUD", BaudRateToStr(**found));
                    // The rate the port runs at: a stored number that names no rate ran it at
                    // 9600.
                    const QSignalBlocker quiet(config_.CBbaud422);  // no change handling
                    config_.CBbaud422->setCurrentIndex(
                        config_.CBbaud422->findText(QString::number(BaudRateValue(**found))));
                });
            }
            if (then) then();
        });
}

// --- the poll tick -------------------------------------------------------------

void TFmain::TmodbusTimer() {
    pollCycle_->Tick();
}

bool TFmain::CycleTicked() const {
    return info_.CBcycle->isChecked();
}

// --- what the window tells about the link ------------------------------------

void TFmain::BuildViewMenu() {
    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("View1"));
    traffic1_ = view->addAction(QStringLiteral("Traffic"));
    traffic1_->setObjectName(QStringLiteral("Traffic1"));
    connect(traffic1_, &QAction::triggered, this, &TFmain::Traffic1Click);
    trend1_ = view->addAction(QStringLiteral("&Trend"));
    trend1_->setObjectName(QStringLiteral("Trend1"));
    trend1_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(trend1_, &QAction::triggered, this, &TFmain::Trend1Click);
}

void TFmain::BuildStatusLine() {
    statusLine_ = new StatusLine(this);
    setStatusBar(statusLine_);
    connect(statusLine_->SetupButton(), &QPushButton::clicked, this, &TFmain::Setup1Click);
    // Also when nothing reaches the link (the port has gone), values age.
    staleTimer_.setInterval(250);
    connect(&staleTimer_, &QTimer::timeout, this, &TFmain::RefreshStaleLook);
    staleTimer_.start();
}

void TFmain::OnLinkReport(const LinkReport& report) {
    linkStatus_.TransactionEnded(report.outcome, report.exceptionCode, timeOfDay_.NowMs());
    if (report.unitType) linkStatus_.SetUnitType(*report.unitType);
    if (report.liveBlockRead) staleWatch_.LiveBlockRead(report.endTickMs);
    RefreshStaleLook();
    ShowPortInStatus();
}

void TFmain::OnPortChecked(bool present) {
    TellPortChange(portWatch_.PortChecked(present));
    if (present) return;
    linkStatus_.PortNotFound(portSetup_.port);
    statusLine_->Show(linkStatus_);
}

// Errors of the link's work are failures of the port; the status line says
// so before the error box does.
void TFmain::ShowPortFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PortError&) {
        TellPortChange(portWatch_.PortFailed());
        linkStatus_.PortFailed();
        statusLine_->Show(linkStatus_);
    } catch (...) {
    }
}

void TFmain::ShowPortInStatus() {
    linkStatus_.SetPort(portSetup_.port, static_cast<int>(BaudRateValue(portSetup_.baudRate)));
    statusLine_->Show(linkStatus_);
}

void TFmain::ReportDetection(const std::optional<BaudRate>& found) {
    linkStatus_.SetDetectionResult(
        found ? std::optional<int>(static_cast<int>(BaudRateValue(*found))) : std::nullopt);
    ShowPortInStatus();
    if (!found)
        dialogs_.ShowWarning(linkStatus_.DetectionText() +
                             ". Check the cable, and that the port chosen under Comms > Setup "
                             "is the one the unit is connected to.");
}

void TFmain::RefreshStaleLook() {
    const uint16_t liveCount =
        config_.GBprescomp->isHidden() ? reg::kLiveCount : reg::kLiveCountExtended;
    const uint32_t period = PollPeriodMs(
        pollInterval_, static_cast<int>(BaudRateValue(portSetup_.baudRate)), liveCount);
    staleLook_.Apply(ValuePanels(), staleWatch_.IsStale(clock_.TickCount(), period));
    trendBuffer_.SetStaleAfterMs(StaleWatch::kPeriodsBeforeStale * period);
}

std::vector<QLabel*> TFmain::ValuePanels() const {
    std::vector<QLabel*> panels = {info_.Psno,     info_.Pversion, info_.Ptick, info_.Ppollcnt,
                                   info_.Panalcnt, info_.Ptemp,    info_.Pcor};
    const auto addRow = [&panels](const auto& row) {
        for (int n = 1; n <= row.Count; ++n) panels.push_back(row(n));
    };
    addRow(info_.Pfreq);
    addRow(info_.Pcnt);
    addRow(info_.Pdigin);
    addRow(info_.Pdigout);
    addRow(info_.Panal);
    return panels;
}

void TFmain::Traffic1Click() {
    if (trafficWindow_ == nullptr) trafficWindow_ = new TrafficWindow(trafficLog_, dialogs_, this);
    trafficWindow_->show();
    trafficWindow_->raise();
    trafficWindow_->activateWindow();
}

void TFmain::Trend1Click() {
    if (trendWindow_ == nullptr) {
        const std::string tempUnit = "\u00B0" + QString(QChar(tempUnit_)).toStdString();
        trendWindow_ = new TrendWindow(
            TrendWindowDeps{trendBuffer_, dialogs_, settingsFile_,
                            [this] { return trendFeed_->Now().toMSecsSinceEpoch(); },
                            [this] { return DefaultReportName(ReportOfShownUnit()) + "-trend"; },
                            tempUnit},
            *fileDialogs_, this);
    }
    trendWindow_->show();
    trendWindow_->raise();
    trendWindow_->activateWindow();
}

// The one place the trend's numbers are taken from the poll's results.
void TFmain::BuildTrendFeed() {
    trendFeed_ = std::make_unique<TrendFeed>(trendBuffer_, clock_, QDateTime::currentDateTime(),
                                             tempUnit_,
                                             [this] { return statusView_.PcorChannelIndex() >= 1; });
}

// --- what a technician takes home ---------------------------------------------

void TFmain::BuildTakeHomeMenus() {
    reportMenu_ = std::make_unique<UnitReportMenu>(
        UnitReportMenuDeps{dialogs_, *pollCycle_, config_,
                           [this] { pageControl1_->setCurrentWidget(tsConfig_); },
                           [this](const std::string& text) { statusLine_->ShowReportState(text); },
                           [this] { return NewReport(); }, tempUnit_},
        qtFileDialogs_, file1_, exit1_);
    const std::string tempUnit = "\u00B0" + QString(QChar(tempUnit_)).toStdString();
    valueLogMenu_ = std::make_unique<ValueLogMenu>(
        ValueLogMenuDeps{
            dialogs_, clock_,
            [this] {
                return SnapshotFromPanels(
                    [this](PanelId p) { return statusView_.Panel(p)->text().toStdString(); },
                    [this](IoLabelId l) { return statusView_.IoLabel(l)->text().toStdString(); },
                    !info_.Pcor->isHidden());
            },
            [this](const std::string& text) { statusLine_->ShowLogState(text); },
            [this] { return DefaultReportName(ReportOfShownUnit()); }, tempUnit},
        qtFileDialogs_, file1_, exit1_);
    file1_->insertSeparator(exit1_);
    pollCycle_->onResult = [this](const TransactionResult& result) {
        TellPortChange(portWatch_.TransactionEnded());
        valueLogMenu_->TakeResult(result);
        trendFeed_->TakeResult(result);
    };
}

void TFmain::TellPortChange(PortWatch::Change change) {
    switch (change) {
        case PortWatch::Change::Lost:
            valueLogMenu_->PortLost();
            trendFeed_->PortLost();
            break;
        case PortWatch::Change::Back:
            valueLogMenu_->PortBack();
            break;
        case PortWatch::Change::None:
            break;
    }
}

void TFmain::UseFileDialogs(FileDialogs& files) {
    fileDialogs_ = &files;
    if (trendWindow_ != nullptr) trendWindow_->SetFileDialogs(files);
    reportMenu_->SetFileDialogs(files);
    valueLogMenu_->SetFileDialogs(files);
}

// Named after the serial number the window shows, when it shows one.
UnitReport TFmain::ReportOfShownUnit() const {
    UnitReport report = NewReport();
    const QString serial = info_.Psno->text().trimmed();
    if (!serial.isEmpty()) report.serialNumber = serial.toStdString();
    return report;
}

UnitReport TFmain::NewReport() const {
    UnitReport report;
    report.takenAt = QDateTime::currentDateTime();
    report.toolVersion = FileVersionText();
    report.port = portSetup_.port;
    report.baud = BaudRateValue(portSetup_.baudRate);
    return report;
}
