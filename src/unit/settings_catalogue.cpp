// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/settings_catalogue.h"

#include <bit>
#include <cmath>

#include "unit/display_text.h"
#include "unit/register_map.h"

namespace {

// Holds the table of configuration settings and the small functions its entries point to. Each
// entry pairs register places with pointers that turn a raw register value into text for the
// report, for restore and for Apply, and with one that says why a value cannot be written. Callers
// take an entry through EntryOf or walk kSettings, filter by UnitTypeHas and call through the
// pointers, which is why these functions share one signature and take a single as its bits. The
// table stands in the order of SettingId, checked at compile time, and nothing here changes at run
// time.
constexpr std::array<uint32_t, 7> kBaud422Rates = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr uint16_t kDefaultDebounceMs = 300;
// Exclusive bound: 65534 is the longest debounce passed through, although 65535 would still fit
// the register.
constexpr uint32_t kFirstDebounceTooLong = 65535;

std::string Plain(uint32_t value) {
    return std::to_string(value);
}

std::string Milliseconds(uint32_t ms) {
    return std::to_string(ms) + " ms";
}

// "DigIn 1, DigIn 3", "none".
std::string BitNames(uint32_t mask, const char* stem, int bits) {
    std::string list;
    for (int i = 0; i < bits; ++i) {
        // The shift binds tighter than the &, so this tests bit i. Bits from `bits` up are not
        // looked at: with seven inputs, 0x85 gives "DigIn 1, DigIn 3" and 0x80 alone gives "none".
        if ((mask >> i & 1u) == 0) continue;
        list += (list.empty() ? "" : ", ") + std::string(stem) + " " + std::to_string(i + 1);
    }
    return list.empty() ? "none" : list;
}

std::string Inputs(uint32_t mask) {
    return BitNames(mask, "DigIn", reg::kDigitalInputs);
}
std::string Outputs(uint32_t mask) {
    return BitNames(mask, "DigOut", reg::kDigitalOutputs);
}
std::string InputsWithMask(uint32_t mask) {
    // The hexadecimal mask also shows the bits BitNames leaves out: 0x80 reads "none (mask 0080)".
    return Inputs(mask) + " (mask " + WordToHex(static_cast<uint16_t>(mask)) + ")";
}
std::string OutputsWithMask(uint32_t mask) {
    return Outputs(mask) + " (mask " + WordToHex(static_cast<uint16_t>(mask)) + ")";
}

// --- the timeout, kept in hundredths of a second ------------------------------

std::string SecondsTwoDecimals(uint32_t hundredths) {
    return FormatReal(0, 2, hundredths / 100.0) + " s";
}
// Whole seconds without decimals: "10 s", "10.50 s".
std::string SecondsForRestore(uint32_t hundredths) {
    // 1000 gives "10 s"; 1050 has a remainder of 50 and goes through the two-decimal form as
    // "10.50 s".
    return hundredths % 100 == 0 ? std::to_string(hundredths / 100) + " s"
                                 : SecondsTwoDecimals(hundredths);
}
// As few decimals as it takes: "10 s", "10.5 s".
std::string SecondsShortest(uint32_t hundredths) {
    std::string text = std::to_string(hundredths / kHundredthsPerSecond);
    const uint32_t fraction = hundredths % kHundredthsPerSecond;
    if (fraction != 0) {
        // Tenths and hundredths are written as separate digits, so the leading zero of a small
        // fraction is kept: 1005 leaves 5, written as "0" and then "5", "10.05 s". For 1050 the
        // second digit is 0 and is dropped, "10.5 s".
        text += "." + std::to_string(fraction / 10);
        if (fraction % 10 != 0) text += std::to_string(fraction % 10);
    }
    return text + " s";
}
// The tab takes whole seconds.
std::string WholeSecondsField(uint32_t hundredths) {
    // Integer division drops the fraction: 1050 fills the field with "10".
    return std::to_string(hundredths / kHundredthsPerSecond);
}

// --- lists ---------------------------------------------------------------------

std::string Baud422Report(uint32_t code) {
    const uint32_t rate = Baud422Rate(static_cast<uint16_t>(code));
    // The code is shown even when it names no rate, so the report keeps what the unit held: 3
    // gives "9600 baud (code 3)", 9 gives "no rate (code 9)".
    return (rate != 0 ? std::to_string(rate) + " baud" : "no rate") + " (code " +
           std::to_string(code) + ")";
}
std::string Baud422Restore(uint32_t code) {
    const uint32_t rate = Baud422Rate(static_cast<uint16_t>(code));
    // Falls back to the bare code, so restore's message still has something to name for a code
    // outside the table.
    return rate != 0 ? std::to_string(rate) + " baud" : "code " + std::to_string(code);
}
std::string ChannelReport(uint32_t source) {
    // Source 0 stands for no channel; other values are channel numbers counted from 1.
    return source == 0 ? "Disabled" : std::to_string(source);
}
std::string ChannelRestore(uint32_t source) {
    return source == 0 ? "Disabled" : "channel " + std::to_string(source);
}

// --- singles -------------------------------------------------------------------

std::string SingleReport(uint32_t bits) {
    return FormatSingle(1, 3, SingleOf(bits));
}
std::string SingleField(uint32_t bits) {
    return SingleEditText(SingleOf(bits));
}

// --- what the tab cannot take ----------------------------------------------------

std::string InputsNotWritable(uint32_t mask) {
    // Seven inputs make 0x7F, so 0x80 is refused. The message spells the count out and has to
    // change together with the constant.
    constexpr uint32_t kInputBits = (1u << reg::kDigitalInputs) - 1;
    return (mask & ~kInputBits) != 0 ? "bits above the 7 inputs are set" : "";
}
std::string OutputsNotWritable(uint32_t mask) {
    // Five outputs make 0x1F, so 0x20 is the lowest bit refused; the count in the message follows
    // the constant by hand here too.
    constexpr uint32_t kOutputBits = (1u << reg::kDigitalOutputs) - 1;
    return (mask & ~kOutputBits) != 0 ? "bits above the 5 outputs are set" : "";
}
std::string TimeoutNotWritable(uint32_t hundredths) {
    // 655 s times 100 is 65500. Values from 65501 to 65535 fit the register but are refused, since
    // the tab's whole seconds cannot express them within its limit.
    constexpr uint32_t kMaxTimeout = kMaxFwdRevTimeoutSeconds * kHundredthsPerSecond;
    return hundredths > kMaxTimeout ? "the tab takes 0 to 655 s" : "";
}
std::string DebounceNotWritable(uint32_t ms) {
    // Asks the conversion itself instead of repeating its limits: a value it would replace is one
    // that cannot be written as it is. 500 comes back as 500 and passes; 0 comes back as 300 and
    // is refused.
    return DebounceToWrite(static_cast<int32_t>(ms)) != ms ? "not a debounce the unit takes" : "";
}
std::string AddressNotWritable(uint32_t address) {
    return IsSlaveAddress(static_cast<uint16_t>(address)) ? "" : "the unit takes 1 to 254";
}
std::string ChannelNotWritable(uint32_t source) {
    // Only the upper end needs a test: 0 passes because it means disabled, and the value is
    // unsigned.
    return source > reg::kLastPcorChannel ? "the unit has channels 1 to 8" : "";
}
std::string SingleNotWritable(uint32_t bits) {
    // Infinities are refused along with NaN, under the same text.
    return std::isfinite(SingleOf(bits)) ? "" : "not a number";
}
std::string Baud422NotWritable(uint32_t code) {
    return Baud422Rate(static_cast<uint16_t>(code)) == 0 ? "no such rate code" : "";
}
// For registers where any word may be written. It fills the entry's pointer, so notWritableWhy can
// be called on every entry without a null test.
std::string AnyWritable(uint32_t) {
    return "";
}

// The setting comes inside the info block's read; only a read-back asks for its one register
// alone.
constexpr ReadPlace InfoBlock(uint16_t reg) {
    return {reg::kInfoBlock, reg, 1};
}
// A block equal to the register itself, with a count of 1, is the mark SettingsReadOnTheirOwn
// looks for.
constexpr ReadPlace OwnRead(uint16_t reg) {
    return {reg, reg, 1};
}
constexpr ReadPlace LiveLowWord(uint16_t reg) {
    return {reg::kLiveBlock, reg, 2};
}
// Two registers, since a single spans both. The count of 2 also keeps a setting whose register
// happens to start the block from passing for one read on its own.
constexpr ReadPlace PressureRange(uint16_t reg) {
    return {reg::kPressureRangeBlock, reg, 2};
}

using enum SettingId;
using enum EditorKind;
using enum WriteRule;

}  // namespace

