#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/apply_plan.h"
#include "config/config_tab_layout.h"

class Dialogs;
class LinkJobs;
class OutputTest;
class StatusDecoder;

// Everything the configuration tab works with, owned elsewhere. Every read
// and write of the unit is a job of `jobs`; the tab itself touches the link
// never.
struct ConfigTabDeps {
    ConfigTabControls& controls;
    LinkJobs& jobs;
    StatusDecoder& decoder;  // inversion masks and feature switches
    OutputTest& outputTest;  // SavedOutputs, the drive the closing set is judged by
    Dialogs& dialogs;
    std::function<void()> stopPolling;
    std::function<void()> resumePolling;  // restart polling from the identity
    std::function<void()> showInfoTab;    // makes TSinfo the active page from the program
    // Baud-rate detection; `then` runs once it has ended without an error of
    // the port, not after one.
    std::function<void(std::function<void()> then)> autoBaud;
    uint16_t writeUnlockCode;
    // Words shown for a while where the operator sees them without a click
    // (the status line): what a clean Apply wrote and confirmed.
    std::function<void(const std::string&)> showNotice;
};

// The edit-tracking flags: 1 once the operator changed the control (typed,
// picked, ticked), 0 again once Apply has seen the unit take its value.
// What the program fills in never sets one.
struct EditTags {
    int CBinvdigin = 0;  // any of the input inversion boxes
    int CBinvdigout = 0;
    int LEfwdrevtout = 0;
    int LEslave_addr = 0;
    int LEdebounce = 0;
    int CBbaud422 = 0;
    int CBpcorchan = 0;
    int Epcorslave = 0;
    int Epcorreg = 0;
    int Epcorma4 = 0;
    int Epcorma20 = 0;

    friend bool operator==(const EditTags&, const EditTags&) = default;
};

// The configuration tab TSconfig: loads the unit's timeout and debounce when
// the tab is shown, tracks what the operator changes on it, and when Apply is
// clicked writes those changes to the unit and reads them back. The change
// handlers of the controls are connected here; the tab's show work and the
// Apply click are connected by the window, each run inside RunHandler, since
// both throw on a failure of the port and Apply on an entry that does not
// convert.
class ConfigTab : public QObject {
public:
    explicit ConfigTab(ConfigTabDeps deps, QObject* parent = nullptr);

    // The tab becomes visible: stops polling, ticks the inversion boxes from
    // the masks, reads the timeout and, on a unit that has it, the debounce.
    void TSconfigShow();
    // Converts every entry the operator changed, then writes each behind its
    // own unlock and reads them back. When the unit took them all, returns
    // to the information tab with polling restarted from the identity and says
    // what was confirmed; otherwise the tab stays and a message names each
    // setting not taken and why.
    void BapplyClick();

    // As the unit last reported them; empty when the loading got no good reply.
    std::optional<uint16_t> FwdRevTimeout;  // hundredths of a second, register 1006
    std::optional<uint16_t> DebounceMs;     // register 1018
    std::optional<uint8_t> UnitAddress;     // the address the unit answers with
    uint16_t NewSlaveAddress = 0;           // low 16 bits of the number last in LEslave_addr
    EditTags Tags;

private:
    void ConnectChangeHandlers();
    void ConnectOperatorEdits();

    // Change handlers, named after control and event.
    void InversionBoxClick();
    void LEfwdrevtoutChange();
    void LEslave_addrChange();
    void LEdebounceChange();
    void CBbaud422Change();
    void CBpcorchanChange();
    void TrackedEditChange(int& tag);

    void ShowLoaded(const LoadedSettings& loaded);
    // What the operator changed, of the fields this unit has and the settings
    // file leaves open; the output inversion only once the operator agreed.
    ApplyEntries Entries();
    bool OutputInversionAgreed(uint16_t newMask);
    void RunApply(const std::vector<SettingWrite>& plan);
    void FinishApply(const ApplyReport& report);
    void TakeConfirmed(const ApplyReport& report);
    bool Writable(const QWidget* field) const;

    ConfigTabDeps deps_;
    ConfigTabControls& c_;
};
