// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QProgressDialog>
#include <QTime>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "app/exe_paths.h"
#include "app/page_control.h"
#include "app/startup_settings.h"
#include "comms/comms_menu.h"
#include "comms/link_tally.h"
#include "comms/link_window.h"
#include "comms/status_line.h"
#include "config/config_tab.h"
#include "config/config_tab_layout.h"
#include "config/restore_menu.h"
#include "info/info_tab.h"
#include "info/info_tab_layout.h"
#include "info/window_status_view.h"
#include "session/unit_session.h"
#include "takehome/support_bundle_menu.h"
#include "takehome/unit_report_menu.h"
#include "takehome/value_log_menu.h"
#include "traffic/capture_recorder.h"
#include "traffic/traffic_log.h"
#include "traffic/traffic_window.h"
#include "trend/trend_feed.h"
#include "trend/trend_window.h"
#include "widgets/dialogs.h"
#include "widgets/file_dialogs.h"
#include "widgets/last_folders.h"
#include "widgets/panel_look.h"
#include "widgets/settings_file.h"

// The main window: it composes the features (the information and
// configuration tabs, the traffic and trend windows, what a technician takes
// home, the port's setup and the status line) over one session with the
// unit, and owns the menus.
class TFmain : public QMainWindow {
    Q_OBJECT
public:
    // Client area in pixels at 96 dots per inch; Qt scales the whole layout
    // with the display (UseHighDpiScaling).
    static constexpr int ClientWidth = 685;
    static constexpr int ClientHeight = 573;

    // The window's creation: builds the controls, makes TSinfo active, starts
    // the session on the serial port with its name and rate, applies the
    // settings to the output test controls and the option locks, starts
    // polling. The environment's clock must outlive the window.
    TFmain(const ExePaths& paths, const StartupSettings& settings,
           std::unique_ptr<SerialPort> rtuPort, Dialogs& dialogs, LinkEnvironment environment,
           QWidget* parent = nullptr);
    ~TFmain() override;

    const ExePaths& Paths() const { return paths_; }
    uint16_t PollInterval() const { return session_->PollIntervalMs(); }
    char16_t TempUnit() const { return session_->TempUnit(); }

    // The session with the unit: the port, the poll cycle, the unit state,
    // the output test and the link's status. The window only shows them.
    UnitSession& Session() { return *session_; }
    // The port; while the link works on it, only from inside a job.
    SerialPort& RtuPort() { return session_->Port(); }
    // The poll timer; its timeout runs a poll tick.
    QTimer& Tmodbus() { return session_->Cycle().Timer(); }
    // The port was there, and opened, at the last look.
    bool PortPresent() const { return session_->Unit().link.portPresent; }
    PollCycle& Cycle() { return session_->Cycle(); }
    StatusDecoder& Decoder() { return session_->Decoder(); }
    const UnitState& Unit() const { return session_->Unit(); }
    OutputTest& Outputs() { return session_->Outputs(); }
    WindowStatusView& View() { return statusView_; }
    Dialogs& Dlg() { return dialogs_; }
    ConfigTab& ConfigPage() { return *configTab_; }

    PageControl* PageControl1() const { return pageControl1_; }
    QWidget* TSinfo() const { return tsInfo_; }
    QWidget* TSconfig() const { return tsConfig_; }
    const InfoTabControls& Info() const { return info_; }
    const ConfigTabControls& Config() const { return config_; }

    QAction* Exit1() const { return exit1_; }
    QAction* Setup1() const { return commsMenu_->Setup1(); }
    QAction* AutoBaud1() const { return commsMenu_->AutoBaud1(); }
    QMenu* PMcopy() const { return infoTab_->PMcopy(); }
    QAction* Copy1() const { return infoTab_->Copy1(); }
    QAction* Traffic1() const { return traffic1_; }
    QAction* Link1() const { return link1_; }
    QAction* ResetCounters1() const { return resetCounters1_; }
    // The box that shows AutoBaud's progress while it runs; null otherwise.
    QProgressDialog* AutoBaudProgress() const { return commsMenu_->AutoBaudProgress(); }
    QAction* Trend1() const { return trend1_; }

    // What a technician takes home: the unit report, a report's settings put
    // back, the value log. Their file choices go through `files` from now on.
    UnitReportMenu& ReportMenu() { return *reportMenu_; }
    RestoreMenu& RestoreFromReport() { return *restoreMenu_; }
    ValueLogMenu& LogMenu() { return *valueLogMenu_; }
    SupportBundleMenu& BundleMenu() { return *bundleMenu_; }
    void UseFileDialogs(FileDialogs& files);
    // The capture of the line from start-up ([TRAFFIC] CAPTURE, --capture).
    CaptureRecorder& Capture() { return captureRecorder_; }

