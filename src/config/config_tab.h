#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/config_tab_layout.h"

class Dialogs;
class LinkJobs;
class OutputTest;
class StatusDecoder;
class Transactor;

// Everything the configuration tab works with, owned elsewhere.
struct ConfigTabDeps {
    ConfigTabControls& controls;
    LinkJobs& jobs;          // the loading and Apply reach the unit as jobs
    StatusDecoder& decoder;  // inversion masks and feature switches
    OutputTest& outputTest;  // SavedOutputs, the drive the closing set is judged by
    Dialogs& dialogs;
    std::function<void()> stopPolling;
    std::function<void()> resumePolling;  // from phase 0
    std::function<void()> showInfoTab;    // makes TSinfo the active page from the program
    std::function<void()> autoBaud;       // baud-rate detection
    uint16_t writeUnlockCode;
    // The unit's own address, from the latest good reply.
    std::function<uint16_t()> replyAddress = [] { return uint16_t{0}; };
};

// The edit-tracking flags (each the control's Tag): 1 once the control's
// value changed, 0 again once Apply has written it.
struct EditTags {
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
// the tab is shown, tracks what changes on it, and writes the changes to the
// unit when Apply is clicked. The change handlers of the controls are
// connected here; the tab's show work and the Apply click are connected by
// the window, each run inside RunHandler, since both throw on a failure of
// the port and Apply on an entry that does not convert.
class ConfigTab : public QObject {
public:
    static constexpr uint32_t WritePauseMs = 50;  // after the unlock and after the write
    static constexpr uint32_t LoadPauseMs = 50;   // before the input is drained

    explicit ConfigTab(ConfigTabDeps deps, QObject* parent = nullptr);

    // The tab becomes visible: stops polling, ticks the inversion boxes from
    // the masks, reads the timeout and, on a unit that has it, the debounce.
    void TSconfigShow();
    // Writes every changed setting, each after its own unlock, then returns
    // to the information tab with polling restarted from phase 0.
    void BapplyClick();

    uint16_t FwdRevTimeout = 0;    // hundredths of a second, as register 1006 holds it
    uint16_t DebounceMs = 0;       // as register 1018 holds it
    uint16_t NewSlaveAddress = 0;  // low 16 bits of the number last in LEslave_addr
    EditTags Tags;

private:
    void ConnectChangeHandlers();

    // Change handlers, named after control and event.
    void InversionBoxClick();
    void LEfwdrevtoutChange();
    void LEslave_addrChange();
    void LEdebounceChange();
    void CBbaud422Change();
    void CBpcorchanChange();
    void TrackedEditChange(int& tag);

    struct Write {
        uint16_t registerNumber;
        uint16_t count;
        uint32_t value;
    };
    // The writes of one Apply, in order, with every value converted.
    std::vector<Write> PlanWrites();
    // A write of a control with an edit-tracking flag, which it clears.
    // Nothing when the flag is 0.
    void PlanTracked(std::vector<Write>& writes, int& tag, uint16_t registerNumber,
                     uint16_t count, const std::function<uint32_t()>& takeValue);
    bool OutputInversionConfirmed(uint16_t previousMask);
    // The unlock write, a pause, the write itself, another pause.
    static void GuardedWrite(Transactor& link, uint16_t unlockCode, const Write& write);

    ConfigTabDeps deps_;
    ConfigTabControls& c_;
    std::vector<int*> plannedTags_;  // the flags of the writes PlanWrites planned
};
