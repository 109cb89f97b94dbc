// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <algorithm>

#include "app/file_version.h"
#include "modbus/baud_rate.h"
#include "modbus/present_ports.h"
#include "widgets/scrolled_page.h"
#include "widgets/window_fit.h"

TFmain::TFmain(const ExePaths& paths, const StartupSettings& settings,
               std::unique_ptr<SerialPort> rtuPort, Dialogs& dialogs, LinkEnvironment environment,
               QWidget* parent)
    : QMainWindow(parent),
      paths_(paths),
      dialogs_(dialogs),
      settingsFile_(paths.IniPath),
      lineClock_(environment.clock.TickCount(), QDateTime::currentDateTime()) {
    setObjectName(QStringLiteral("TFmain"));
    setWindowTitle(QStringLiteral("Vantrel"));
    setFont(FormFont());
    UseButtonFaceBackground(this);
    BuildPages();
    statusLine_ = new StatusLine(this);
    setStatusBar(statusLine_);
    // The I/O name labels are created without text; the decoding writes them.
    pageControl1_->setCurrentWidget(tsInfo_);
    // The port is named and set before the link's thread takes it over.
    rtuPort->SetLineSettings(settings.line);
    rtuPort->SetLowLatencyWanted(settings.lowLatency);
    session_ = std::make_unique<UnitSession>(
        std::move(rtuPort), statusView_,
        UnitSession::Settings{settings.rtuPort, settings.rtuBaud, settings.pollInterval,
                              settings.tempUnit, settings.replyTimeoutMs},
        std::move(environment), this);
    session_->SetLinkObserver(&linkObservers_);
    infoTab_ = new InfoTab(
        info_, *session_, dialogs_, [this](const QString& text) { statusLine_->ShowNotice(text); },
        tsInfo_);
    BuildMenus(settings);
    ApplyStartupSettings(settings);
    ConnectSession();
    ConnectConfigTab(settings);
    BuildTrend();
    BuildTakeHomeMenus();
    resize(ClientWidth,
           ClientHeight + menuBar()->sizeHint().height() + statusLine_->sizeHint().height());
    ShowLinkStatus();
    StartCapture(settings.captureTarget);
    session_->Start();
}

TFmain::~TFmain() = default;

void TFmain::BuildPages() {
    pageControl1_ = new PageControl(this);
    pageControl1_->setObjectName(QStringLiteral("PageControl1"));
    pageControl1_->setAccessibleName(QStringLiteral("Vantrel pages"));
    setCentralWidget(pageControl1_);

    tsInfo_ = new QWidget;
    tsInfo_->setObjectName(QStringLiteral("TSinfo"));
    pageControl1_->addTab(tsInfo_, QStringLiteral("Vantrel &Info"));
    QWidget* infoContent = ScrolledContent(tsInfo_);
    info_ = BuildInfoTab(infoContent);
    KeepRoomForControls(infoContent);

    tsConfig_ = new QWidget;
    tsConfig_->setObjectName(QStringLiteral("TSconfig"));
    pageControl1_->addTab(tsConfig_, QStringLiteral("Vantrel Co&nfig"));
    QWidget* configContent = ScrolledContent(tsConfig_);
    config_ = BuildConfigTab(configContent);
    KeepRoomForControls(configContent);

    // A page's own show work connects to PageShown; it runs before this.
    connect(pageControl1_, &PageControl::OperatorChangedPage, this, &TFmain::PageControl1Change);
}

