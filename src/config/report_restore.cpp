// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/report_restore.h"

#include "config/apply_rules.h"
#include "unit/display_text.h"
#include "unit/register_map.h"
#include <array>
#include <bit>
#include <cmath>
namespace {

// The order of the tests decides which reason the operator reads. A setting the unit type lacks is
// NotOnUnitType even when the report has no value for it either, and a locked setting that already
// matches is Same, so it is not listed as left alone. The test for a missing report value must
// stay ahead of notWritableWhy, which dereferences it.
RestoreVerdict Judge(const SettingEntry& entry, const RestoreItem& item,
                     std::optional<uint16_t> unitType, const SettingLocks& locks) {
    if (!UnitTypeHas(entry.types, unitType)) return RestoreVerdict::NotOnUnitType;
    if (!item.reportValue) return RestoreVerdict::NotInReport;
    // Both sides are optionals and the report's is filled by now, so a unit value that could not
    // be read compares unequal and the setting can still end as Differs.
    if (item.reportValue == item.unitValue) return RestoreVerdict::Same;
    if (locks.Locked(entry.id)) return RestoreVerdict::Locked;
    if (!entry.notWritableWhy(*item.reportValue).empty()) return RestoreVerdict::NotWritable;
    return RestoreVerdict::Differs;
}

// The value as the tab takes it: a line edit the text it shows of it (the
// slave address as the number typed), a list or the boxes the value itself.
FieldEntry TabEntryOf(const SettingEntry& entry, uint32_t value) {
    if (entry.editor == EditorKind::LineEdit && entry.conversion != EntryConversion::AsGiven)
        return entry.fieldText(value);
    return value;
}

// What Apply would write of the report's value once the tab has taken it, by
// Apply's own rules against what the unit holds; none when it would write
// nothing.
std::optional<uint32_t> WrittenByApply(const SettingEntry& entry, uint32_t reportValue,
                                       const UnitSettings& unit) {
    // Only this one setting is entered, so a plan that is not empty has its write at the front.
    ApplyEntries entries;
    entries[entry.id] = TabEntryOf(entry, reportValue);
    HeldSettings held;
    // Settings the unit did not answer are skipped and keep the default state of HeldSettings,
    // rather than being given a made-up value.
    for (const SettingEntry& each : kSettings)
        if (unit[each.id]) held[each.id] = Held<uint32_t>::Read(*unit[each.id], 0);
    try {
        // Empty locks are enough here, because Judge has already turned away the locked settings
        // before PlanRestore asks for the written value.
        const std::vector<SettingWrite> plan = PlanApply(entries, held, SettingLocks{});
        // An empty plan is how a difference lost in the tab's conversion shows. If the tab's text
        // turns 1230 hundredths into 12 seconds and the unit holds 1200, the raw values differ but
        // Apply has nothing to write.
        if (plan.empty()) return std::nullopt;
        return plan.front().value;
    } catch (const ConversionError&) {
        return reportValue;  // the tab's text of a writable value converts; Apply says so if not
    }
}

std::string HeldAsWrittenWhy(const SettingEntry& entry, uint32_t unitValue) {
    const std::string takes =
        entry.conversion == EntryConversion::WholeSeconds ? "the tab takes whole seconds and " : "";
    return takes + "the unit holds " + entry.valueText(unitValue) +
           " already, so Apply would write nothing";
}

std::string ValueText(SettingId id, uint32_t value) {
    return EntryOf(id).valueText(value);
}

// Joins the names in plan order with commas. When no item has the verdict the result is empty,
// which RestoreMessage uses to drop the whole heading.
std::string Names(const RestorePlan& plan, RestoreVerdict verdict) {
    std::string names;
    for (const RestoreItem& item : plan.items)
        if (item.verdict == verdict)
            names += (names.empty() ? "" : ", ") + std::string(EntryOf(item.setting).name);
    return names;
}

}  // namespace

// The pointers lead into this plan's own items, so they hold only while the plan lives and its
// items are not changed. A copy of the plan needs its own call.
std::vector<const RestoreItem*> RestorePlan::ToApply() const {
    std::vector<const RestoreItem*> differing;
    for (const RestoreItem& item : items)
        if (item.verdict == RestoreVerdict::Differs) differing.push_back(&item);
    return differing;
}

