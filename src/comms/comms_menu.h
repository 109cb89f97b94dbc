// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "comms/link_diagnosis.h"
#include "comms/port_setup.h"
#include "comms/status_line.h"
#include "session/unit_session.h"
#include "widgets/dialogs.h"
#include "widgets/settings_file.h"

class QAction;
class QMenuBar;

// Everything the Comms menu works with, owned by the window.
struct CommsMenuDeps {
    UnitSession& session;
    Dialogs& dialogs;
    SettingsFile& settingsFile;  // RTUPORT and RTUBAUD
    std::string iniPath;         // named when AutoBaud stores the rate it found
    StatusLine& statusLine;
    QWidget* window;  // the parent of the dialogs
};

// The Comms menu: Setup, whose dialog's choices reach the port as a job, and
// AutoBaud, which looks for the unit's rate with a busy cursor and a progress
// box that can cancel it. Both store what they found in the settings file.
// Where the port's adapter refused low latency, the status line says so once.
class CommsMenu final : public QObject {
public:
    CommsMenu(CommsMenuDeps deps, const PortSetupChoice& startup, QMenuBar* menuBar);

    QAction* Setup1() const { return setup1_; }
    QAction* AutoBaud1() const { return autoBaud1_; }
    // The box that shows AutoBaud's progress while it runs; null otherwise.
    QProgressDialog* AutoBaudProgress() const { return autoBaudProgress_; }
    // The port's settings as the last Setup or detection left them, to fill
    // the setup dialog without touching the port the link works on.
    const PortSetupChoice& PortSetup() const { return portSetup_; }

    void Setup1Click();
    void AutoBaud1Click();
    // Baud-rate detection as a job after whatever runs; a stored rate that
    // does not convert throws before anything is asked. `then` runs once the
    // detection has ended without an error of the port.
    void DetectBaudRate(std::function<void()> then = nullptr);

    // Told the adapter in use, in words, whenever it is looked up again.
    std::function<void(const QString& adapter)> onAdapterNamed;

private:
    QProgressDialog* ShowDetectionProgress(std::shared_ptr<std::atomic<bool>> cancelled);
    void ReportDetection(const std::optional<BaudRate>& found, bool cancelled);
    void StoreFoundRate(BaudRate found);
    void ShowPortInStatus();
    void SayLowLatencyRefused();
    void FollowAdapter(const std::string& port);
    void NameAdapter();

    CommsMenuDeps deps_;
    PortSetupChoice portSetup_;
    // The port name chosen in Setup, while the link follows its adapter
    // under another name; empty otherwise.
    std::string adapterFollowedFrom_;
    std::optional<std::pair<std::string, bool>> adapterNamedFor_;  // port and whether open
    QAction* setup1_ = nullptr;
    QAction* autoBaud1_ = nullptr;
    QPointer<QProgressDialog> autoBaudProgress_;
    LowLatencyNotice lowLatencyNotice_;
};
