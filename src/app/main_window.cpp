// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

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
    ConnectConfigTab(settings);
    BuildTrendFeed();
    BuildTakeHomeMenus();
    ShowPortInStatus();
    Tmodbus().start();
}

TFmain::~TFmain() = default;

namespace {

// The widget a tab's controls stand on, inside a scroll area that fills the
// page: at the laid-out size nothing scrolls and every control keeps its
// place; made smaller than its controls, the page scrolls.
QWidget* ScrolledContent(QWidget* page) {
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls on it
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(page->objectName() + QStringLiteral("Content"));
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return content;
}

// The content keeps room for every control, the hidden ones included.
void KeepRoomForControls(QWidget* content) {
    QRect controls;
    for (QWidget* control : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        controls |= control->geometry();
    content->setMinimumSize(controls.right() + 1, controls.bottom() + 1);
}

}  // namespace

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

void TFmain::BuildMenus() {
    QMenuBar* mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = mainMenu->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file1_ = file;
    exit1_ = file->addAction(QStringLiteral("E&xit"));
    exit1_->setObjectName(QStringLiteral("Exit1"));
    exit1_->setShortcut(QKeySequence::Quit);
    connect(exit1_, &QAction::triggered, this, &TFmain::Exit1Click);

    QMenu* comms = mainMenu->addMenu(QStringLiteral("&Comms"));
    comms->setObjectName(QStringLiteral("Comms1"));
    setup1_ = comms->addAction(QStringLiteral("&Setup"));
    setup1_->setObjectName(QStringLiteral("Setup1"));
    autoBaud1_ = comms->addAction(QStringLiteral("&AutoBaud"));
    autoBaud1_->setObjectName(QStringLiteral("AutoBaud1"));
    autoBaud1_->setShortcut(Qt::Key_F6);
    connect(setup1_, &QAction::triggered, this, &TFmain::Setup1Click);
    connect(autoBaud1_, &QAction::triggered, this, &TFmain::AutoBaud1Click);
}

void TFmain::BuildPollCycle(const LinkEnvironment& environment) {
    PollInputs inputs{[this] { return CycleTicked(); },
                      [this] { return pageControl1_->currentWidget() == tsInfo_; }};
    pollCycle_ = std::make_unique<PollCycle>(*rtuPort_, environment.clock, decoder_, outputTest_,
                                             environment.portExists, std::move(inputs),
                                             environment.makeWorker, this);
    pollCycle_->SetPollInterval(pollInterval_);
    pollCycle_->onError = [this](std::exception_ptr error) {
        portErrorOpen_ = ShowPortFailure(error);
        ShowError(error);
        portErrorOpen_ = false;
    };
    // What the status line says the tool is doing follows the page and the
    // output test.
    connect(info_.CBcycle, &QCheckBox::toggled, this, &TFmain::ShowActivity);
    connect(pageControl1_, &QTabWidget::currentChanged, this, &TFmain::ShowActivity);
    pollCycle_->onPortChecked = [this](bool present) { OnPortChecked(present); };
    pollCycle_->onRestoreOwed = [this](bool owed) { statusLine_->ShowOutputsNotRestored(owed); };
    // Every frame goes into the traffic log as the link sees it; how each
    // transaction ended comes back with its result.
    pollCycle_->SetLinkObserver(&trafficLog_);
    decoder_.Listen(
        [this](const UnitChange& change, const UnitState& unit) { OnUnitChange(change, unit); });
}

void TFmain::ShowError(std::exception_ptr error) {
    RunHandler(dialogs_, [error] { std::rethrow_exception(error); });
}

// The configuration tab's loading runs as the tab's own show work, before
// PageControl1Change; a port error ends the loading but not the tab change.
void TFmain::ConnectConfigTab(const StartupSettings& settings) {
    configTab_ = std::make_unique<ConfigTab>(
        ConfigTabDeps{config_, *pollCycle_, decoder_, outputTest_, dialogs_,
                      [this] { pollCycle_->StopPolling(); },
                      [this] { pollCycle_->ResumePollingFromStart(); },
                      [this] { pageControl1_->setCurrentWidget(tsInfo_); },
                      [this](std::function<void()> then) {
                          RunHandler(dialogs_, [&] { DetectBaudRate(std::move(then)); });
                      },
                      settings.writeUnlockCode,
                      [this](const std::string& text) {
                          statusLine_->ShowNotice(QString::fromStdString(text));
                      }},
        this);
    configTab_->SetLocks(settings.locks);
    connect(pageControl1_, &PageControl::PageShown, this, [this](QWidget* page) {
        if (page != tsConfig_) return;
        if (pollCycle_->OutputTestRunning()) EndOutputTest(nullptr);
        RunHandler(dialogs_, [this] { configTab_->TSconfigShow(); });
    });
    pageControl1_->mayLeave = [this](QWidget* page) {
        return page != tsConfig_ || configTab_->MayLeave();
    };
    connect(config_.Bapply, &QPushButton::clicked, this,
            [this] { RunHandler(dialogs_, [this] { configTab_->BapplyClick(); }); });
}

namespace {

// A QLabel that takes the keyboard focus lays its text out through a whole
// text document at every change, and a panel changes with every poll: that
// alone made the window thread several times dearer. The focus goes to a
// child of the panel instead, the panel's focus proxy. The child has no size:
// one over the panel would be painted again with each new value. A click on
// the panel gives it the focus, which Qt does only for a widget that takes
// the focus itself; the panel with the focus has a frame two pixels wide.
class PanelFocus final : public QObject {
public:
    explicit PanelFocus(QLabel* panel) : QObject(panel), panel_(panel), proxy_(new QWidget(panel)) {
        proxy_->setObjectName(panel->objectName() + QStringLiteral("Focus"));
        proxy_->setFocusPolicy(Qt::StrongFocus);
        proxy_->setGeometry(0, 0, 0, 0);
        panel->setFocusProxy(proxy_);
        panel->installEventFilter(this);
        proxy_->installEventFilter(this);
    }

