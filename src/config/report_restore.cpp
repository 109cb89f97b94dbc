// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/report_restore.h"

#include <array>
#include <bit>
#include <cmath>

#include "config/apply_rules.h"

#include "unit/display_text.h"
#include "unit/register_map.h"

namespace {

// Where each setting lies in a report and which unit types have it.
struct ReportedSetting {
    Setting setting;
    SettingNeeds needs;
    std::optional<uint32_t> (*from)(const UnitSettings&);
};

template <auto Member>
std::optional<uint32_t> Word(const UnitSettings& s) {
    const auto& value = s.*Member;
    if (!value) return std::nullopt;
    return *value;
}

template <auto Member>
std::optional<uint32_t> SingleBits(const UnitSettings& s) {
    const auto& value = s.*Member;
    if (!value) return std::nullopt;
    return std::bit_cast<uint32_t>(*value);
}

constexpr std::array<ReportedSetting, 11> kReportedSettings = {{
    {Setting::InputInversion, SettingNeeds::Any, Word<&UnitSettings::digInInvertMask>},
    {Setting::OutputInversion, SettingNeeds::Any, Word<&UnitSettings::digOutInvertMask>},
    {Setting::FwdRevTimeout, SettingNeeds::Any, Word<&UnitSettings::fwdRevTimeout>},
    {Setting::Debounce, SettingNeeds::Debounce, Word<&UnitSettings::debounceMs>},
    {Setting::SlaveAddress, SettingNeeds::Any, Word<&UnitSettings::slaveAddress>},
    {Setting::SourceChannel, SettingNeeds::Extended, Word<&UnitSettings::pcorSource>},
    {Setting::PressureSlave, SettingNeeds::Extended, Word<&UnitSettings::pcorSlave>},
    {Setting::PressureRegister, SettingNeeds::Extended, Word<&UnitSettings::pcorRegister>},
    {Setting::PressureAt4mA, SettingNeeds::Extended, SingleBits<&UnitSettings::pressureAt4mA>},
    {Setting::PressureAt20mA, SettingNeeds::Extended, SingleBits<&UnitSettings::pressureAt20mA>},
    {Setting::Baud422, SettingNeeds::Extended, Word<&UnitSettings::baud422Code>},
}};

RestoreVerdict Judge(const ReportedSetting& place, const RestoreItem& item,
                     std::optional<uint16_t> unitType,
                     const std::function<bool(Setting)>& locked) {
    if (!UnitTypeHas(place.needs, unitType)) return RestoreVerdict::NotOnUnitType;
    if (!item.reportValue) return RestoreVerdict::NotInReport;
    if (item.reportValue == item.unitValue) return RestoreVerdict::Same;
    if (locked && locked(place.setting)) return RestoreVerdict::Locked;
    if (!NotWritableWhy(place.setting, *item.reportValue).empty()) return RestoreVerdict::NotWritable;
    return RestoreVerdict::Differs;
}

std::string BitNames(uint32_t mask, const char* stem, int bits) {
    std::string list;
    for (int i = 0; i < bits; ++i) {
        if ((mask >> i & 1u) == 0) continue;
        list += (list.empty() ? "" : ", ") + std::string(stem) + " " + std::to_string(i + 1);
    }
    return list.empty() ? "none" : list;
}

std::string Names(const RestorePlan& plan, RestoreVerdict verdict) {
    std::string names;
    for (const RestoreItem& item : plan.items)
        if (item.verdict == verdict)
            names += (names.empty() ? "" : ", ") + SettingName(item.setting);
    return names;
}

}  // namespace

std::vector<const RestoreItem*> RestorePlan::ToApply() const {
    std::vector<const RestoreItem*> differing;
    for (const RestoreItem& item : items)
        if (item.verdict == RestoreVerdict::Differs) differing.push_back(&item);
    return differing;
}

RestorePlan PlanRestore(const UnitSettings& report, const UnitSettings& unit,
                        std::optional<uint16_t> unitType,
                        const std::function<bool(Setting)>& locked) {
    RestorePlan plan;
    for (const ReportedSetting& place : kReportedSettings) {
        RestoreItem item{place.setting, RestoreVerdict::NotInReport, place.from(report),
                         place.from(unit), {}};
        item.verdict = Judge(place, item, unitType, locked);
        if (item.verdict == RestoreVerdict::NotWritable)
            item.why = NotWritableWhy(place.setting, *item.reportValue);
        plan.items.push_back(item);
    }
    return plan;
}

