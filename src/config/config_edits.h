// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "config/apply_plan.h"
#include "unit/settings_catalogue.h"

// The configuration tab's model, without a widget: which settings the
// operator changed in this visit (marked by the operator's own edits, never
// by what the program fills in, and unmarked once the unit took them), and
// which settings the settings file locks.
class ConfigEdits {
public:
    void OperatorEdited(SettingId id) {
        marked_[id] = true;
        ++editCounts_[id];
    }
    // Filled afresh from the unit: those fields hold nothing of the operator's.
    void Loaded(const std::vector<SettingId>& ids);
    // The unit holds what the field shows: nothing of it is left to apply.
    void Taken(SettingId id) { marked_[id] = false; }
    void ForgetAll() { marked_ = {}; }

    bool Marked(SettingId id) const { return marked_[id]; }
    // How often the operator edited each setting, to tell an edit made while
    // Apply ran from the one Apply took.
    using EditCounts = PerSetting<uint32_t>;
    const EditCounts& Counts() const { return editCounts_; }
    bool EditedSince(SettingId id, const EditCounts& before) const {
        return editCounts_[id] != before[id];
    }
    bool Any() const;

    // What Apply is to write: each marked setting that the unit type has,
    // with what its field gives (`field`: nothing for the inversion masks,
    // which are read fresh first).
    using FieldOf = std::function<std::optional<FieldEntry>(SettingId)>;
    ApplyEntries Entries(std::optional<uint16_t> unitType, const FieldOf& field) const;

    SettingLocks locks;

private:
    PerSetting<bool> marked_;
    EditCounts editCounts_;
};