    QWidget* Proxy() const { return proxy_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == panel_ && event->type() == QEvent::MouseButtonPress)
            panel_->setFocus(Qt::MouseFocusReason);
        if (watched == proxy_ && event->type() == QEvent::FocusIn) panel_->setLineWidth(2);
        if (watched == proxy_ && event->type() == QEvent::FocusOut) panel_->setLineWidth(1);
        return false;
    }

private:
    QLabel* panel_;
    QWidget* proxy_;
};

}  // namespace

void TFmain::BuildCopyPopup() {
    pmCopy_ = new QMenu(this);
    pmCopy_->setObjectName(QStringLiteral("PMcopy"));
    copy1_ = pmCopy_->addAction(QStringLiteral("&Copy"));
    copy1_->setObjectName(QStringLiteral("Copy1"));
    connect(copy1_, &QAction::triggered, this, &TFmain::Copy1Click);
    // Every value panel takes the keyboard focus (a click or Tab) and copies
    // its text from the pop-up or with the standard Copy key.
    std::vector<QLabel*> panels = ValuePanels();
    panels.insert(panels.begin(), {info_.Psno, info_.Pversion});
    for (QLabel* panel : panels) {
        QWidget* focus = (new PanelFocus(panel))->Proxy();
        panel->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(panel, &QWidget::customContextMenuRequested, this,
                [this, panel](const QPoint& position) { OpenCopyPopup(panel, position); });
        auto* copyKey = new QAction(focus);
        copyKey->setShortcut(QKeySequence::Copy);
        copyKey->setShortcutContext(Qt::WidgetShortcut);
        focus->addAction(copyKey);
        connect(copyKey, &QAction::triggered, this, [this, panel] {
            popupPanel_ = panel;
            Copy1Click();
        });
    }
}

