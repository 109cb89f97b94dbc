#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "app/dialogs.h"
#include "app/exe_paths.h"
#include "app/info_tab_layout.h"
#include "app/page_control.h"
#include "app/startup_settings.h"
#include "config/config_tab_layout.h"
#include "modbus/serial_port.h"

// The main window: the information and configuration tabs, the menus, the
// copy pop-up and the poll timer.
class TFmain : public QMainWindow {
    Q_OBJECT
public:
    // Client area in pixels, not scaled to the screen's resolution.
    static constexpr int ClientWidth = 685;
    static constexpr int ClientHeight = 573;
    // The poll timer's interval until the first tick sets PollInterval.
    static constexpr int InitialPollIntervalMs = 500;

    // The window's creation: builds the controls, makes TSinfo active, takes
    // the serial port and sets its name and rate, applies the settings to the
    // output test controls and the option locks, starts Tmodbus.
    TFmain(const ExePaths& paths, const StartupSettings& settings,
           std::unique_ptr<SerialPort> rtuPort, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TFmain() override;

    const ExePaths& Paths() const { return paths_; }
    SerialPort& RtuPort() { return *rtuPort_; }
    uint16_t PollInterval() const { return pollInterval_; }
    char16_t TempUnit() const { return tempUnit_; }

    // The poll timer and its phase (what the timer's Tag holds; 0 at start).
    // Nothing is connected to the timer's tick here: the poll cycle connects
    // its handler.
    QTimer& Tmodbus() { return tmodbus_; }
    int& TmodbusTag() { return tmodbusTag_; }

    // The unit's address as the last reply gave it, written into
    // LEslave_addr when the operator changes tab. The link feeds it.
    uint16_t ReplyAddress() const { return replyAddress_; }
    void SetReplyAddress(uint16_t address) { replyAddress_ = address; }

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    void BuildPages();
    void BuildMenus();
    void BuildCopyPopup();
    void ApplyStartupSettings(const StartupSettings& settings);
    void OpenCopyPopup(QLabel* panel, const QPoint& position);

    // Handlers, named after control and event.
    void PageControl1Change();
    void Copy1Click();
    void Exit1Click();

    ExePaths paths_;
    std::unique_ptr<SerialPort> rtuPort_;
    Dialogs& dialogs_;
    uint16_t pollInterval_ = 75;
    char16_t tempUnit_ = u'F';
    QTimer tmodbus_;
    int tmodbusTag_ = 0;
    uint16_t replyAddress_ = 0;
    bool centred_ = false;

    PageControl* pageControl1_ = nullptr;
    QWidget* tsInfo_ = nullptr;
    QWidget* tsConfig_ = nullptr;
    InfoTabControls info_;
    ConfigTabControls config_;
    QAction* exit1_ = nullptr;
    QAction* setup1_ = nullptr;
    QAction* autoBaud1_ = nullptr;
    QMenu* pmCopy_ = nullptr;
    QAction* copy1_ = nullptr;
    // The panel on which PMcopy was last opened.
    QLabel* popupPanel_ = nullptr;
};