// File (its items from the take-home features), Comms and View.
void TFmain::BuildMenus(const StartupSettings& settings) {
    QMenuBar* mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("MainMenu1"));

    file1_ = mainMenu->addMenu(QStringLiteral("&File"));
    file1_->setObjectName(QStringLiteral("File1"));
    exit1_ = file1_->addAction(QStringLiteral("E&xit"));
    exit1_->setObjectName(QStringLiteral("Exit1"));
    // Ctrl+Q on every platform: the standard Quit key is none on some.
    exit1_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(exit1_, &QAction::triggered, this, &TFmain::close);

    commsMenu_ = new CommsMenu(
        CommsMenuDeps{*session_, dialogs_, settingsFile_, paths_.IniPath, *statusLine_, this},
        PortSetupChoice{settings.rtuPort, BaudRateFromNumber(settings.rtuBaud), settings.line,
                        settings.replyTimeoutMs},
        mainMenu);
    commsMenu_->onAdapterNamed = [this](const QString& adapter) {
        adapterInUse_ = adapter;
        if (trafficWindow_ != nullptr) trafficWindow_->ShowAdapter(adapter);
    };

    QMenu* view = mainMenu->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    traffic1_ = view->addAction(QStringLiteral("&Traffic"));
    traffic1_->setObjectName(QStringLiteral("Traffic1"));
    traffic1_->setShortcut(Qt::Key_F7);
    connect(traffic1_, &QAction::triggered, this, &TFmain::Traffic1Click);
    link1_ = view->addAction(QStringLiteral("&Link"));
    link1_->setObjectName(QStringLiteral("Link1"));
    connect(link1_, &QAction::triggered, this, &TFmain::Link1Click);
    resetCounters1_ = view->addAction(QStringLiteral("Reset &Counters"));
    resetCounters1_->setObjectName(QStringLiteral("ResetCounters1"));
    connect(resetCounters1_, &QAction::triggered, this, [this] {
        session_->ResetCounters();
        linkTally_.Reset();
        statusLine_->ShowCounts(session_->Link(), session_->LinkClock().TickCount());
    });
    trend1_ = view->addAction(QStringLiteral("T&rend"));
    trend1_->setObjectName(QStringLiteral("Trend1"));
    trend1_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(trend1_, &QAction::triggered, this, &TFmain::Trend1Click);
}

void TFmain::ApplyStartupSettings(const StartupSettings& settings) {
    info_.CBcycle->setVisible(settings.outputCycleShown);
    info_.Bclroutputs->setVisible(!info_.CBcycle->isHidden());
}

// What the session tells goes to the views that show it: the status line and
// the error box. (The information tab connects itself.)
void TFmain::ConnectSession() {
    UnitSession* session = session_.get();
    // Polling pauses while the configuration tab is shown, whoever chose the
    // page; this runs before the page's own show work.
    connect(pageControl1_, &PageControl::PageShown, this,
            [this](QWidget* page) { session_->SetPollingPaused(page != tsInfo_); });
    connect(session, &UnitSession::unitChanged, this,
            [this](const UnitChange& change, const UnitState& unit) {
                statusLine_->ShowUnitConfirmed(unit.identity.confirmed);
                if (change.kind == UnitChange::Kind::AnotherUnit)
                    statusLine_->ShowAnotherUnit(unit.identity.confirmedSerial.value_or(""));
            });
    connect(session, &UnitSession::linkChanged, this, [this](bool stateChanged) {
        // A new state at once; the counters, which move on with every poll,
        // when they are due.
        if (stateChanged || statusLine_->CountsDue(session_->LinkClock().TickCount()))
            ShowLinkStatus();
    });
    connect(session, &UnitSession::restoreOwed, this, [this](bool owed) {
        statusLine_->ShowOutputsNotRestored(owed, OwedToText());
    });
    connect(session, &UnitSession::failed, this, [this](std::exception_ptr error, bool port) {
        portErrorOpen_ = port;
        ShowError(error);
        portErrorOpen_ = false;
    });
    // The port works again: its error box has nothing more to say.
    connect(session, &UnitSession::portBack, this, [this] {
        if (!portErrorOpen_) return;
        portErrorOpen_ = false;
        dialogs_.CloseErrorBox();
    });
}

std::string TFmain::OwedToText() const {
    const std::optional<UnitKey> owedTo = session_->RestoreOwedTo();
    return owedTo ? owedTo->serial : std::string();
}

void TFmain::ShowLinkStatus() {
    statusLine_->Show(session_->Link(), session_->LinkClock().TickCount());
}

void TFmain::ShowError(std::exception_ptr error) {
    RunHandler(dialogs_, [error] { std::rethrow_exception(error); });
}

