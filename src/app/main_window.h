// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QTime>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/exe_paths.h"
#include "app/file_dialogs.h"
#include "app/info_tab_layout.h"
#include "app/page_control.h"
#include "app/startup_settings.h"
#include "app/status_line.h"
#include "app/time_of_day.h"
#include "app/traffic_window.h"
#include "app/trend_feed.h"
#include "app/trend_window.h"
#include "app/unit_report_menu.h"
#include "app/value_log_menu.h"
#include "app/window_status_view.h"
#include "config/config_tab.h"
#include "config/config_tab_layout.h"
#include "modbus/serial_port.h"
#include "monitor/link_status.h"
#include "monitor/output_test.h"
#include "monitor/poll_cycle.h"
#include "monitor/port_watch.h"
#include "monitor/stale_watch.h"
#include "monitor/status_decoder.h"
#include "monitor/traffic_log.h"
#include "platform/clock.h"
#include "platform/port_exists.h"
#include "ui/dialogs.h"
#include "ui/panel_look.h"
#include "ui/port_setup.h"
#include "ui/settings_file.h"

// What the link runs on besides its port: the time base of its waits, how the
// poll tick learns whether the port still exists, and where the link's work
// runs (the tool gives it a thread of its own; tests run it in line, on a
// fake clock).
struct LinkEnvironment {
    Clock& clock;
    std::function<bool(const std::string&)> portExists = PortExists;
    PollCycle::MakeWorker makeWorker = [](QObject*) {
        return std::make_unique<InlineLinkWorker>();
    };
};

// The main window: the information and configuration tabs, the menus, the
// copy pop-up and the poll timer, and the link to the unit that the timer
// drives: the Modbus link, the status decoding into the window and the
// output test.
class TFmain : public QMainWindow {
    Q_OBJECT
public:
    // Client area in pixels at 96 dots per inch; Qt scales the whole layout
    // with the display (UseHighDpiScaling).
    static constexpr int ClientWidth = 685;
    static constexpr int ClientHeight = 573;
    // The poll timer's interval until the first tick sets PollInterval.
    static constexpr int InitialPollIntervalMs = 500;

    // The window's creation: builds the controls, makes TSinfo active, takes
    // the serial port and sets its name and rate, applies the settings to the
    // output test controls and the option locks, starts Tmodbus. The
    // environment's clock must outlive the window.
    TFmain(const ExePaths& paths, const StartupSettings& settings,
           std::unique_ptr<SerialPort> rtuPort, Dialogs& dialogs, LinkEnvironment environment,
           QWidget* parent = nullptr);
    ~TFmain() override;

    const ExePaths& Paths() const { return paths_; }
    // The port; while the link works on it, only from inside a job.
    SerialPort& RtuPort() { return *rtuPort_; }
    uint16_t PollInterval() const { return pollInterval_; }
    char16_t TempUnit() const { return tempUnit_; }

    // The poll timer; its timeout runs TmodbusTimer.
    QTimer& Tmodbus() { return pollCycle_->Timer(); }
    // The answer of the last port-presence check, kept between ticks.
    bool PortPresent() const { return pollCycle_->PortPresent(); }

    // The poll cycle, through which every transaction reaches the unit; its
    // good replies are decoded into the unit state, which this window shows.
    // It keeps the unit's own address from the latest good reply.
    PollCycle& Cycle() { return *pollCycle_; }
    StatusDecoder& Decoder() { return decoder_; }
    const UnitState& Unit() const { return decoder_.State(); }
    OutputTest& Outputs() { return outputTest_; }
    WindowStatusView& View() { return statusView_; }
    Dialogs& Dlg() { return dialogs_; }
    ConfigTab& ConfigPage() { return *configTab_; }

    PageControl* PageControl1() const { return pageControl1_; }
    QWidget* TSinfo() const { return tsInfo_; }
    QWidget* TSconfig() const { return tsConfig_; }
    const InfoTabControls& Info() const { return info_; }
    const ConfigTabControls& Config() const { return config_; }

    QAction* Exit1() const { return exit1_; }
    QAction* Setup1() const { return setup1_; }
    QAction* AutoBaud1() const { return autoBaud1_; }
    QMenu* PMcopy() const { return pmCopy_; }
    QAction* Copy1() const { return copy1_; }
    QAction* Traffic1() const { return traffic1_; }
    QAction* ResetCounters1() const { return resetCounters1_; }
    // The box that shows AutoBaud's progress while it runs; null otherwise.
    QProgressDialog* AutoBaudProgress() const { return autoBaudProgress_; }
    QAction* Trend1() const { return trend1_; }

    // What a technician takes home: the unit report, a report's settings put
    // back, the value log. Their file choices go through `files` from now on.
    UnitReportMenu& ReportMenu() { return *reportMenu_; }
    ValueLogMenu& LogMenu() { return *valueLogMenu_; }
    void UseFileDialogs(FileDialogs& files);

    // What the window tells about the link: the status line at the bottom,
    // the traffic log behind View > Traffic (created when first opened).
    StatusLine* Status() const { return statusLine_; }
    const LinkStatus& LinkState() const { return linkStatus_; }
    // AutoBaud is about to try this rate: the status line says so until the
    // detection ends.
    void ShowAutoBaudTrying(int baudRate);
    TrafficLog& Traffic() { return trafficLog_; }
    TrafficWindow* TrafficView() const { return trafficWindow_; }
    // The values over time behind View > Trend: recorded from the start,
    // drawn only while the trend window (created when first opened) is open.
    TrendBuffer& Trend() { return trendBuffer_; }
    TrendWindow* TrendView() const { return trendWindow_; }
    // Greys the value panels when the live block has not been read for three
    // poll periods, and the serial number and version also while the unit's
    // identity is not confirmed; a timer runs it, and every link report.
    void RefreshStaleLook();
    const StaleLook& Staleness() const { return staleLook_; }
    const StaleLook& IdentityStaleness() const { return identityLook_; }

