#include "app/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>

#include "app/port_setup_dialog.h"
#include "modbus/baud_detection.h"
#include "modbus/baud_rate.h"
#include "modbus/port_setup.h"
#include "monitor/register_map.h"

TFmain::TFmain(const ExePaths& paths, const StartupSettings& settings,
               std::unique_ptr<SerialPort> rtuPort, Dialogs& dialogs, LinkEnvironment environment,
               QWidget* parent)
    : QMainWindow(parent),
      paths_(paths),
      rtuPort_(std::move(rtuPort)),
      dialogs_(dialogs),
      environment_(std::move(environment)),
      tmodbus_(this),
      decoder_(statusView_, outputTest_, settings.tempUnit),
      link_(*rtuPort_, environment_.clock, environment_.pump, *this, tmodbusTag_),
      settingsFile_(paths.IniPath) {
    BuildWindow();
    ConnectConfigTab(settings.writeUnlockCode);
    // The I/O name labels are created without text; the decoding writes them.
    pageControl1_->setCurrentWidget(tsInfo_);
    ApplyStartupSettings(settings);
    ShowPortInStatus();
    tmodbus_.setInterval(InitialPollIntervalMs);
    tmodbus_.start();
}

TFmain::~TFmain() {
    link_.SetObserver(nullptr);
}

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
    tmodbus_.setObjectName(QStringLiteral("Tmodbus"));
    connect(&tmodbus_, &QTimer::timeout, this, &TFmain::TmodbusTimer);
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