// The configuration tab's loading runs as the tab's own show work, before
// PageControl1Change; a port error ends the loading but not the tab change.
void TFmain::ConnectConfigTab(const StartupSettings& settings) {
    configTab_ = std::make_unique<ConfigTab>(
        ConfigTabDeps{config_, *session_, dialogs_,
                      [this] { pageControl1_->setCurrentWidget(tsInfo_); },
                      [this](std::function<void()> then) {
                          RunHandler(dialogs_,
                                     [&] { commsMenu_->DetectBaudRate(std::move(then)); });
                      },
                      settings.writeUnlockCode,
                      [this](const std::string& text) {
                          statusLine_->ShowNotice(QString::fromStdString(text));
                      }},
        this);
    configTab_->SetLocks(settings.locks);
    connect(pageControl1_, &PageControl::PageShown, this, [this](QWidget* page) {
        if (page != tsConfig_) return;
        if (session_->OutputTestRunning()) infoTab_->EndOutputTest(nullptr);
        RunHandler(dialogs_, [this] { configTab_->TSconfigShow(); });
    });
    pageControl1_->mayLeave = [this](QWidget* page) {
        return page != tsConfig_ || configTab_->MayLeave();
    };
    connect(config_.Bapply, &QPushButton::clicked, this,
            [this] { RunHandler(dialogs_, [this] { configTab_->BapplyClick(); }); });
}

// Centred on the screen when first shown; a window larger than the screen's
// free area is made to fit it (the pages then scroll), its title bar and menus
// on the screen.
void TFmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (centred_) return;
    centred_ = true;
    CentreOnScreen(this);
}

void TFmain::closeEvent(QCloseEvent* event) {
    if (closeRestoreSent_ || !session_->OutputTestRunning()) {
        valueLogMenu_->Stop();
        QMainWindow::closeEvent(event);
        // Exit from any window ends the tool: the windows of the View menu
        // go with the main window.
        for (QWidget* window :
             {static_cast<QWidget*>(trafficWindow_), static_cast<QWidget*>(linkWindow_),
              static_cast<QWidget*>(trendWindow_)})
            if (window != nullptr) window->close();
        return;
    }
    // The window closes once the restore has gone out; the close asked for
    // again meanwhile changes nothing. A restore the unit did not confirm is
    // asked about first: contacts may stay driven.
    event->ignore();
    closeRestoreSent_ = true;
    infoTab_->EndOutputTest([this] {
        if (session_->Cycle().RestoreOwed() &&
            !dialogs_.ConfirmWarning(OwedRestoreQuestion(session_->Outputs().MayStayDriven(), OwedToText()))) {
            closeRestoreSent_ = false;
            return;
        }
        close();
    });
}

// Runs after the shown page's own show work, and only when the operator
// changed the page.
void TFmain::PageControl1Change() {
    RunHandler(dialogs_, [this] {
        // Enabling a running timer leaves it as it is.
        if (pageControl1_->currentWidget() == tsInfo_) session_->Cycle().StartPolling();
        config_.Bapply->hide();
    });
}

// --- the windows of the View menu -------------------------------------------------

// The menus' shortcuts (Ctrl+Q, Ctrl+T, F6, F7, F8, ...) work in a window of
// the View menu as in the main window: the window takes the same actions.
void TFmain::ShareMenuShortcuts(QWidget* window) const {
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (!action->shortcut().isEmpty()) window->addAction(action);
}

void TFmain::Traffic1Click() {
    if (trafficWindow_ == nullptr) {
        trafficWindow_ = new TrafficWindow(trafficLog_, dialogs_, this);
        trafficWindow_->ShowAdapter(adapterInUse_);
        ShareMenuShortcuts(trafficWindow_);
        trafficWindow_->SetCaptureSave(
            [this](const std::vector<LinkFrame>& frames) { return CaptureOf(frames); },
            [this](QWidget*) {
                return fileDialogs_
                    ->AskSaveFile("Save capture", "capture.jsonl", "Captures (*.jsonl)")
                    .value_or("");
            });
    }
    trafficWindow_->show();
    trafficWindow_->raise();
    trafficWindow_->activateWindow();
}

void TFmain::Link1Click() {
    if (linkWindow_ == nullptr) {
        linkWindow_ = new LinkWindow([this] { return session_->Port().Facts(); }, linkTally_,
                                     [this] { return session_->LinkClock().TickCount(); }, this);
        ShareMenuShortcuts(linkWindow_);
    }
    linkWindow_->show();
    linkWindow_->raise();
    linkWindow_->activateWindow();
}

// The trend records what the session decides is a sample, a gap or a port
// mark, with its numbers taken from the unit state, whether its window is
// open or not. A value is old after three poll periods, as on the panels.
void TFmain::BuildTrend() {
    trendFeed_ = std::make_unique<TrendFeed>(trendBuffer_, session_->LinkClock(),
                                             QDateTime::currentDateTime(), TempUnit());
    connect(session_.get(), &UnitSession::recorded, this, [this](const LineRecord& record) {
        trendBuffer_.SetStaleAfterMs(StaleWatch::kPeriodsBeforeStale * session_->PollPeriodMs());
        trendFeed_->Take(record, session_->Unit());
    });
}