void TFmain::ApplyStartupSettings(const StartupSettings& settings) {
    tempUnit_ = settings.tempUnit;
    info_.CBcycle->setVisible(settings.outputCycleShown);
    info_.Bclroutputs->setVisible(!info_.CBcycle->isHidden());
    pollInterval_ = settings.pollInterval;
    portSetup_.port = settings.rtuPort;
    portSetup_.baudRate = BaudRateFromNumber(settings.rtuBaud);
    // The port is not opened here; the poll cycle opens it once it is present.
    rtuPort_->SetPort(settings.rtuPort);
    rtuPort_->SetBaudRate(BaudRateFromNumber(settings.rtuBaud));
}

// Centred on the screen when first shown; a window larger than the screen's
// free area is made to fit it (the pages then scroll), its title bar and menus
// on the screen.
void TFmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (centred_) return;
    centred_ = true;
    QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize frameExtra = frameGeometry().size() - size();
    const QSize fitting = size().boundedTo(area.size() - frameExtra);
    if (fitting != size()) resize(fitting.expandedTo(minimumSizeHint()));
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    frame.moveTopLeft(
        {std::max(frame.left(), area.left()), std::max(frame.top(), area.top())});
    move(frame.topLeft());
}

void TFmain::closeEvent(QCloseEvent* event) {
    if (closeRestoreSent_ || !pollCycle_->OutputTestRunning()) {
        valueLogMenu_->Stop();
        QMainWindow::closeEvent(event);
        return;
    }
    // The window closes once the restore has gone out; the close asked for
    // again meanwhile changes nothing. A restore the unit did not confirm is
    // asked about first: contacts may stay driven.
    event->ignore();
    closeRestoreSent_ = true;
    EndOutputTest([this] {
        if (pollCycle_->RestoreOwed() &&
            !dialogs_.ConfirmWarning(OwedRestoreQuestion(outputTest_.MayStayDriven()))) {
            closeRestoreSent_ = false;
            return;
        }
        close();
    });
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
    panel->setFocus(Qt::MouseFocusReason);  // Ctrl+C then copies it too
    pmCopy_->popup(panel->mapToGlobal(position));
}