// One entry's fields grouped by what they are for.
// clang-format off
constexpr std::array<SettingEntry, kSettingCount> kSettings = {{
    {.id = InputInversion, .name = "Digital Input Inversion",
     .writeRegister = reg::kDigInInvert, .width = RegisterWidth::Word,
     .read = LiveLowWord(reg::kDigInInvertRead), .types = UnitTypes::All,
     .reportLine = 0, .reportLabel = "Digital input inversion",
     .jsonKey = "digin_inversion_mask", .perJsonUnit = 1,
     .reportText = InputsWithMask, .valueText = Inputs, .applyText = Plain,
     .editor = MaskBoxes, .control = "CBinvdigin", .fieldText = nullptr,
     .conversion = EntryConversion::AsGiven, .writeRule = Always, .lock = FileLock::None,
     .notWritableWhy = InputsNotWritable},
    {.id = OutputInversion, .name = "Digital Output Inversion",
     .writeRegister = reg::kDigOutInvert, .width = RegisterWidth::Word,
     .read = LiveLowWord(reg::kDigOutInvertRead), .types = UnitTypes::All,
     .reportLine = 1, .reportLabel = "Digital output inversion",
     .jsonKey = "digout_inversion_mask", .perJsonUnit = 1,
     .reportText = OutputsWithMask, .valueText = Outputs, .applyText = Plain,
     .editor = MaskBoxes, .control = "CBinvdigout", .fieldText = nullptr,
     .conversion = EntryConversion::AsGiven, .writeRule = Always, .lock = FileLock::None,
     .notWritableWhy = OutputsNotWritable},
    {.id = FwdRevTimeout, .name = "Fwd/Rev Timeout",
     .writeRegister = reg::kFwdRevTimeout, .width = RegisterWidth::Word,
     .read = OwnRead(reg::kFwdRevTimeout), .types = UnitTypes::All,
     .reportLine = 2, .reportLabel = "Fwd/Rev timeout",
     .jsonKey = "fwd_rev_timeout_s", .perJsonUnit = kHundredthsPerSecond,
     .reportText = SecondsTwoDecimals, .valueText = SecondsForRestore,
     .applyText = SecondsShortest, .editor = LineEdit, .control = "LEfwdrevtout",
     .fieldText = WholeSecondsField, .conversion = EntryConversion::WholeSeconds,
     .writeRule = WhenNotHeld, .lock = FileLock::None, .notWritableWhy = TimeoutNotWritable},
    {.id = Debounce, .name = "SS Debounce",
     .writeRegister = reg::kDebounce, .width = RegisterWidth::Word,
     .read = OwnRead(reg::kDebounce), .types = UnitTypes::Debounce,
     .reportLine = 4, .reportLabel = "SS debounce",
     .jsonKey = "debounce_ms", .perJsonUnit = 1,
     .reportText = Milliseconds, .valueText = Milliseconds, .applyText = Milliseconds,
     .editor = LineEdit, .control = "LEdebounce", .fieldText = Plain,
     .conversion = EntryConversion::Debounce, .writeRule = Always, .lock = FileLock::None,
     .notWritableWhy = DebounceNotWritable},
    {.id = SlaveAddress, .name = "Modbus Slave Addr",
     .writeRegister = reg::kSlaveAddress, .width = RegisterWidth::Word,
     .read = InfoBlock(reg::kSlaveAddress), .types = UnitTypes::All,
     .reportLine = 3, .reportLabel = "Modbus slave address",
     .jsonKey = "slave_address", .perJsonUnit = 1,
     .reportText = Plain, .valueText = Plain, .applyText = Plain,
     .editor = LineEdit, .control = "LEslave_addr", .fieldText = Plain,
     .conversion = EntryConversion::AsGiven, .writeRule = NewSlaveAddress,
     .lock = FileLock::None, .notWritableWhy = AddressNotWritable},
    {.id = SourceChannel, .name = "Pressure Compensation Source Channel",
     .writeRegister = reg::kPcorSource, .width = RegisterWidth::Word,
     .read = InfoBlock(reg::kPcorSource), .types = UnitTypes::Extended,
     .reportLine = 6, .reportLabel = "Pressure source channel",
     .jsonKey = "pressure_source_channel", .perJsonUnit = 1,
     .reportText = ChannelReport, .valueText = ChannelRestore, .applyText = Plain,
     .editor = List, .control = "CBpcorchan", .fieldText = nullptr,
     .conversion = EntryConversion::AsGiven, .writeRule = Always,
     .lock = FileLock::PressureSource, .notWritableWhy = ChannelNotWritable},
    {.id = PressureSlave, .name = "Pressure Compensation Slave Addr",
     .writeRegister = reg::kPcorSlave, .width = RegisterWidth::Word,
     .read = InfoBlock(reg::kPcorSlave), .types = UnitTypes::Extended,
     .reportLine = 7, .reportLabel = "Pressure source slave address",
     .jsonKey = "pressure_source_slave", .perJsonUnit = 1,
     .reportText = Plain, .valueText = Plain, .applyText = Plain,
     .editor = LineEdit, .control = "Epcorslave", .fieldText = Plain,
     .conversion = EntryConversion::RegisterWord, .writeRule = Always,
     .lock = FileLock::PressureSlave, .notWritableWhy = AnyWritable},
    {.id = PressureRegister, .name = "Pressure Compensation Register",
     .writeRegister = reg::kPcorRegister, .width = RegisterWidth::Word,
     .read = InfoBlock(reg::kPcorRegister), .types = UnitTypes::Extended,
     .reportLine = 8, .reportLabel = "Pressure source register",
     .jsonKey = "pressure_source_register", .perJsonUnit = 1,
     .reportText = Plain, .valueText = Plain, .applyText = Plain,
     .editor = LineEdit, .control = "Epcorreg", .fieldText = Plain,
     .conversion = EntryConversion::RegisterWord, .writeRule = Always,
     .lock = FileLock::PressureCorrection, .notWritableWhy = AnyWritable},
    {.id = PressureAt4mA, .name = "Pressure @4mA",
     .writeRegister = reg::kPressureAt4mA, .width = RegisterWidth::Single,
     .read = PressureRange(reg::kPressureAt4mA), .types = UnitTypes::Extended,
     .reportLine = 9, .reportLabel = "Pressure at 4 mA",
     .jsonKey = "pressure_at_4ma", .perJsonUnit = 1,
     .reportText = SingleReport, .valueText = SingleField, .applyText = SingleField,
     .editor = LineEdit, .control = "Epcorma4", .fieldText = SingleField,
     .conversion = EntryConversion::Single, .writeRule = Always,
     .lock = FileLock::PressureRange, .notWritableWhy = SingleNotWritable},
    {.id = PressureAt20mA, .name = "Pressure @20mA",
     .writeRegister = reg::kPressureAt20mA, .width = RegisterWidth::Single,
     .read = PressureRange(reg::kPressureAt20mA), .types = UnitTypes::Extended,
     .reportLine = 10, .reportLabel = "Pressure at 20 mA",
     .jsonKey = "pressure_at_20ma", .perJsonUnit = 1,
     .reportText = SingleReport, .valueText = SingleField, .applyText = SingleField,
     .editor = LineEdit, .control = "Epcorma20", .fieldText = SingleField,
     .conversion = EntryConversion::Single, .writeRule = Always,
     .lock = FileLock::PressureRange, .notWritableWhy = SingleNotWritable},
    {.id = Baud422, .name = "RS422/485 Baud Rate",
     .writeRegister = reg::kBaud422, .width = RegisterWidth::Word,
     .read = InfoBlock(reg::kBaud422), .types = UnitTypes::Extended,
     .reportLine = 5, .reportLabel = "RS422/485 baud rate",
     .jsonKey = "rs422_485_baud_code", .perJsonUnit = 1,
     .reportText = Baud422Report, .valueText = Baud422Restore, .applyText = Plain,
     .editor = List, .control = "CBbaud422", .fieldText = nullptr,
     .conversion = EntryConversion::AsGiven, .writeRule = Always, .lock = FileLock::None,
     .notWritableWhy = Baud422NotWritable},
}};
// clang-format on