void TFmain::Trend1Click() {
    if (trendWindow_ == nullptr) {
        trendWindow_ = new TrendWindow(
            TrendWindowDeps{trendBuffer_, dialogs_, settingsFile_,
                            [this] { return trendFeed_->Now().toMSecsSinceEpoch(); },
                            [this] { return DefaultReportName(ReportOfShownUnit()) + "-trend"; },
                            TempUnitText(), lastFolders_, [this] { return ShownUnitName(); }},
            *fileDialogs_, this);
        ShareMenuShortcuts(trendWindow_);
    }
    trendWindow_->show();
    trendWindow_->raise();
    trendWindow_->activateWindow();
}

// --- what a technician takes home ---------------------------------------------

void TFmain::BuildTakeHomeMenus() {
    reportMenu_ = std::make_unique<UnitReportMenu>(
        UnitReportMenuDeps{dialogs_, session_->Cycle(),
                           [this](const std::string& text) { statusLine_->ShowReportState(text); },
                           [this] { return NewReport(); }, TempUnit(), lastFolders_},
        qtFileDialogs_, file1_, exit1_);
    restoreMenu_ = std::make_unique<RestoreMenu>(
        RestoreMenuDeps{dialogs_, session_->Cycle(), config_,
                        [this]() -> const SettingLocks& { return configTab_->Locks(); },
                        [this] { pageControl1_->setCurrentWidget(tsConfig_); }, TempUnit(),
                        lastFolders_},
        qtFileDialogs_, file1_, exit1_);
    valueLogMenu_ = std::make_unique<ValueLogMenu>(
        ValueLogMenuDeps{dialogs_, session_->LinkClock(),
                         [this] { return SnapshotOf(session_->Unit(), TempUnit()); },
                         [this](const std::string& text) { statusLine_->ShowLogState(text); },
                         [this] { return DefaultReportName(ReportOfShownUnit()); }, TempUnitText(),
                         lastFolders_},
        qtFileDialogs_, file1_, exit1_);
    bundleMenu_ = std::make_unique<SupportBundleMenu>(
        SupportBundleMenuDeps{
            dialogs_, session_->Cycle(),
            [this](const std::string& text) { statusLine_->ShowReportState(text); },
            [this] { return NewReport(); }, TempUnit(), [this] { return BundleFiles(); }},
        qtFileDialogs_, file1_, exit1_);
    file1_->insertSeparator(exit1_);
    connect(session_.get(), &UnitSession::recorded, valueLogMenu_.get(), &ValueLogMenu::Take);
}

void TFmain::UseFileDialogs(FileDialogs& files) {
    fileDialogs_ = &files;
    if (trendWindow_ != nullptr) trendWindow_->SetFileDialogs(files);
    reportMenu_->SetFileDialogs(files);
    restoreMenu_->SetFileDialogs(files);
    valueLogMenu_->SetFileDialogs(files);
    bundleMenu_->SetFileDialogs(files);
}

// "°F": the degree sign and the settings file's character.
std::string TFmain::TempUnitText() const {
    return "\u00B0" + QString(QChar(TempUnit())).toStdString();
}

// "unit 001234-56789A" once its serial number is confirmed.
std::string TFmain::ShownUnitName() const {
    const std::optional<std::string> serial = ReportOfShownUnit().serialNumber;
    return serial ? "unit " + *serial : "unit with its serial number not confirmed";
}

// Named after the unit's serial number, once it is confirmed.
UnitReport TFmain::ReportOfShownUnit() const {
    UnitReport report = NewReport();
    const UnitIdentity& identity = session_->Unit().identity;
    if (identity.confirmed) report.serialNumber = identity.confirmedSerial;
    return report;
}

UnitReport TFmain::NewReport() const {
    UnitReport report;
    report.takenAt = QDateTime::currentDateTime();
    report.toolVersion = FileVersionText();
    report.port = commsMenu_->PortSetup().port;
    report.baud = BaudRateValue(commsMenu_->PortSetup().baudRate);
    report.adapter = AdapterLineOf(report.port);
    return report;
}