// The configuration tab's loading runs as the tab's own show work, before
// PageControl1Change; a port error ends the loading but not the tab change.
void TFmain::ConnectConfigTab(uint16_t writeUnlockCode) {
    configTab_ = std::make_unique<ConfigTab>(
        ConfigTabDeps{config_,
                      linkJobs_,
                      decoder_,
                      outputTest_,
                      dialogs_,
                      [this] { tmodbus_.stop(); },
                      [this] {
                          tmodbusTag_ = 0;
                          if (!tmodbus_.isActive()) tmodbus_.start();
                      },
                      [this] { pageControl1_->setCurrentWidget(tsInfo_); },
                      [this] { DetectBaudRate(); },
                      writeUnlockCode},
        this);
    connect(pageControl1_, &PageControl::PageShown, this, [this](QWidget* page) {
        if (page == tsConfig_) RunHandler(dialogs_, [this] { configTab_->TSconfigShow(); });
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

void TFmain::OpenCopyPopup(QLabel* panel, const QPoint& position) {
    popupPanel_ = panel;
    pmCopy_->popup(panel->mapToGlobal(position));
}

// Runs after the shown page's own show work, and only when the operator
// changed the page.
void TFmain::PageControl1Change() {
    RunHandler(dialogs_, [this] {
        // Enabling a running timer leaves it as it is.
        if (pageControl1_->currentWidget() == tsInfo_ && !tmodbus_.isActive()) tmodbus_.start();
        config_.LEslave_addr->setText(QString::number(link_.ReplyAddress));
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

void TFmain::Setup1Click() {
    RunHandler(dialogs_, [this] {
        const bool startPolling = RunPortSetup(*rtuPort_, settingsFile_, [this](SerialPort& port) {
            ShowPortSetupDialog(port, this);
        });
        if (startPolling) tmodbus_.start();
        ShowPortInStatus();
    });
}

void TFmain::AutoBaud1Click() {
    RunHandler(dialogs_, [this] { DetectBaudRate(); });
}

void TFmain::DetectBaudRate() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restored before any error box appears.
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // A detection refused because a transaction waits has found nothing to tell.
    const bool refused = link_.InTransaction();
    const auto found =
        AutoBaud(*rtuPort_, link_, settingsFile_, tmodbusTag_, [this](const std::string& rateText) {
            // Shown without the list's change handling.
            const QSignalBlocker quiet(config_.CBbaud422);
            config_.CBbaud422->setCurrentIndex(
                config_.CBbaud422->findText(QString::fromStdString(rateText)));
        });
    if (!refused) ReportDetection(found);
}

// --- the poll tick -------------------------------------------------------------

void TFmain::TmodbusTimer() {
    RunHandler(dialogs_, [this] {
        tmodbus_.stop();
        tmodbus_.setInterval(pollInterval_);
        // A port that is gone, or that cannot be opened, ends the tick with
        // the timer stopped.
        if (!PortReady()) return;
        try {
            RunPollPhase();
        } catch (...) {
            // Polling goes on; the error box comes after the restart.
            RestartPollingOnInfoTab();
            throw;
        }
        RestartPollingOnInfoTab();
    });
}

// Follows the port: asks whether it exists only while the link is not marked
// good, closes it when it has gone and opens it when it is there. Throws the
// port's error when it cannot be opened, leaving phase and CommsOk as they are.
bool TFmain::PortReady() {
    if (!link_.CommsOk) portPresent_ = environment_.portExists(rtuPort_->Port());
    if (!portPresent_) {
        rtuPort_->Close();
        link_.CommsOk = false;
        linkStatus_.PortNotFound(rtuPort_->Port());
        statusLine_->Show(linkStatus_);
        return false;
    }
    if (!rtuPort_->Connected()) {
        rtuPort_->Open();
        link_.RxTimedOut = false;
    }
    link_.CommsOk = true;
    return true;
}

// The request of the current phase, then the wrap of the phase. A tick that
// fires while another handler's transaction waits for bytes starts none of
// its own: sending nothing leaves the output test as it stands, so a pattern
// or a restore due is not used up by a write that never went out.
void TFmain::RunPollPhase() {
    if (link_.InTransaction()) {
        tmodbusTag_ = outputTest_.WrapPhase(tmodbusTag_, CycleTicked());
        return;
    }
    // The live block reaches the pressure correction only while its group is
    // shown; the configuration tab itself need not be the active page.
    const bool extendedLive = !config_.GBprescomp->isHidden();
    outputTest_.RunPhase(
        tmodbusTag_, extendedLive,
        [this](const PollAction& request, uint32_t value) {
            link_.ModbusTransact(request.functionCode, request.start, request.count, value);
        },
        [this] { return CycleTicked(); });
}

void TFmain::RestartPollingOnInfoTab() {
    if (pageControl1_->currentWidget() == tsInfo_) tmodbus_.start();
}

bool TFmain::CycleTicked() const {
    return info_.CBcycle->isChecked();
}

void TFmain::DecodeBlock(uint16_t blockStart, uint8_t functionCode, uint16_t count) {
    decoder_.DecodeBlock(link_.RxBuf, blockStart, functionCode, count);
}

bool TFmain::SerialConfirmed() const {
    return decoder_.SerialConfirmed();
}

// --- what the window tells about the link ------------------------------------

void TFmain::BuildViewMenu() {
    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("View1"));
    traffic1_ = view->addAction(QStringLiteral("Traffic"));
    traffic1_->setObjectName(QStringLiteral("Traffic1"));
    connect(traffic1_, &QAction::triggered, this, &TFmain::Traffic1Click);
}

// One observer of the link feeds both the traffic log and the status line.
void TFmain::BuildStatusLine() {
    statusLine_ = new StatusLine(this);
    setStatusBar(statusLine_);
    connect(statusLine_->SetupButton(), &QPushButton::clicked, this, &TFmain::Setup1Click);
    linkFeed_ = std::make_unique<LinkFeed>(
        trafficLog_, this, [this](const LinkReport& report) { OnLinkReport(report); });
    link_.SetObserver(linkFeed_.get());
    // Also when nothing reaches the link (the port has gone), values age.
    staleTimer_.setInterval(250);
    connect(&staleTimer_, &QTimer::timeout, this, &TFmain::RefreshStaleLook);
    staleTimer_.start();
}

void TFmain::OnLinkReport(const LinkReport& report) {
    linkStatus_.TransactionEnded(
        report.outcome, report.exceptionCode,
        static_cast<uint32_t>(QTime::currentTime().msecsSinceStartOfDay()));
    if (report.unitType) linkStatus_.SetUnitType(*report.unitType);
    if (report.liveBlockRead) staleWatch_.LiveBlockRead(report.endTickMs);
    RefreshStaleLook();
    ShowPortInStatus();
}

void TFmain::ShowPortInStatus() {
    linkStatus_.SetPort(rtuPort_->Port(), static_cast<int>(BaudRateValue(rtuPort_->GetBaudRate())));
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
        pollInterval_, static_cast<int>(BaudRateValue(rtuPort_->GetBaudRate())), liveCount);
    staleLook_.Apply(ValuePanels(), staleWatch_.IsStale(environment_.clock.TickCount(), period));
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