RestorePlan PlanRestore(const UnitSettings& report, const UnitSettings& unit,
                        std::optional<uint16_t> unitType, const SettingLocks& locks) {
    RestorePlan plan;
    for (const SettingEntry& entry : kSettings) {
        // The verdict given here is a placeholder that Judge replaces at once; Judge needs the
        // item for its two values.
        RestoreItem item{
            entry.id, RestoreVerdict::NotInReport, report[entry.id], unit[entry.id], {}, {}};
        item.verdict = Judge(entry, item, unitType, locks);
        if (item.verdict == RestoreVerdict::NotWritable)
            item.why = entry.notWritableWhy(*item.reportValue);
        // A second pass over the settings that differ as raw numbers: trying them against Apply's
        // rules either fills in the value to be written or turns the verdict into HeldAsWritten,
        // which keeps the setting out of ToApply.
        if (item.verdict == RestoreVerdict::Differs) {
            item.written = WrittenByApply(entry, *item.reportValue, unit);
            if (!item.written) {
                item.verdict = RestoreVerdict::HeldAsWritten;
                item.why = HeldAsWrittenWhy(entry, *item.unitValue);
            }
        }
        // Settings that stay as they are go in too, so the plan has one item for each entry of
        // kSettings, in that order.
        plan.items.push_back(item);
    }
    return plan;
}

std::string RestoreMessage(const RestorePlan& plan, const std::string& reportOf) {
    const std::vector<const RestoreItem*> toApply = plan.ToApply();
    std::string text;
    // This opening speaks only of the settings that can be put back; the lists of what was left
    // alone still follow it.
    if (toApply.empty()) {
        text = "The unit already holds the settings of the report (" + reportOf +
               ") that can be put back; there is nothing to apply.\n";
    } else {
        text = "Settings of the report (" + reportOf +
               ") that differ from the unit are now on the configuration tab. Check them and "
               "click Apply to write them:\n";
        for (const RestoreItem* item : toApply) {
            text += "  " + std::string(EntryOf(item->setting).name) + ": " +
                    ValueText(item->setting, *item->reportValue) + " (the unit holds " +
                    (item->unitValue ? ValueText(item->setting, *item->unitValue)
                                     : std::string("a value that could not be read")) +
                    ")\n";
            // The extra line appears only when the conversion changes the number, as when 1230 in
            // the report would be written as 1200.
            if (item->written && *item->written != *item->reportValue)
                text += "    The tab takes whole seconds: " +
                        EntryOf(item->setting).applyText(*item->written) + " will be written.\n";
        }
    }
    // These verdicts explain themselves, so their settings share one line for each heading. Same
    // has no heading: matching settings are not mentioned one by one.
    const std::pair<RestoreVerdict, const char*> leftAlone[] = {
        {RestoreVerdict::NotInReport, "Left alone, not read in the report: "},
        {RestoreVerdict::NotOnUnitType, "Left alone, not on this unit type: "},
        {RestoreVerdict::Locked, "Left alone, locked by the settings file: "},
    };
    for (auto [verdict, heading] : leftAlone) {
        const std::string names = Names(plan, verdict);
        if (!names.empty()) text += "\n" + std::string(heading) + names + ".";
    }
    // These two verdicts carry a reason of their own for each setting, so each gets its own line.
    // Judge reaches them only with a report value present, which makes the dereference below
    // valid.
    for (const RestoreItem& item : plan.items) {
        if (item.verdict != RestoreVerdict::NotWritable &&
            item.verdict != RestoreVerdict::HeldAsWritten)
            continue;
        text += "\nNot put on the tab: " + std::string(EntryOf(item.setting).name) + " " +
                ValueText(item.setting, *item.reportValue) + ", " + item.why + ".";
    }
    return text;
}

std::string OtherUnitQuestion(const std::string& reportSerial, const std::string& unitSerial) {
    return "This report is of unit " + reportSerial + ", but the unit connected is " + unitSerial +
           ".\n\nLoad the other unit's settings into the configuration tab?";
}
