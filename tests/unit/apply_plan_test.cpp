// SPDX-License-Identifier: GPL-3.0-or-later
// Apply's plan without any widget: which of the operator's entries become
// writes, judged against what the unit state holds and what the settings file
// locks.

#include "config/apply_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_edits.h"

namespace {

// Checks how the operator's entries become a list of writes. The PlanApply tests give it entries,
// held values and file locks, and look at the settings and values that come out. The ConfigEdits
// tests look one step earlier, at which edited fields become entries at all. EveryEntry and
// HeldAsTheUnit belong together: where both give the address or the timeout, the values must
// differ, or an unlocked setting would drop out of the plan and fail the lock test.
std::vector<SettingId> Planned(const std::vector<SettingWrite>& plan) {
    std::vector<SettingId> ids;
    for (const SettingWrite& write : plan) ids.push_back(write.setting);
    return ids;
}

// An entry for every setting that converts and differs from what
// HeldAsTheUnit() holds.
ApplyEntries EveryEntry() {
    ApplyEntries e;
    e[SettingId::InputInversion] = FieldEntry{uint32_t{0x03}};
    e[SettingId::OutputInversion] = FieldEntry{uint32_t{0x01}};
    e[SettingId::FwdRevTimeout] = FieldEntry{std::string("12")};
    e[SettingId::Debounce] = FieldEntry{std::string("40")};
    e[SettingId::SlaveAddress] = FieldEntry{uint32_t{17}};
    e[SettingId::SourceChannel] = FieldEntry{uint32_t{2}};
    e[SettingId::PressureSlave] = FieldEntry{std::string("9")};
    e[SettingId::PressureRegister] = FieldEntry{std::string("100")};
    e[SettingId::PressureAt4mA] = FieldEntry{std::string("1.5")};
    e[SettingId::PressureAt20mA] = FieldEntry{std::string("25")};
    e[SettingId::Baud422] = FieldEntry{uint32_t{3}};
    return e;
}

// Timeouts are held in hundredths of what is typed: 1000 here is "10" in the field, so
// EveryEntry's "12" is a change, as is its address 17 against 1.
HeldSettings HeldAsTheUnit() {
    HeldSettings held;
    held[SettingId::FwdRevTimeout] = Held<uint32_t>::Read(1000, 0);
    held[SettingId::SlaveAddress] = Held<uint32_t>::Read(1, 0);
    return held;
}

// Sets one lock at a time, so each row shows that a lock holds back its own settings and no
// others. The first row, with no lock, expects every setting in the plan.
TEST(PlanApply, NeverWritesWhatTheSettingsFileLocks) {
    const struct {
        FileLock lock;
        std::vector<SettingId> kept;  // not written
    } cases[] = {
        {FileLock::None, {}},
        {FileLock::PressureSource, {SettingId::SourceChannel}},
        {FileLock::PressureSlave, {SettingId::PressureSlave}},
        {FileLock::PressureCorrection, {SettingId::PressureRegister}},
        {FileLock::PressureRange, {SettingId::PressureAt4mA, SettingId::PressureAt20mA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.lock));
        SettingLocks locks;
        locks.Set(c.lock, true);
        const std::vector<SettingId> planned =
            Planned(PlanApply(EveryEntry(), HeldAsTheUnit(), locks));
        // Walks the whole table rather than the plan, so a missing write is found as well as a
        // forbidden one. A setting added to kSettings needs an entry in EveryEntry, or it fails
        // here.
        for (const SettingEntry& entry : kSettings) {
            const bool locked = std::ranges::find(c.kept, entry.id) != c.kept.end();
            // Exactly one of the two must be true: under the PressureSlave lock that setting is
            // locked and not planned, while Debounce is planned and not locked.
            EXPECT_NE(std::ranges::find(planned, entry.id) != planned.end(), locked) << entry.name;
        }
    }
}

TEST(PlanApply, ALockedEntryIsNotEvenConverted) {
    // "abc" is no number, so the lock has to be looked at before the text is.
    ApplyEntries entries;
    entries[SettingId::PressureAt4mA] = FieldEntry{std::string("abc")};
    SettingLocks locks;
    locks.Set(FileLock::PressureRange, true);
    EXPECT_TRUE(PlanApply(entries, HeldAsTheUnit(), locks).empty());
}

// The address the unit answers with, and the timeout it holds, are compared
// with the unit state: typing what it holds writes nothing.
TEST(PlanApply, WritesTheAddressAndTimeoutOnlyWhenTheyDifferFromTheUnitState) {
    // A difference alone does not decide: addresses 0 and 255 differ from the held 1 and are still
    // left out, while source channel 2 is written although 2 is held.
    const struct {
        const char* name;
        SettingId setting;
        FieldEntry entered;
        // In the unit's own scale; nullopt when nothing is known of the setting.
        std::optional<uint32_t> held;
        // The value of the one write expected; nullopt when the plan must be empty.
        std::optional<uint32_t> written;
    } cases[] = {
        {"the unit's own address", SettingId::SlaveAddress, uint32_t{1}, 1, std::nullopt},
        {"a new address", SettingId::SlaveAddress, uint32_t{17}, 1, 17},
        {"address 0", SettingId::SlaveAddress, uint32_t{0}, 1, std::nullopt},
        {"address 255", SettingId::SlaveAddress, uint32_t{255}, 1, std::nullopt},
        {"an address with none known", SettingId::SlaveAddress, uint32_t{1}, std::nullopt, 1},
        {"the timeout the unit holds", SettingId::FwdRevTimeout, std::string("10"), 1000,
         std::nullopt},
        {"another timeout", SettingId::FwdRevTimeout, std::string("11"), 1000, 1100},
        {"a timeout with none known", SettingId::FwdRevTimeout, std::string("10"), std::nullopt,
         1000},
        {"a source channel the unit holds is written all the same", SettingId::SourceChannel,
         uint32_t{2}, 2, 2},
    };
    for (const auto& c : cases) {
        ApplyEntries entries;
        entries[c.setting] = c.entered;
        HeldSettings held;
        // Without a held value the setting stays as a new HeldSettings has it, which is the "none
        // known" of the table.
        if (c.held) held[c.setting] = Held<uint32_t>::Read(*c.held, 0);
        const std::vector<SettingWrite> plan = PlanApply(entries, held, SettingLocks{});
        if (!c.written) {
            EXPECT_TRUE(plan.empty()) << c.name;
            continue;
        }
        // Has to stop the test on failure, since plan[0] below needs an element.
        ASSERT_EQ(plan.size(), 1u) << c.name;
        EXPECT_EQ(plan[0].value, *c.written) << c.name;
    }
}

// Three fields are marked as edited and one is loaded again. The other two marks must survive, or
// the operator's typing there would be lost to Apply.
TEST(ConfigEdits, AFreshLoadUnmarksOnlyTheFieldsItFilled) {
    ConfigEdits edits;
    for (SettingId id : {SettingId::FwdRevTimeout, SettingId::Debounce, SettingId::PressureSlave})
        edits.OperatorEdited(id);
    edits.Loaded({SettingId::FwdRevTimeout});

    // Gives a text for any field asked about, so an entry can be missing only because its mark is
    // gone.
    const auto typed = [](SettingId id) -> std::optional<FieldEntry> {
        return FieldEntry{std::string(id == SettingId::FwdRevTimeout ? "42" : "9")};
    };
    // Type 10008 has every setting, as the next test shows, so the type filters nothing here.
    const ApplyEntries entries = edits.Entries(10008, typed);
    EXPECT_FALSE(entries[SettingId::FwdRevTimeout]) << "filled afresh from the unit";
    EXPECT_TRUE(entries[SettingId::Debounce]);
    EXPECT_TRUE(entries[SettingId::PressureSlave]);
    EXPECT_TRUE(edits.Any());
}

TEST(ConfigEdits, OnlyTheSettingsOfTheUnitTypeAreEntries) {
    ConfigEdits edits;
    // With every field marked and every field filled, only the unit type can keep an entry out.
    for (const SettingEntry& entry : kSettings) edits.OperatorEdited(entry.id);
    const auto typed = [](SettingId) -> std::optional<FieldEntry> {
        return FieldEntry{std::string("1")};
    };
    const struct {
        uint16_t unitType;
        std::vector<SettingId> absent;
    } cases[] = {
        {10006,
         {SettingId::Debounce, SettingId::SourceChannel, SettingId::PressureSlave,
          SettingId::PressureRegister, SettingId::PressureAt4mA, SettingId::PressureAt20mA,
          SettingId::Baud422}},
        {10007, {SettingId::Debounce}},
        {10008, {}},
    };
    // Checks both directions: for 10007 Debounce must be absent and every other setting present.
    for (const auto& c : cases) {
        const ApplyEntries entries = edits.Entries(c.unitType, typed);
        for (const SettingEntry& entry : kSettings)
            EXPECT_NE(entries[entry.id].has_value(),
                      std::ranges::find(c.absent, entry.id) != c.absent.end())
                << c.unitType << " " << entry.name;
    }
}

}  // namespace