// EntryOf finds an entry at its id's place.
static_assert([] {
    // A row out of place stops the build. So does a row left out at the end: the array then fills
    // up with a zeroed entry, whose id 0 does not match its index.
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        if (static_cast<std::size_t>(kSettings[i].id) != i) return false;
    return true;
}());

// Indexes without a range check, so the id must be one of the enumerators. The reference points
// into static storage and stays valid for the whole run.
const SettingEntry& EntryOf(SettingId id) {
    return kSettings[static_cast<std::size_t>(id)];
}

// Goes from the setting to the lock it is under, so one lock can hold several settings:
// PressureRange covers both the 4 mA and the 20 mA pressure. Settings without a lock read the slot
// of FileLock::None, which Set leaves false.
bool SettingLocks::Locked(SettingId id) const {
    return locked_[static_cast<std::size_t>(EntryOf(id).lock)];
}

// Tests a threshold, not a list, so each type number from kTypeExtendedConfig up counts as
// extended. An unknown type counts as not having the settings.
bool HasExtendedSettings(std::optional<uint16_t> unitType) {
    return unitType && *unitType >= reg::kTypeExtendedConfig;
}

// Same rule as HasExtendedSettings with a threshold of its own; an empty type again gives false.
bool HasDebounceSetting(std::optional<uint16_t> unitType) {
    return unitType && *unitType >= reg::kTypeDebounce;
}

