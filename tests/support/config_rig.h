// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "config/config_tab.h"
#include "config/config_tab_layout.h"
#include "support/fake_dialogs.h"
#include "support/held_unit.h"
#include "support/poll_rig.h"

// The configuration tab on a page of its own, over the session on whatever
// port and clock the test gives: the session's cycle runs the tab's jobs and
// its polling is stopped and resumed by the tab. The window's own part is
// played here: the information tab and baud-rate detection are counted, and
// the tab change is done as the main window does it.
class ConfigRig : public PollRig {
public:
    ConfigRig(SerialPort& port, Clock& clock, uint16_t unlockCode)
        : PollRig(port, clock),
          tab({controls, session, dialogs, [this] { infoTabShown.push_back(CallMoment()); },
               [this](const std::function<void()>& then) {
                   autoBaudRuns.push_back(CallMoment());
                   if (onAutoBaud) onAutoBaud();
                   then();
               },
               unlockCode, [this](const std::string& text) { notices.push_back(text); }}) {
        // A job's port error ends the handler that asked for it, which the
        // test runs as the window would, so it reaches the error box.
        QObject::connect(&session, &UnitSession::failed,
                         [](std::exception_ptr error, bool) { std::rethrow_exception(error); });
        // The poll had read the unit's masks before the tab was shown.
        HoldInversionMasks(decoder, 0, 0);
        page.resize(685, 573);
        page.show();
    }

    // The operator selects the configuration tab: its show work, then the
    // tab change (Apply hidden).
    void SelectConfigTab() {
        tab.TSconfigShow();
        controls.Bapply->hide();
    }

    // The settings file has this option locked.
    void LockInFile(FileLock lock) {
        SettingLocks locks = tab.Locks();
        locks.Set(lock, true);
        tab.SetLocks(locks);
    }

    bool ApplyShown() const { return !controls.Bapply->isHidden(); }

    // Set by the test to the number of requests seen so far, so each call of
    // the two callbacks records when it came.
    std::function<size_t()> requestCount = [] { return size_t{0}; };
    // What baud-rate detection does besides being counted.
    std::function<void()> onAutoBaud;

    QWidget page;
    ConfigTabControls controls = BuildConfigTab(&page);
    FakeDialogs dialogs;
    QTimer& tmodbus = cycle.Timer();
    std::vector<size_t> infoTabShown;  // requests sent before each call
    std::vector<size_t> autoBaudRuns;
    std::vector<std::string> notices;  // what a clean Apply said, in order
    ConfigTab tab;

private:
    size_t CallMoment() const { return requestCount(); }
};