std::string NotWritableWhy(Setting setting, uint32_t value) {
    constexpr uint32_t kInputBits = (1u << reg::kDigitalInputs) - 1;
    constexpr uint32_t kOutputBits = (1u << reg::kDigitalOutputs) - 1;
    constexpr uint32_t kLastChannel = 8;
    constexpr uint32_t kMaxTimeout = kMaxFwdRevTimeoutSeconds * 100;
    switch (setting) {
        case Setting::InputInversion:
            return (value & ~kInputBits) != 0 ? "bits above the 7 inputs are set" : "";
        case Setting::OutputInversion:
            return (value & ~kOutputBits) != 0 ? "bits above the 5 outputs are set" : "";
        case Setting::FwdRevTimeout:
            return value > kMaxTimeout ? "the tab takes 0 to 655 s" : "";
        case Setting::Debounce:
            return DebounceToWrite(static_cast<int32_t>(value)) != value
                       ? "not a debounce the unit takes"
                       : "";
        case Setting::SlaveAddress:
            return IsSlaveAddress(static_cast<uint16_t>(value)) ? "" : "the unit takes 1 to 254";
        case Setting::SourceChannel:
            return value > kLastChannel ? "the unit has channels 1 to 8" : "";
        case Setting::PressureAt4mA:
        case Setting::PressureAt20mA:
            return std::isfinite(std::bit_cast<float>(value)) ? "" : "not a number";
        case Setting::Baud422:
            return Baud422Rate(static_cast<uint16_t>(value)) == 0 ? "no such rate code" : "";
        case Setting::PressureSlave:
        case Setting::PressureRegister:
            break;
    }
    return "";
}

std::string RestoreValueText(Setting setting, uint32_t value) {
    switch (setting) {
        case Setting::InputInversion:
            return BitNames(value, "DigIn", reg::kDigitalInputs);
        case Setting::OutputInversion:
            return BitNames(value, "DigOut", reg::kDigitalOutputs);
        case Setting::FwdRevTimeout:
            return value % 100 == 0 ? std::to_string(value / 100) + " s"
                                    : FormatReal(0, 2, value / 100.0) + " s";
        case Setting::Debounce:
            return std::to_string(value) + " ms";
        case Setting::SourceChannel:
            return value == 0 ? "Disabled" : "channel " + std::to_string(value);
        case Setting::PressureAt4mA:
        case Setting::PressureAt20mA:
            return SingleEditText(std::bit_cast<float>(value));
        case Setting::Baud422: {
            const uint32_t rate = Baud422Rate(static_cast<uint16_t>(value));
            return rate != 0 ? std::to_string(rate) + " baud" : "code " + std::to_string(value);
        }
        case Setting::SlaveAddress:
        case Setting::PressureSlave:
        case Setting::PressureRegister:
            break;
    }
    return std::to_string(value);
}

std::string RestoreMessage(const RestorePlan& plan, const std::string& reportOf) {
    const std::vector<const RestoreItem*> toApply = plan.ToApply();
    std::string text;
    if (toApply.empty()) {
        text = "The unit already holds the settings of the report (" + reportOf +
               ") that can be put back; there is nothing to apply.\n";
    } else {
        text = "Settings of the report (" + reportOf +
               ") that differ from the unit are now on the configuration tab. Check them and "
               "click Apply to write them:\n";
        for (const RestoreItem* item : toApply) {
            text += "  " + SettingName(item->setting) + ": " +
                    RestoreValueText(item->setting, *item->reportValue) + " (the unit holds " +
                    (item->unitValue ? RestoreValueText(item->setting, *item->unitValue)
                                     : std::string("a value that could not be read")) +
                    ")\n";
            if (item->setting == Setting::FwdRevTimeout && *item->reportValue % 100 != 0)
                text +=
                    "    The tab takes whole seconds: " + std::to_string(*item->reportValue / 100) +
                    " s will be written.\n";
        }
    }
    const std::pair<RestoreVerdict, const char*> leftAlone[] = {
        {RestoreVerdict::NotInReport, "Left alone, not read in the report: "},
        {RestoreVerdict::NotOnUnitType, "Left alone, not on this unit type: "},
        {RestoreVerdict::Locked, "Left alone, locked by the settings file: "},
    };
    for (auto [verdict, heading] : leftAlone) {
        const std::string names = Names(plan, verdict);
        if (!names.empty()) text += "\n" + std::string(heading) + names + ".";
    }
    for (const RestoreItem& item : plan.items) {
        if (item.verdict != RestoreVerdict::NotWritable) continue;
        text += "\nNot put on the tab: " + SettingName(item.setting) + " " +
                RestoreValueText(item.setting, *item.reportValue) + ", " + item.why + ".";
    }
    return text;
}

std::string OtherUnitQuestion(const std::string& reportSerial, const std::string& unitSerial) {
    return "This report is of unit " + reportSerial + ", but the unit connected is " + unitSerial +
           ".\n\nLoad the other unit's settings into the configuration tab?";
}
