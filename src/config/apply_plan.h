// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "modbus/transaction.h"
#include "unit/settings_catalogue.h"
#include "unit/unit_on_line.h"
#include "unit/unit_state.h"

// Apply without any widget: the settings the operator changed, converted and
// range-checked as a whole before anything is sent; the guarded writes and the
// reads that prove what the unit took; and the one message that says so.

// One setting as it goes to the unit: one register, or two for a single.
struct SettingWrite {
    SettingId setting = SettingId::InputInversion;
    uint16_t registerNumber = 0;
    uint16_t count = 1;
    uint32_t value = 0;  // a pair's high word in the upper 16 bits
    // The entry as the operator typed it, when a rule of the unit's put
    // another value in its place.
    std::optional<std::string> replacedEntry;
};

// What the operator entered for a setting: a line edit's text as typed, or
// the value of a list's pick, of the inversion boxes, of the address typed.
using FieldEntry = std::variant<std::string, uint32_t>;
// What the operator changed, each only when the operator's own edit marked
// it and the unit type has it; the inversion masks once read fresh.
using ApplyEntries = PerSetting<std::optional<FieldEntry>>;

// The writes in the unit's fixed order, the RS422/485 rate last. Converts
// every entry first: an entry that does not convert or fit throws its
// ConversionError, and then nothing at all is to be sent. A setting the
// settings file locks is never written, nor one the unit holds already where
// its rule says so (`held`: what the unit state holds).
std::vector<SettingWrite> PlanApply(const ApplyEntries& entries, const HeldSettings& held,
                                    const SettingLocks& locks);

// What became of one setting.
struct SettingResult {
    SettingWrite write{};
    LinkOutcome unlock = LinkOutcome::NoReply;
    LinkOutcome written = LinkOutcome::NoReply;
    uint8_t writeException = 0;
    bool readBackDone = false;
    LinkOutcome readBack = LinkOutcome::NoReply;
    uint8_t readBackException = 0;
    std::optional<uint32_t> valueRead;  // from a good read-back
    bool unlockSent = false;            // the unlock went out
    bool writeSent = false;             // the write itself may have gone out
    bool readBackSent = false;
    // Why none of its requests went out (or, for a mask, why it was not
    // written): empty when they did.
    std::string notSent;

    bool Confirmed() const { return valueRead == write.value; }
    bool Sent() const { return unlockSent || writeSent; }
    // The unit refused the write right after taking its unlock, or said it
    // was done and kept another value: both are what a wrong unlock code does.
    bool UnlockSuspect() const {
        if (unlock != LinkOutcome::Good) return false;
        return written == LinkOutcome::Exception ||
               (written == LinkOutcome::Good && valueRead && *valueRead != write.value);
    }
};

struct ApplyReport {
    std::vector<SettingResult> settings;
    std::string portError;  // the port's own words when it failed during the Apply
    // The unit on the line was not the one the Apply is for, or did not say
    // who it is: nothing more was sent from then on.
    std::optional<UnitCheck> notThatUnit;

    bool AllConfirmed() const;
    const SettingResult* Find(SettingId setting) const;
};

inline constexpr uint32_t kWritePauseMs = 50;  // after the unlock and after the write

// Each write behind its own unlock, with the pauses of the unit's rule; then
// every setting written is read back. The RS422/485 rate is written after
// those reads, since the unit answers at its new rate from then on: ReadBack
// it once that rate is found. A failure of the port ends the run there: the
// report keeps the port's words, and each setting says how far it got.
// `report` may already hold settings that were not written (a mask that could
// not be read first); they stay, in their place.
// Every write goes to `unit` only: right before each one, and before the
// read-backs, the unit on the line is asked who it is; once it is not that
// unit (or does not say), nothing more is sent.
void RunApplyPlan(Transactor& link, const std::vector<SettingWrite>& plan,
                  uint16_t writeUnlockCode, const UnitKey& unit, ApplyReport& report);
ApplyReport RunApplyPlan(Transactor& link, const std::vector<SettingWrite>& plan,
                         uint16_t writeUnlockCode, const UnitKey& unit);
// A failure of the port is kept in `report`, not thrown; so is another unit
// on the line, which is not read back.
void ReadBack(Transactor& link, SettingResult& result, const UnitKey& unit, ApplyReport& report);

// Asks the unit on the line who it is; true when it is `unit`. When it is not,
// or does not say, `report` keeps what was found and nothing more is to be
// sent; a failure of the port is kept too. A port not open sends nothing and
// records nothing: each setting then says the port is not open.
bool UnitStillOnLine(Transactor& link, const UnitKey& unit, ApplyReport& report);

// An inversion mask as the unit holds it, read just before Apply changes part
// of it. Empty when no good reply brought it; `outcome` tells why.
std::optional<uint16_t> ReadHeldMask(Transactor& link, SettingId mask, TransactionResult& outcome);

// The low word of the pair at `first`, as the unit reports a mask or the
// output drive. Empty when no good reply brought it; `outcome` tells why.
std::optional<uint16_t> ReadLowWord(Transactor& link, uint16_t first, TransactionResult& outcome);

// The operator's change applied to what the unit holds: the bits in `changed`
// take their value from `ticked`; every other bit, those above the unit's
// inputs and outputs included, stays as held.
uint16_t MaskWithChange(uint16_t held, uint16_t ticked, uint16_t changed);

// A setting that was not written because what the unit holds of it could not
// be read first.
SettingResult NotReadFirst(SettingId setting, const TransactionResult& read);

// The registers a read asked for, from a reply that passed every check and
// holds exactly the registers asked for; none otherwise. `outcome` tells why.
std::optional<uint32_t> ReadRegisters(Transactor& link, uint16_t first, uint16_t count,
                                      TransactionResult& outcome);

// One message: the settings written and confirmed, each value a rule replaced
// with the value written, by name each one sent that the unit did not take
// and why, and each one not sent and why; a hint at the unlock code when the
// unit refused a write right after its unlock or kept another value.
std::string ApplyMessage(const ApplyReport& report);

// Asked before anything is written when a rule of the unit's would write
// another value than the one typed: "SS Debounce: 0 is not a debounce the
// unit takes; 300 ms would be written instead. ..."; empty when the plan
// writes every entry as typed.
std::string ReplacedQuestion(const std::vector<SettingWrite>& plan);

inline constexpr uint32_t kLoadPauseMs = 50;  // before the input is drained

// The pause, the drain and the reads of the tab's loading: each setting of
// this unit type that only a read of its own gives. What a good reply brought
// goes into the unit state by the poll cycle's decode; returns the settings
// that got one.
std::vector<SettingId> ReadUnitSettings(Transactor& link, std::optional<uint16_t> unitType);