    // One poll tick; Tmodbus's timeout runs it. Runs at most one transaction,
    // chosen by the poll phase, once whatever needs the link before it has
    // ended; a port error is shown in the standard error box.
    void TmodbusTimer();

protected:
    void showEvent(QShowEvent* event) override;
    // Closing during an output test first sends the restore.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindow();
    void BuildPages();
    void BuildMenus();
    void BuildCopyPopup();
    void BuildViewMenu();
    void BuildStatusLine();
    void OnTransactionEnded(const TransactionResult& result);
    void OnUnitChange(const UnitChange& change, const UnitState& unit);
    void OnPortChecked(bool present);
    // The port went away or came back: the value log and the trend mark it.
    void TellPortChange(PortWatch::Change change);
    void ShowPortInStatus();
    void ShowLinkStatus();
    // Polling, paused or the output test, as the page and the test stand.
    void NoteActivity();
    void ShowActivity();
    bool ShowPortFailure(std::exception_ptr error);
    void ReportDetection(const std::optional<BaudRate>& found, bool cancelled);
    QProgressDialog* ShowDetectionProgress(std::shared_ptr<std::atomic<bool>> cancelled);
    void Traffic1Click();
    void Trend1Click();
    void BuildTrendFeed();
    std::vector<QLabel*> ValuePanels() const;
    void ApplyStartupSettings(const StartupSettings& settings);
    void OpenCopyPopup(QLabel* panel, const QPoint& position);

    void BuildPollCycle(const LinkEnvironment& environment);
    bool CycleTicked() const;
    // Leaving the information tab during an output test: the test ends and
    // its restore goes out before whatever is asked for next.
    void EndOutputTest(std::function<void()> done);

    // Handlers, named after control and event.
    void PageControl1Change();
    void Copy1Click();
    void Exit1Click();
    void CBcycleClick();
    void ShowOutputTest(const TransactionResult* result);
    void BclroutputsClick();
    void Setup1Click();
    void AutoBaud1Click();

    // Baud-rate detection with a busy cursor, as a job after whatever runs;
    // a stored rate that does not convert throws before anything is asked.
    // `then` runs once the detection has ended without an error of the port.
    void DetectBaudRate(std::function<void()> then = nullptr);
    void ShowError(std::exception_ptr error);
    void ConnectConfigTab(const StartupSettings& settings);
    void BuildTakeHomeMenus();
    UnitReport NewReport() const;
    UnitReport ReportOfShownUnit() const;

    ExePaths paths_;
    std::unique_ptr<SerialPort> rtuPort_;
    Dialogs& dialogs_;
    Clock& clock_;  // the link's, for the age of the values shown
    uint16_t pollInterval_ = 75;
    char16_t tempUnit_ = u'F';
    bool centred_ = false;
    bool closeRestoreSent_ = false;
    // The port's settings as the last Setup or detection left them, to fill
    // the setup dialog without touching the port the link works on.
    PortSetupChoice portSetup_;

    PageControl* pageControl1_ = nullptr;
    QWidget* tsInfo_ = nullptr;
    QWidget* tsConfig_ = nullptr;
    // Filled when the window builds its pages; the view refers to them.
    InfoTabControls info_;
    ConfigTabControls config_;

    WindowStatusView statusView_{info_, config_};
    OutputTest outputTest_;
    StatusDecoder decoder_;
    SettingsFile settingsFile_;
    // The link's observer: declared before the poll cycle, so it outlives
    // the link's thread.
    TrafficLog trafficLog_{[] { return QTime::currentTime().msecsSinceStartOfDay(); }};
    std::unique_ptr<PollCycle> pollCycle_;
    std::unique_ptr<ConfigTab> configTab_;
    QMenu* file1_ = nullptr;
    QAction* exit1_ = nullptr;
    QAction* setup1_ = nullptr;
    QAction* autoBaud1_ = nullptr;
    QMenu* pmCopy_ = nullptr;
    QAction* copy1_ = nullptr;
    // The panel on which PMcopy was last opened.
    QLabel* popupPanel_ = nullptr;

    LinkStatus linkStatus_;
    PortWatch portWatch_;
    TimeOfDay timeOfDay_;  // when each transaction ended, for the status line
    StaleWatch staleWatch_;
    StaleLook staleLook_;
    StaleLook identityLook_;  // Psno and Pversion
    // Refreshes the stale look and the status line when transactions stop
    // coming; each transaction's end starts it again.
    QTimer staleTimer_;
    static constexpr int kQuietCheckAfterMs = 250;
    StatusLine* statusLine_ = nullptr;
    TrafficWindow* trafficWindow_ = nullptr;
    QPointer<QProgressDialog> autoBaudProgress_;
    QAction* traffic1_ = nullptr;
    QAction* resetCounters1_ = nullptr;
    // The error box of a failed port is open; it closes itself once a
    // transaction has gone through the port again.
    bool portErrorOpen_ = false;
    TrendBuffer trendBuffer_;
    std::unique_ptr<TrendFeed> trendFeed_;
    TrendWindow* trendWindow_ = nullptr;
    QAction* trend1_ = nullptr;

    QtFileDialogs qtFileDialogs_{this};
    FileDialogs* fileDialogs_ = &qtFileDialogs_;  // the file choices go through these
    std::unique_ptr<UnitReportMenu> reportMenu_;
    std::unique_ptr<ValueLogMenu> valueLogMenu_;
};