    // What the window tells about the link: the status line at the bottom,
    // the traffic log behind View > Traffic (created when first opened).
    StatusLine* Status() const { return statusLine_; }
    const LinkStatus& LinkState() const { return session_->Link(); }
    TrafficLog& Traffic() { return trafficLog_; }
    TrafficWindow* TrafficView() const { return trafficWindow_; }
    // View > Link (created when first opened) and what it counts.
    LinkWindow* LinkView() const { return linkWindow_; }
    LinkTally& LinkCounts() { return linkTally_; }
    // The values over time behind View > Trend: recorded from the start,
    // drawn only while the trend window (created when first opened) is open.
    TrendBuffer& Trend() { return trendBuffer_; }
    TrendWindow* TrendView() const { return trendWindow_; }
    // The grey look of values that have aged (InfoTab::RefreshStaleLook).
    void RefreshStaleLook() { infoTab_->RefreshStaleLook(); }
    const StaleLook& Staleness() const { return infoTab_->Staleness(); }
    const StaleLook& IdentityStaleness() const { return infoTab_->IdentityStaleness(); }

    // One poll tick, as Tmodbus's timeout runs it: at most one transaction,
    // chosen by the poll phase, once whatever needs the link before it has
    // ended; a port error is shown in the standard error box.
    void TmodbusTimer() { session_->Cycle().Tick(); }

protected:
    void showEvent(QShowEvent* event) override;
    // Closing during an output test first sends the restore.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildPages();
    void BuildMenus(const StartupSettings& settings);
    void ApplyStartupSettings(const StartupSettings& settings);
    void ConnectSession();
    void ConnectConfigTab(const StartupSettings& settings);
    void BuildTrend();
    void BuildTakeHomeMenus();
    void ShowLinkStatus();
    void ShareMenuShortcuts(QWidget* window) const;
    // The serial number of the unit the output test's restore is owed to.
    std::string OwedToText() const;
    void ShowError(std::exception_ptr error);
    std::string TempUnitText() const;
    UnitReport NewReport() const;
    UnitReport ReportOfShownUnit() const;
    std::string ShownUnitName() const;
    // The capture of the line (main_window_capture.cpp).
    void StartCapture(const std::string& target);
    CaptureHeader CaptureHeaderNow() const;
    std::string CaptureOf(const std::vector<LinkFrame>& frames) const;
    BundleSessionFiles BundleFiles();

    // Handlers, named after control and event.
    void PageControl1Change();
    void Traffic1Click();
    void Link1Click();
    void Trend1Click();

    ExePaths paths_;
    Dialogs& dialogs_;
    bool centred_ = false;
    bool closeRestoreSent_ = false;

    PageControl* pageControl1_ = nullptr;
    QWidget* tsInfo_ = nullptr;
    QWidget* tsConfig_ = nullptr;
    // Filled when the window builds its pages; the view refers to them.
    InfoTabControls info_;
    ConfigTabControls config_;

    WindowStatusView statusView_{info_};
    SettingsFile settingsFile_;
    LastFolders lastFolders_{settingsFile_};
    // The link's observers: declared before the session, so it outlives the
    // link's thread.
    TrafficLog trafficLog_{[] { return QTime::currentTime().msecsSinceStartOfDay(); }};
    LinkTally linkTally_;
    TickWallClock lineClock_;  // the wall time of the link's ticks
    CaptureRecorder captureRecorder_{lineClock_};
    LinkObserverList linkObservers_{&trafficLog_, &linkTally_, &captureRecorder_};
    std::unique_ptr<UnitSession> session_;
    std::unique_ptr<ConfigTab> configTab_;
    InfoTab* infoTab_ = nullptr;
    CommsMenu* commsMenu_ = nullptr;
    QMenu* file1_ = nullptr;
    QAction* exit1_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    TrafficWindow* trafficWindow_ = nullptr;
    QString adapterInUse_;  // as the Comms menu last named it
    QAction* traffic1_ = nullptr;
    LinkWindow* linkWindow_ = nullptr;
    QAction* link1_ = nullptr;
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
    std::unique_ptr<RestoreMenu> restoreMenu_;
    std::unique_ptr<ValueLogMenu> valueLogMenu_;
    std::unique_ptr<SupportBundleMenu> bundleMenu_;
};