// Runs after the shown page's own show work, and only when the operator
// changed the page.
void TFmain::PageControl1Change() {
    RunHandler(dialogs_, [this] {
        // Enabling a running timer leaves it as it is.
        if (pageControl1_->currentWidget() == tsInfo_) pollCycle_->StartPolling();
        // Address 0 is no unit's: it means no good reply has come yet.
        const uint8_t address = pollCycle_->ReplyAddress();
        configTab_->ShowSlaveAddress(address != 0 ? std::optional<uint8_t>(address)
                                                  : std::nullopt);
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
    ShowOutputTest(nullptr);
}

// While the output test runs, the banner names what it drives; when its
// restore has been written, "Outputs restored" follows. `result` is the
// transaction that has just ended, if any.
void TFmain::ShowOutputTest(const TransactionResult* result) {
    if (pollCycle_->OutputTestRunning()) {
        info_.LoutputTest->setText(
            info_.CBcycle->isChecked()
                ? QStringLiteral("Output test: driving DigOut 1\u20135 of the unit one after "
                                 "another. Untick Cycle Outputs to end it.")
                : QStringLiteral("Output test ending: restoring the outputs..."));
        info_.LoutputTest->show();
        return;
    }
    if (info_.LoutputTest->isHidden()) return;
    info_.LoutputTest->hide();
    if (result != nullptr && result->Good()) statusLine_->ShowNotice(QStringLiteral("Outputs restored"));
}

void TFmain::BclroutputsClick() {
    outputTest_.BclroutputsClick(static_cast<uint16_t>(
        decoder_.State().settings[SettingId::OutputInversion].value.value_or(0)));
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

// The progress box says which rate is being tried; its Cancel stops the
// search before the next attempt.
QProgressDialog* TFmain::ShowDetectionProgress(std::shared_ptr<std::atomic<bool>> cancelled) {
    auto* progress = new QProgressDialog(QStringLiteral("AutoBaud: looking for the unit..."),
                                         QStringLiteral("&Cancel"), 0, kDetectionAttempts, this);
    progress->setObjectName(QStringLiteral("AutoBaudProgress"));
    progress->setWindowTitle(QStringLiteral("AutoBaud"));
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setValue(0);
    connect(progress, &QProgressDialog::canceled, this, [cancelled] { *cancelled = true; });
    autoBaudProgress_ = progress;
    return progress;
}

void TFmain::DetectBaudRate(std::function<void()> then) {
    const int startRate = StrToInt(settingsFile_.IniReadString("COMMS", "RTUBAUD", "57600"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowAutoBaudTrying(0);
    auto found = std::make_shared<std::optional<BaudRate>>();
    auto lastRate = std::make_shared<BaudRate>(portSetup_.baudRate);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QPointer<QProgressDialog> progress = ShowDetectionProgress(cancelled);
    DetectionProgress told;
    told.cancelled = [cancelled] { return cancelled->load(); };
    told.trying = [this, progress](int rate, int attempt) {
        pollCycle_->ToWindow([this, progress, rate, attempt] {
            const QString text = QStringLiteral("AutoBaud: trying %1 baud (attempt %2 of %3)")
                                     .arg(rate)
                                     .arg(attempt)
                                     .arg(kDetectionAttempts);
            ShowAutoBaudTrying(rate);
            if (progress.isNull()) return;
            progress->setLabelText(text);
            progress->setValue(attempt - 1);
        });
    };
    pollCycle_->RunOnLink(
        [startRate, found, lastRate, told](LinkAccess& access) {
            *found = AutoBaud(access.port, access.link, access.transactor, startRate, told);
            *lastRate = access.port.GetBaudRate();
        },
        [this, found, lastRate, cancelled, progress,
         then = std::move(then)](std::exception_ptr error) {
            // Restored before any error box appears.
            QApplication::restoreOverrideCursor();
            const bool stopped = *cancelled;  // closing the box counts as a cancel
            if (!progress.isNull()) progress->close();
            autoBaudProgress_ = nullptr;
            if (error) {
                linkStatus_.SetActivity(LinkStatus::Activity::Polling);
                ShowActivity();
                ShowError(error);
                return;
            }
            portSetup_.baudRate = *lastRate;
            pollCycle_->StartFromIdentity();
            ReportDetection(*found, stopped);
            if (*found) {
                RunHandler(dialogs_, [this, found] {
                    settingsFile_.IniWriteString("COMMS", "RTUBAUD", BaudRateToStr(**found));
                    statusLine_->ShowNotice(
                        QStringLiteral("AutoBaud found the unit at %1 baud; stored as RTUBAUD in %2")
                            .arg(BaudRateValue(**found))
                            .arg(QString::fromLocal8Bit(paths_.IniPath)));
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
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    traffic1_ = view->addAction(QStringLiteral("&Traffic"));
    traffic1_->setObjectName(QStringLiteral("Traffic1"));
    traffic1_->setShortcut(Qt::Key_F7);
    connect(traffic1_, &QAction::triggered, this, &TFmain::Traffic1Click);
    resetCounters1_ = view->addAction(QStringLiteral("Reset &Counters"));
    resetCounters1_->setObjectName(QStringLiteral("ResetCounters1"));
    connect(resetCounters1_, &QAction::triggered, this, [this] {
        linkStatus_.ResetCounters();
        ShowLinkStatus();
        statusLine_->ShowCounts(linkStatus_, clock_.TickCount());
    });
    trend1_ = view->addAction(QStringLiteral("T&rend"));
    trend1_->setObjectName(QStringLiteral("Trend1"));
    trend1_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(trend1_, &QAction::triggered, this, &TFmain::Trend1Click);
}

void TFmain::BuildStatusLine() {
    statusLine_ = new StatusLine(this);
    setStatusBar(statusLine_);
    connect(statusLine_->SetupButton(), &QPushButton::clicked, this, &TFmain::Setup1Click);
    // Also when nothing reaches the link (the port has gone), values age. Each
    // transaction's end starts the timer again: while transactions come, they
    // keep the look and the line up to date themselves. The look sets the
    // timer's interval from the poll period.
    staleTimer_.setInterval(kQuietCheckAfterMs);
    connect(&staleTimer_, &QTimer::timeout, this, &TFmain::RefreshStaleLook);
    // The error rate's minute moves on also when nothing is sent.
    connect(&staleTimer_, &QTimer::timeout, this, &TFmain::ShowLinkStatus);
    staleTimer_.start();
}

// A transaction that leaves the state as it was moves on only the counters
// and the time of the last good reply: the line draws those when they are due
// and with its timer, not with every poll. (The port is told to the line
// wherever it is set: at start-up, after Setup and after AutoBaud.)
void TFmain::OnTransactionEnded(const TransactionResult& result) {
    const std::string stateBefore = linkStatus_.StateText();
    linkStatus_.TransactionEnded(result.outcome, result.exceptionCode, timeOfDay_.NowMs(),
                                 std::span(result.attempts.data(), result.attemptCount),
                                 result.endTickMs);
    NoteActivity();
    if (linkStatus_.StateText() != stateBefore || statusLine_->CountsDue(clock_.TickCount()))
        ShowLinkStatus();
    staleTimer_.start();
}

// The status line's unit and the look of the identity follow the unit state.
void TFmain::OnUnitChange(const UnitChange& change, const UnitState& unit) {
    if (change.LiveValuesRead()) staleWatch_.LiveBlockRead(change.atMs);
    const std::string unitTextBefore = linkStatus_.UnitText();
    if (unit.identity.unitType) linkStatus_.SetUnitType(*unit.identity.unitType);
    if (linkStatus_.UnitText() != unitTextBefore) ShowLinkStatus();
    statusLine_->ShowUnitConfirmed(unit.identity.confirmed);
    if (change.kind == UnitChange::Kind::AnotherUnit)
        statusLine_->ShowAnotherUnit(unit.identity.confirmedSerial.value_or(""));
    RefreshStaleLook();
}

void TFmain::OnPortChecked(bool present) {
    TellPortChange(portWatch_.PortChecked(present));
    if (present) return;
    linkStatus_.PortNotFound(portSetup_.port);
    ShowLinkStatus();
}

// Errors of the link's work are failures of the port; the status line says
// so before the error box does. True for a failure of the port.
bool TFmain::ShowPortFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PortError&) {
        TellPortChange(portWatch_.PortFailed());
        linkStatus_.PortFailed();
        ShowLinkStatus();
        return true;
    } catch (...) {
    }
    return false;
}

void TFmain::ShowPortInStatus() {
    linkStatus_.SetPort(portSetup_.port, static_cast<int>(BaudRateValue(portSetup_.baudRate)));
    ShowLinkStatus();
}

void TFmain::ShowLinkStatus() {
    statusLine_->Show(linkStatus_, clock_.TickCount());
}

void TFmain::ShowActivity() {
    NoteActivity();
    ShowLinkStatus();
}

void TFmain::NoteActivity() {
    // AutoBaud says itself when it has ended.
    using Activity = LinkStatus::Activity;
    if (linkStatus_.CurrentActivity() == Activity::AutoBaud) return;
    if (pageControl1_->currentWidget() != tsInfo_) {
        linkStatus_.SetActivity(Activity::PollingPaused);
    } else {
        linkStatus_.SetActivity(pollCycle_->OutputTestRunning() ? Activity::OutputTest
                                                                : Activity::Polling);
    }
}

void TFmain::ShowAutoBaudTrying(int baudRate) {
    linkStatus_.AutoBaudTrying(baudRate);
    ShowLinkStatus();
}

void TFmain::ReportDetection(const std::optional<BaudRate>& found, bool cancelled) {
    linkStatus_.SetDetectionResult(
        found ? std::optional<int>(static_cast<int>(BaudRateValue(*found))) : std::nullopt);
    ShowActivity();
    ShowPortInStatus();
    if (cancelled) {
        statusLine_->ShowNotice(
            QStringLiteral("AutoBaud cancelled; the port is left at %1 baud")
                .arg(BaudRateValue(portSetup_.baudRate)));
        return;
    }
    if (!found)
        dialogs_.ShowWarning(linkStatus_.DetectionText() +
                             ". Check the cable, and that the port chosen under Comms > Setup "
                             "is the one the unit is connected to.");
}

void TFmain::RefreshStaleLook() {
    const uint16_t liveCount =
        decoder_.State().ExtendedLive() ? reg::kLiveCountExtended : reg::kLiveCount;
    const uint32_t period = PollPeriodMs(
        pollInterval_, static_cast<int>(BaudRateValue(portSetup_.baudRate)), liveCount);
    // A quarter second after the next transaction was due: so the timer does
    // not fire between polls on a slow line, and a quiet line is seen soon.
    const int quietAfter = static_cast<int>(period) + kQuietCheckAfterMs;
    if (staleTimer_.interval() != quietAfter) staleTimer_.setInterval(quietAfter);
    const bool stale = staleWatch_.IsStale(clock_.TickCount(), period);
    staleLook_.Apply(ValuePanels(), stale);
    // Never a unit's identity in black while the unit on the line may be another.
    const UnitIdentity& identity = decoder_.State().identity;
    identityLook_.Apply({info_.Psno, info_.Pversion},
                        stale || (identity.confirmedSerial && !identity.confirmed));
    trendBuffer_.SetStaleAfterMs(StaleWatch::kPeriodsBeforeStale * period);
}

// The live values; the identity's two panels have a look of their own.
std::vector<QLabel*> TFmain::ValuePanels() const {
    std::vector<QLabel*> panels = {info_.Ptick, info_.Ppollcnt, info_.Panalcnt, info_.Ptemp,
                                   info_.Pcor};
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

// The trend takes its numbers from the unit state, as every view does.
void TFmain::BuildTrendFeed() {
    trendFeed_ = std::make_unique<TrendFeed>(trendBuffer_, clock_, QDateTime::currentDateTime(),
                                             tempUnit_);
    decoder_.Listen([this](const UnitChange& change, const UnitState& unit) {
        trendFeed_->TakeChange(change, unit);
    });
}

// --- what a technician takes home ---------------------------------------------

void TFmain::BuildTakeHomeMenus() {
    reportMenu_ = std::make_unique<UnitReportMenu>(
        UnitReportMenuDeps{dialogs_, *pollCycle_, config_,
                           [this]() -> const SettingLocks& { return configTab_->Locks(); },
                           [this] { pageControl1_->setCurrentWidget(tsConfig_); },
                           [this](const std::string& text) { statusLine_->ShowReportState(text); },
                           [this] { return NewReport(); }, tempUnit_},
        qtFileDialogs_, file1_, exit1_);
    const std::string tempUnit = "\u00B0" + QString(QChar(tempUnit_)).toStdString();
    valueLogMenu_ = std::make_unique<ValueLogMenu>(
        ValueLogMenuDeps{
            dialogs_, clock_, [this] { return SnapshotOf(decoder_.State(), tempUnit_); },
            [this](const std::string& text) { statusLine_->ShowLogState(text); },
            [this] { return DefaultReportName(ReportOfShownUnit()); }, tempUnit},
        qtFileDialogs_, file1_, exit1_);
    file1_->insertSeparator(exit1_);
    pollCycle_->onResult = [this](const TransactionResult& result) {
        OnTransactionEnded(result);
        TellPortChange(portWatch_.TransactionEnded());
        valueLogMenu_->TakeResult(result);
        ShowOutputTest(&result);
    };
}

void TFmain::TellPortChange(PortWatch::Change change) {
    switch (change) {
        case PortWatch::Change::Lost:
            valueLogMenu_->PortLost();
            break;
        case PortWatch::Change::Back:
            valueLogMenu_->PortBack();
            // The port works again: its error box has nothing more to say.
            if (portErrorOpen_) {
                portErrorOpen_ = false;
                dialogs_.CloseErrorBox();
            }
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

// Named after the unit's serial number, once it is confirmed.
UnitReport TFmain::ReportOfShownUnit() const {
    UnitReport report = NewReport();
    const UnitIdentity& identity = decoder_.State().identity;
    if (identity.confirmed) report.serialNumber = identity.confirmedSerial;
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
