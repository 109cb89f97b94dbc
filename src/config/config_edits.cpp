// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/config_edits.h"

#include <algorithm>

// Clears only the marks; the edit counts stay, so EditedSince can still compare with an earlier
// copy.
void ConfigEdits::Loaded(const std::vector<SettingId>& ids) {
    for (SettingId id : ids) marked_[id] = false;
}

bool ConfigEdits::Any() const {
    return std::ranges::any_of(marked_.items, [](bool marked) { return marked; });
}

ApplyEntries ConfigEdits::Entries(std::optional<uint16_t> unitType, const FieldOf& field) const {
    ApplyEntries entries;
    // An edit the type lacks is left out here but stays marked, so Any still reports it.
    for (const SettingEntry& entry : kSettings)
        if (marked_[entry.id] && UnitTypeHas(entry.types, unitType))
            entries[entry.id] = field(entry.id);
    return entries;
}