bool UnitTypeHas(UnitTypes types, std::optional<uint16_t> unitType) {
    switch (types) {
        case UnitTypes::Extended:
            return HasExtendedSettings(unitType);
        case UnitTypes::Debounce:
            return HasDebounceSetting(unitType);
        case UnitTypes::All:
            // Leaves the switch for the true below without looking at unitType, so settings common
            // to all units are there even while the type is unknown.
            break;
    }
    return true;
}

// Works from the table, so a new entry made with OwnRead is picked up by itself. The result
// follows the order of the ids. With an empty unit type the Fwd/Rev timeout is still listed, while
// the debounce is not.
std::vector<SettingId> SettingsReadOnTheirOwn(std::optional<uint16_t> unitType) {
    std::vector<SettingId> own;
    for (const SettingEntry& entry : kSettings) {
        const bool ownRead = entry.read.block == entry.read.reg && entry.read.count == 1;
        if (ownRead && UnitTypeHas(entry.types, unitType)) own.push_back(entry.id);
    }
    return own;
}

uint32_t SingleBits(float value) {
    // Copies the bit pattern without converting the number: 1.0f becomes 0x3F800000, not 1.
    return std::bit_cast<uint32_t>(value);
}

float SingleOf(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

uint32_t Baud422Rate(uint16_t code) {
    // Codes count from 1: code 1 is 2400, code 7 is 115200, and 0 or 8 give 0. The range test has
    // to come before the lookup, since code 0 would index in front of the array.
    return code >= 1 && code <= kBaud422Rates.size() ? kBaud422Rates[code - 1] : 0;
}

bool IsSlaveAddress(uint16_t address) {
    // Address 0 is left out because Modbus uses it for broadcasts, which no slave answers.
    return address >= 1 && address <= 254;
}

uint16_t DebounceToWrite(int32_t entered) {
    // A negative entry wraps to a large number, -1 to 4294967295, so the one upper comparison
    // below catches negative and too long entries alike.
    const auto asUnsigned = static_cast<uint32_t>(entered);
    // An unusable entry is replaced and not reported: 0, -1 and 70000 all give 300. A caller that
    // must know compares the result with what it passed in, as DebounceNotWritable does.
    if (asUnsigned == 0 || asUnsigned >= kFirstDebounceTooLong) return kDefaultDebounceMs;
    // The value is within 1 to 65534 here, so the narrowing loses nothing.
    return static_cast<uint16_t>(asUnsigned);
}
