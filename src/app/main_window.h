#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTime>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/exe_paths.h"
#include "app/info_tab_layout.h"
#include "app/link_feed.h"
#include "app/page_control.h"
#include "app/panel_look.h"
#include "app/settings_file.h"
#include "app/startup_settings.h"
#include "app/status_line.h"
#include "app/traffic_window.h"
#include "app/window_status_view.h"
#include "config/config_tab.h"
#include "config/config_tab_layout.h"
#include "modbus/link.h"
#include "modbus/serial_port.h"
#include "monitor/link_status.h"
#include "monitor/link_jobs.h"
#include "monitor/output_test.h"
#include "monitor/stale_watch.h"
#include "monitor/status_decoder.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/port_exists.h"

// What the link runs on besides its port: the time base of its waits, what
// lets window events through while it waits, and how the poll tick learns
// whether the port still exists. Tests hand in fakes.
struct LinkEnvironment {
    Clock& clock;
    EventPump& pump;
    std::function<bool(const std::string&)> portExists = PortExists;
};

// The main window: the information and configuration tabs, the menus, the
// copy pop-up and the poll timer, and the link to the unit that the timer
// drives: the Modbus link, the status decoding into the window and the
// output test.
class TFmain : public QMainWindow, private LinkListener {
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
    // environment's clock and pump must outlive the window.
    TFmain(const ExePaths& paths, const StartupSettings& settings,
           std::unique_ptr<SerialPort> rtuPort, Dialogs& dialogs, LinkEnvironment environment,
           QWidget* parent = nullptr);
    ~TFmain() override;

    const ExePaths& Paths() const { return paths_; }
    SerialPort& RtuPort() { return *rtuPort_; }
    uint16_t PollInterval() const { return pollInterval_; }
    char16_t TempUnit() const { return tempUnit_; }

    // The poll timer and its phase (what the timer's Tag holds; 0 at start).
    // Its timeout runs TmodbusTimer.
    QTimer& Tmodbus() { return tmodbus_; }
    int& TmodbusTag() { return tmodbusTag_; }
    // The answer of the last port-presence check, kept between ticks.
    bool PortPresent() const { return portPresent_; }

    // The link to the unit and what hangs on it. Every transaction, whoever
    // starts it, goes through Link(); its good replies are decoded into this
    // window. The unit's own address (ReplyAddress) is the link's.
    ModbusLink& Link() { return link_; }
    StatusDecoder& Decoder() { return decoder_; }
    OutputTest& Outputs() { return outputTest_; }
    WindowStatusView& View() { return statusView_; }
    Clock& LinkClock() { return environment_.clock; }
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

    // What the window tells about the link: the status line at the bottom,
    // the traffic log behind View > Traffic (created when first opened).
    StatusLine* Status() const { return statusLine_; }
    const LinkStatus& LinkState() const { return linkStatus_; }
    TrafficLog& Traffic() { return trafficLog_; }
    TrafficWindow* TrafficView() const { return trafficWindow_; }
    // Greys the value panels when the live block has not been read for three
    // poll periods; a timer runs it, and every link report.
    void RefreshStaleLook();
    const StaleLook& Staleness() const { return staleLook_; }

    // One poll tick; Tmodbus's timeout runs it. Runs at most one transaction,
    // chosen by the poll phase, and never lets an error escape: it is shown
    // in the standard error box.
    void TmodbusTimer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    void BuildPages();
    void BuildMenus();
    void BuildCopyPopup();
    void BuildViewMenu();
    void BuildStatusLine();
    void OnLinkReport(const LinkReport& report);
    void ShowPortInStatus();
    void ReportDetection(const std::optional<BaudRate>& found);
    void Traffic1Click();
    std::vector<QLabel*> ValuePanels() const;
    void ApplyStartupSettings(const StartupSettings& settings);
    void OpenCopyPopup(QLabel* panel, const QPoint& position);

    // Steps of the poll tick.
    bool PortReady();
    void RunPollPhase();
    void RestartPollingOnInfoTab();
    bool CycleTicked() const;

    // LinkListener: good replies go to the decoding.
    void DecodeBlock(uint16_t blockStart, uint8_t functionCode, uint16_t count) override;
    bool SerialConfirmed() const override;

    // Handlers, named after control and event.
    void PageControl1Change();
    void Copy1Click();
    void Exit1Click();
    void CBcycleClick();
    void BclroutputsClick();
    void Setup1Click();
    void AutoBaud1Click();

    // Baud-rate detection with a busy cursor; errors pass on to the caller
    // (the AutoBaud menu command, or Apply after a change of the unit's rate).
    void DetectBaudRate();
    void ConnectConfigTab(uint16_t writeUnlockCode);

    ExePaths paths_;
    std::unique_ptr<SerialPort> rtuPort_;
    Dialogs& dialogs_;
    LinkEnvironment environment_;
    uint16_t pollInterval_ = 75;
    char16_t tempUnit_ = u'F';
    QTimer tmodbus_;
    int tmodbusTag_ = 0;
    bool portPresent_ = false;
    bool centred_ = false;

    PageControl* pageControl1_ = nullptr;
    QWidget* tsInfo_ = nullptr;
    QWidget* tsConfig_ = nullptr;
    // Filled when the window builds its pages; the view refers to them.
    InfoTabControls info_;
    ConfigTabControls config_;

    WindowStatusView statusView_{info_, config_};
    OutputTest outputTest_;
    StatusDecoder decoder_;
    ModbusLink link_;
    InlineLinkJobs linkJobs_{link_};
    SettingsFile settingsFile_;
    std::unique_ptr<ConfigTab> configTab_;
    QAction* exit1_ = nullptr;
    QAction* setup1_ = nullptr;
    QAction* autoBaud1_ = nullptr;
    QMenu* pmCopy_ = nullptr;
    QAction* copy1_ = nullptr;
    // The panel on which PMcopy was last opened.
    QLabel* popupPanel_ = nullptr;

    TrafficLog trafficLog_{[] { return QTime::currentTime().msecsSinceStartOfDay(); }};
    LinkStatus linkStatus_;
    StaleWatch staleWatch_;
    StaleLook staleLook_;
    QTimer staleTimer_;
    // Declared after the link, so it goes first; the link is told to drop it.
    std::unique_ptr<LinkFeed> linkFeed_;
    StatusLine* statusLine_ = nullptr;
    TrafficWindow* trafficWindow_ = nullptr;
    QAction* traffic1_ = nullptr;
};
