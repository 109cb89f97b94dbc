// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/apply_plan.h"
#include "config/config_edits.h"
#include "config/config_tab_layout.h"

class Dialogs;
class UnitSession;

// Everything the configuration tab works with, owned elsewhere. Every read
// and write of the unit is a job of the session's poll cycle; the tab itself
// touches the link never. What the unit holds, and the drive the closing set
// is judged by, it reads off the session.
struct ConfigTabDeps {
    ConfigTabControls& controls;
    UnitSession& session;
    Dialogs& dialogs;
    std::function<void()> showInfoTab;  // makes TSinfo the active page from the program
    // Baud-rate detection; `then` runs once it has ended without an error of
    // the port, not after one.
    std::function<void(std::function<void()> then)> autoBaud;
    uint16_t writeUnlockCode;
    // Words shown for a while where the operator sees them without a click
    // (the status line): what a clean Apply wrote and confirmed.
    std::function<void(const std::string&)> showNotice;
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

    // The tab becomes visible: a new visit, so no edit of an earlier one is
    // left marked; stops polling, fills the fields from the unit state (the
    // groups of the unit's type, the lists, the pressure fields, the slave
    // address, the inversion boxes), then reads the timeout and, on a unit
    // that has it, the debounce.
    void TSconfigShow();
    // Converts every entry the operator changed; reads each inversion mask
    // the operator changed fresh from the unit and applies only the boxes
    // clicked to it; then writes each setting behind its own unlock and
    // reads them back. Everything goes to the unit the tab's values and
    // edits are for, asked who it is before each write: when another unit
    // is on the line, the operator is asked before the edits go to it, and a
    // setting its type does not have is never written. When the unit took them all, returns to the
    // information tab with polling restarted from the identity and says what was
    // confirmed; otherwise the tab stays and a message names each setting
    // not taken or not sent and why. From the click to the end the button
    // is disabled and the cursor busy: one Apply per click.
    void BapplyClick();
    bool Applying() const { return !busy_.expired(); }

    // The operator is about to leave the tab. With changes not applied, asks
    // whether to apply them, discard them or stay; true when the tab may be
    // left now (nothing to apply, or discarded).
    bool MayLeave();
    bool HasUnappliedEdits() const;

    // The settings file's locks: Apply never writes a locked setting, and its
    // control is disabled.
    void SetLocks(const SettingLocks& locks);
    const SettingLocks& Locks() const { return edits_.locks; }
    const ConfigEdits& Edits() const { return edits_; }

    // As the unit state holds them; empty when not known.
    std::optional<uint32_t> FwdRevTimeout() const;  // hundredths of a second
    std::optional<uint32_t> DebounceMs() const;

    uint16_t NewSlaveAddress = 0;  // low 16 bits of the number last in LEslave_addr

    // The unit the tab's values and the operator's edits are for: the one it
    // was filled from, or else the unit the panels name; none before any
    // unit has said who it is.
    std::optional<UnitKey> EditsFor() const;

private:
    class ApplyBusy;
    struct HeldMasks;
    // What Apply would send now.
    struct Pending {
        ApplyEntries entries;
        std::vector<SettingWrite> plan;
        bool masksChanged = false;
        bool Empty() const { return plan.empty() && !masksChanged; }
    };

    void ConnectChangeHandlers();
    void ConnectOperatorEdits();

    // Change handlers, named after control and event.
    void InversionBoxClick();
    void FieldChange();  // any other field's text or a list's pick
    void LEslave_addrChange();

    std::optional<uint32_t> Held(SettingId id) const;
    void FillFromState();
    // No unit confirmed on the line: no field shows a value as its.
    void ShowNothingRead();
    // Names the unit the edits were made for when it is not the unit the
    // panels name.
    void ShowEditsFor();
    // The slave address the unit holds, or "not read" before one is known.
    void ShowSlaveAddress();
    void ShowLoaded(const std::vector<SettingId>& loaded, const std::vector<SettingId>& read);
    void ForgetEdits();
    // What the operator changed, of the fields this unit has and the settings
    // file leaves open; the inversion masks are added once read fresh.
    ApplyEntries Entries(std::optional<uint16_t> unitType);  // of the settings that type has
    std::optional<uint16_t> TypeOf(const std::optional<UnitKey>& unit) const;
    std::optional<FieldEntry> FieldEntryOf(SettingId id) const;
    Pending PendingApply(const std::optional<UnitKey>& unit);
    // Back to the information tab, polling from the identity.
    void BackToPolling();
    void StartApply(const UnitKey& unit, std::shared_ptr<ApplyBusy> busy);
    void ReadMasksThenApply(ApplyEntries entries, const UnitKey& unit,
                            std::shared_ptr<ApplyBusy> busy);
    void ApplyWithHeldMasks(ApplyEntries entries, const HeldMasks& held, const UnitKey& unit,
                            std::shared_ptr<ApplyBusy> busy);
    bool OutputInversionAgreed(uint16_t heldMask, uint16_t newMask, uint16_t drive);
    void RunApply(const std::vector<SettingWrite>& plan, ApplyReport notWritten,
                  const UnitKey& unit, std::shared_ptr<ApplyBusy> busy);
    // Another unit answered before anything was written: the edits go to it
    // only when the operator says so.
    void OfferToUnitOnLine(const UnitKey& madeFor, const UnitCheck& check,
                           std::shared_ptr<ApplyBusy> busy);
    bool ReplacedEntriesAgreed(const std::vector<SettingWrite>& plan);
    void FinishApply(const ApplyReport& report);
    std::string EditedDuringApplyText() const;
    void TakeConfirmed(const ApplyReport& report);

    // What the tool last believed the unit's masks to be (the live block's
    // decode, or a write it confirmed): only to tick the boxes, never to
    // work out what is written.
    uint16_t BelievedMask(SettingId mask) const;
    void NoteTaken(SettingId id);

    ConfigTabDeps deps_;
    ConfigTabControls& c_;
    ConfigEdits edits_;
    // The boxes of each mask the operator clicked in this visit, bit i-1 for box i.
    PerSetting<uint16_t> boxesClicked_;
    std::optional<UnitKey> editsFor_;
    std::weak_ptr<ApplyBusy> busy_;  // while an Apply runs
    ConfigEdits::EditCounts editsAtStart_;  // the operator's edits when Apply began
};
