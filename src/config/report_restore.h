// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/apply_plan.h"
#include "unit/unit_report.h"

// Putting a report's settings back onto a unit, without any widget: which of
// them the configuration tab should take as the operator's edits (those that
// differ from what the unit holds now), and which are left alone and why.

enum class RestoreVerdict {
    Differs,        // the tab takes the report's value; Apply writes it
    Same,           // the unit already holds it
    NotInReport,    // the report says it was not read
    NotOnUnitType,  // the unit connected has no such setting
    Locked,         // the settings file locks its field
    NotWritable,    // the tab cannot take the report's value, or Apply cannot write it
    HeldAsWritten,  // the tab takes the value so that it is what the unit holds: Apply
                    // would write nothing
};

// One setting, its value as it goes to the unit: a mask, hundredths of a
// second, milliseconds, an address, a list's register value, or the bits of
// a single.
struct RestoreItem {
    SettingId setting = SettingId::InputInversion;
    RestoreVerdict verdict = RestoreVerdict::NotInReport;
    std::optional<uint32_t> reportValue;
    std::optional<uint32_t> unitValue;  // empty: the unit's value could not be read
    std::string why;  // with NotWritable and HeldAsWritten: why it is not put on the tab
    // With Differs: what Apply will write of the value the tab takes (a
    // timeout in whole seconds).
    std::optional<uint32_t> written;
};

struct RestorePlan {
    std::vector<RestoreItem> items;  // every setting, in the order Apply writes them

    std::vector<const RestoreItem*> ToApply() const;
};

// `unit` holds what the unit answered a moment ago, `unitType` its type;
// `locks` tells which settings the settings file keeps from being written.
RestorePlan PlanRestore(const UnitSettings& report, const UnitSettings& unit,
                        std::optional<uint16_t> unitType, const SettingLocks& locks);

// What the tab took and what it left alone, for the operator before Apply.
// `reportOf` names the report: "unit 001234-56789A, 2024-05-17 14:32:05".
std::string RestoreMessage(const RestorePlan& plan, const std::string& reportOf);

// The report is of another unit than the one connected: the question asked
// before anything is loaded.
std::string OtherUnitQuestion(const std::string& reportSerial, const std::string& unitSerial);
