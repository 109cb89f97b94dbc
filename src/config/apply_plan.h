#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modbus/transaction.h"

// Apply without any widget: the settings the operator changed, converted and
// range-checked as a whole before anything is sent; the guarded writes and the
// reads that prove what the unit took; and the one message that says so.

enum class Setting {
    InputInversion,
    OutputInversion,
    FwdRevTimeout,
    Debounce,
    SlaveAddress,
    SourceChannel,
    PressureSlave,
    PressureRegister,
    PressureAt4mA,
    PressureAt20mA,
    Baud422,
};

// The setting as the operator knows it from the tab.
std::string SettingName(Setting setting);

// One setting as it goes to the unit: one register, or two for a single.
struct SettingWrite {
    Setting setting = Setting::InputInversion;
    uint16_t registerNumber = 0;
    uint16_t count = 1;
    uint32_t value = 0;  // a pair's high word in the upper 16 bits
};

// What the operator changed, each only when the operator's own edit marked
// it and the field is neither locked nor hidden for this unit type; texts as
// typed, lists and boxes as values.
struct ApplyEntries {
    std::optional<uint16_t> inputInversion;
    std::optional<uint16_t> outputInversion;
    std::optional<std::string> fwdRevTimeoutSeconds;
    std::optional<uint16_t> heldFwdRevTimeout;  // what the unit holds, when known
    std::optional<std::string> debounce;
    std::optional<uint16_t> slaveAddress;
    std::optional<uint16_t> sourceChannel;
    std::optional<std::string> pressureSlave;
    std::optional<std::string> pressureRegister;
    std::optional<std::string> pressureAt4mA;
    std::optional<std::string> pressureAt20mA;
    std::optional<uint16_t> baud422Code;  // 1 = 2400 .. 7 = 115200
};

// The writes in the unit's fixed order, the RS422/485 rate last. Converts
// every entry first: an entry that does not convert or fit throws its
// ConversionError, and then nothing at all is to be sent.
std::vector<SettingWrite> PlanApply(const ApplyEntries& entries);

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

    bool Confirmed() const { return valueRead == write.value; }
    // The unit refused the write right after taking its unlock.
    bool RefusedAfterUnlock() const {
        return unlock == LinkOutcome::Good && written == LinkOutcome::Exception;
    }
};

struct ApplyReport {
    std::vector<SettingResult> settings;

    bool AllConfirmed() const;
    const SettingResult* Find(Setting setting) const;
};

inline constexpr uint32_t kWritePauseMs = 50;  // after the unlock and after the write

// Each write behind its own unlock, with the pauses of the unit's rule; then
// every setting written is read back. The RS422/485 rate is written after
// those reads, since the unit answers at its new rate from then on: ReadBack
// it once that rate is found.
ApplyReport RunApplyPlan(Transactor& link, const std::vector<SettingWrite>& plan,
                         uint16_t writeUnlockCode);
void ReadBack(Transactor& link, SettingResult& result);

// The registers a read asked for, from a reply that passed every check and
// holds exactly the registers asked for; none otherwise. `outcome` tells why.
std::optional<uint32_t> ReadRegisters(Transactor& link, uint16_t first, uint16_t count,
                                      TransactionResult& outcome);

// One message: the settings written and confirmed, and by name each one the
// unit did not take and why; a hint at the unlock code when a write was
// refused right after its unlock.
std::string ApplyMessage(const ApplyReport& report);

// The settings of the configuration tab that only a read of the unit gives,
// each empty when no good reply brought it.
struct LoadedSettings {
    std::optional<uint16_t> fwdRevTimeout;  // hundredths of a second
    std::optional<uint16_t> debounceMs;
    std::optional<uint8_t> unitAddress;  // from the good replies
};

inline constexpr uint32_t kLoadPauseMs = 50;  // before the input is drained

// The pause, the drain and the reads of the tab's loading.
LoadedSettings ReadUnitSettings(Transactor& link, bool hasDebounce);
