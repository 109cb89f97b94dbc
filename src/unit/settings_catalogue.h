// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The unit's configuration settings, each defined once: where it is written
// and read back, which unit types have it, its names on the tab and in the
// report, how its value converts to and from what the operator sees, which
// startup setting locks it and the rules Apply and restore follow. Everything
// that handles settings iterates kSettings.

// In the unit's fixed order of writes; the RS422/485 rate goes last, since
// the unit answers at the new rate from then on.
enum class SettingId : uint8_t {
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
inline constexpr std::size_t kSettingCount = 11;

// One register, or an IEEE 754 single over two (high word first).
enum class RegisterWidth : uint8_t { Word, Single };

// Which unit types have the setting.
enum class UnitTypes : uint8_t { All, Extended, Debounce };

// The control of the configuration tab that edits it.
enum class EditorKind : uint8_t { MaskBoxes, LineEdit, List };

// How the operator's entry becomes the register value (config/apply_rules).
enum class EntryConversion : uint8_t {
    AsGiven,       // a list's item data, the boxes' mask, the address typed
    WholeSeconds,  // whole seconds typed, hundredths written
    Debounce,      // milliseconds; an entry the unit does not take is replaced
    RegisterWord,  // a decimal 0..65535
    Single,        // a real number, written as its single's bits
};

// When Apply writes an entry it has converted.
enum class WriteRule : uint8_t {
    Always,
    WhenNotHeld,      // not when the unit holds that value already
    NewSlaveAddress,  // an address the unit takes that is not its own
};

// The settings-file options ([OPTIONS]) that keep a setting from being written.
enum class FileLock : uint8_t {
    None,
    PressureSource,      // PRESSURE_SOURCE=LOCKED
    PressureSlave,       // PRESSURE_SLAVE=LOCKED
    PressureCorrection,  // PRESSURE_CORRECTION other than REDIRECT
    PressureRange,       // PRESSURE_RANGE=LOCKED
};

// The settings-file locks in force.
class SettingLocks {
public:
    void Set(FileLock lock, bool locked) {
        if (lock != FileLock::None) locked_[static_cast<std::size_t>(lock)] = locked;
    }
    bool Locked(SettingId id) const;

    friend bool operator==(const SettingLocks&, const SettingLocks&) = default;

private:
    // By FileLock, up to the last; None is never set.
    std::array<bool, static_cast<std::size_t>(FileLock::PressureRange) + 1> locked_{};
};

// Where a read of the poll (or the tab's loading) finds the setting.
struct ReadPlace {
    uint16_t block;  // the first register of the read that carries it
    uint16_t reg;    // its register in that read
    uint16_t count;  // registers a read-back asks for: a mask comes as the low word of a pair
};

struct SettingEntry {
    SettingId id;
    const char* name;  // on the tab, in Apply's and restore's messages
    uint16_t writeRegister;
    RegisterWidth width;
    ReadPlace read;
    UnitTypes types;
    uint8_t reportLine;  // its place among the settings of the report's text
    const char* reportLabel;
    const char* jsonKey;
    double perJsonUnit;  // register units in one unit of the JSON value
    // The value in the report's text: "DigIn 2 (mask 0002)", "15.00 s".
    std::string (*reportText)(uint32_t value);
    // The value as the operator reads it in restore's message: "15 s".
    std::string (*valueText)(uint32_t value);
    // The value in Apply's message: "10.5 s", "300 ms".
    std::string (*applyText)(uint32_t value);
    EditorKind editor;
    const char* control;  // its control's name, the stem of a row of boxes
    // A line edit's text for the value: "15" (seconds), "2.500".
    std::string (*fieldText)(uint32_t value);
    EntryConversion conversion;
    WriteRule writeRule;
    FileLock lock;
    // Why the tab cannot take the value as Apply would write it; empty when it can.
    std::string (*notWritableWhy)(uint32_t value);
};

extern const std::array<SettingEntry, kSettingCount> kSettings;

const SettingEntry& EntryOf(SettingId id);

// A value for each setting, indexed by its id.
template <typename T>
struct PerSetting {
    std::array<T, kSettingCount> items{};

    T& operator[](SettingId id) { return items[static_cast<std::size_t>(id)]; }
    const T& operator[](SettingId id) const { return items[static_cast<std::size_t>(id)]; }

    friend bool operator==(const PerSetting&, const PerSetting&) = default;
};

// The settings of the configuration tab as a report holds them, as register
// values (a single as its bits), each from a good reply or empty.
using UnitSettings = PerSetting<std::optional<uint32_t>>;

bool UnitTypeHas(UnitTypes types, std::optional<uint16_t> unitType);

// The settings of this unit type that no poll block carries, each read on
// its own (the configuration tab's loading, the report).
std::vector<SettingId> SettingsReadOnTheirOwn(std::optional<uint16_t> unitType);

bool HasExtendedSettings(std::optional<uint16_t> unitType);  // RS422/485, pressure compensation
bool HasDebounceSetting(std::optional<uint16_t> unitType);

// A single's bits and back.
uint32_t SingleBits(float value);
float SingleOf(uint32_t bits);

// The RS422/485 rate of a code of register 1017, 0 for a code that names none.
uint32_t Baud422Rate(uint16_t code);

// A Modbus slave address the unit accepts: 1..254.
bool IsSlaveAddress(uint16_t address);
// The debounce the unit gets for an entry: 0, and anything from 65535 up as
// an unsigned 32-bit number (negative entries included), give 300 ms.
uint16_t DebounceToWrite(int32_t entered);

inline constexpr int32_t kMaxFwdRevTimeoutSeconds = 655;  // 65535 hundredths, 16 bits
// The unit keeps the forward/reverse timeout in hundredths of a second.
inline constexpr int32_t kHundredthsPerSecond = 100;
