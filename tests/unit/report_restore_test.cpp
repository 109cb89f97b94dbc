// SPDX-License-Identifier: GPL-3.0-or-later
// Which of a report's settings go back onto the unit, and what the operator
// is told about the rest.

#include "config/report_restore.h"

#include <gtest/gtest.h>

#include <bit>

#include "support/every_setting.h"

namespace {

// Pins how PlanRestore judges a report's settings against the unit, and what RestoreMessage then
// tells the operator. Most tests start from EverySetting() on both sides, change a few values and
// build a plan from the report, the unit, the unit type and the locks. VerdictOf picks one
// setting's verdict out of that plan, ToApply() gives the items to be written, and RestoreMessage
// turns the same plan into text that is searched for phrases. A setting without an item fails the
// test by itself, so the NotInReport returned after it cannot pass for a real verdict.
RestoreVerdict VerdictOf(const RestorePlan& plan, SettingId setting) {
    for (const RestoreItem& item : plan.items)
        if (item.setting == setting) return item.verdict;
    ADD_FAILURE() << "no item for " << std::string(EntryOf(setting).name);
    return RestoreVerdict::NotInReport;
}

const SettingLocks kNothingLocked;

struct VerdictCase {
    const char* name;
    uint16_t unitType;
    // Edits made to a fresh EverySetting() for each side. They are plain function pointers, so the
    // lambdas in the table must capture nothing.
    void (*report)(UnitSettings&);
    void (*unit)(UnitSettings&);
    bool pressureRangeLocked;
    SettingId setting;
    RestoreVerdict expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VerdictCase. Without it a failing row would be shown as raw bytes instead of its name.
void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << c.name;
}

// Leaves a side at EverySetting(), for rows where only the other side matters.
void Keep(UnitSettings&) {}

class RestoreVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(RestoreVerdictTest, Judged) {
    const VerdictCase& c = GetParam();
    UnitSettings report = EverySetting();
    UnitSettings unit = EverySetting();
    c.report(report);
    c.unit(unit);
    SettingLocks locks;
    // Set for every row, also with false, so the lock state comes from the table alone.
    locks.Set(FileLock::PressureRange, c.pressureRangeLocked);
    const RestorePlan plan = PlanRestore(report, unit, c.unitType, locks);
    EXPECT_EQ(VerdictOf(plan, c.setting), c.expected);
}

// The unit type decides the rows that share a setting: Debounce is judged on its value for 10008
// but is NotOnUnitType for 10007. Type 10006 has no SourceChannel, yet still takes InputInversion.
// A value missing on the unit counts as Differs, while one missing in the report is never
// restored, even though the unit holds 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreVerdictTest,
    ::testing::Values(VerdictCase{"same value is left alone", 10008, Keep, Keep, false,
                                  SettingId::FwdRevTimeout, RestoreVerdict::Same},
                      VerdictCase{"other value goes back", 10008, Keep,
                                  [](UnitSettings& s) { s[SettingId::FwdRevTimeout] = 1000; }, false,
                                  SettingId::FwdRevTimeout, RestoreVerdict::Differs},
                      VerdictCase{"unit's value not read goes back", 10008, Keep,
                                  [](UnitSettings& s) { s[SettingId::Debounce].reset(); }, false,
                                  SettingId::Debounce, RestoreVerdict::Differs},
                      VerdictCase{"not read in the report is left alone", 10008,
                                  [](UnitSettings& s) { s[SettingId::PressureSlave].reset(); },
                                  [](UnitSettings& s) { s[SettingId::PressureSlave] = 3; }, false,
                                  SettingId::PressureSlave, RestoreVerdict::NotInReport},
                      VerdictCase{"debounce on a type without it", 10007, Keep,
                                  [](UnitSettings& s) { s[SettingId::Debounce] = 1; }, false,
                                  SettingId::Debounce, RestoreVerdict::NotOnUnitType},
                      VerdictCase{"pressure source on a basic type", 10006, Keep,
                                  [](UnitSettings& s) { s[SettingId::SourceChannel] = 0; }, false,
                                  SettingId::SourceChannel, RestoreVerdict::NotOnUnitType},
                      VerdictCase{"inversion on a basic type", 10006, Keep,
                                  [](UnitSettings& s) { s[SettingId::InputInversion] = 0; }, false,
                                  SettingId::InputInversion, RestoreVerdict::Differs},
                      VerdictCase{"locked field", 10008, Keep,
                                  [](UnitSettings& s) { s[SettingId::PressureAt20mA] = SingleBits(1.0f); }, true,
                                  SettingId::PressureAt20mA, RestoreVerdict::Locked},
                      VerdictCase{"a pressure that differs in its last bit", 10008, Keep,
                                  [](UnitSettings& s) {
                                      // Pressures are held as the bits of a float. 3.5f is
                                      // 0x40600000, so adding 1 gives the next float, about
                                      // 0.00000024 higher. Text with three decimals would look the
                                      // same; the verdict has to come from the bits.
                                      s[SettingId::PressureAt4mA] = SingleBits(3.5f) + 1;
                                  },
                                  false, SettingId::PressureAt4mA, RestoreVerdict::Differs}));

TEST(RestorePlanTest, ListsOnlyTheDifferingInTheOrderApplyWrites) {
    UnitSettings unit = EverySetting();
    // Baud422 is changed before InputInversion but expected after it below, so the order of the
    // list cannot come from the order of these edits.
    unit[SettingId::Baud422] = 3;
    unit[SettingId::InputInversion] = 0;
    const RestorePlan plan = PlanRestore(EverySetting(), unit, 10008, kNothingLocked);
    const std::vector<const RestoreItem*> toApply = plan.ToApply();
    // Fatal on purpose: the lines below index the list and must not run on a shorter one.
    ASSERT_EQ(toApply.size(), 2u);
    EXPECT_EQ(toApply[0]->setting, SettingId::InputInversion);
    EXPECT_EQ(toApply[1]->setting, SettingId::Baud422);
    // The 6 is the value EverySetting() gives the report; the 3 is the edit made to the unit
    // above.
    EXPECT_EQ(toApply[1]->reportValue, 6u);
    EXPECT_EQ(toApply[1]->unitValue, 3u);
}

TEST(RestoreMessageTest, NamesEachSettingWithBothValuesAndWhatWasLeftAlone) {
    UnitSettings report = EverySetting();
    // The timeout counts hundredths of a second: 1050 reads as 10.50 s, and 4200 on the unit as 42
    // s.
    report[SettingId::FwdRevTimeout] = 1050;
    report[SettingId::PressureRegister].reset();
    UnitSettings unit = EverySetting();
    unit[SettingId::FwdRevTimeout] = 4200;
    const std::string text =
        RestoreMessage(PlanRestore(report, unit, 10008, kNothingLocked), "unit X");
    // The label is taken from EntryOf, so rewording it does not break this test. The report's
    // value comes first and the unit's second.
    EXPECT_NE(text.find(std::string(EntryOf(SettingId::FwdRevTimeout).name) + ": 10.50 s (the unit holds 42 s)"),
              std::string::npos)
        << text;
    // The tab takes whole seconds, so the operator must also be told that 10.50 s becomes 10 s.
    EXPECT_NE(text.find("whole seconds: 10 s"), std::string::npos) << text;
    EXPECT_NE(text.find("not read in the report: " + std::string(EntryOf(SettingId::PressureRegister).name)),
              std::string::npos)
        << text;
}

// The tab takes only what Apply can write; every other value is named with
// the reason, never listed as loaded.
TEST(RestoreMessageTest, NamesEachValueTheTabCannotTakeAndWhy) {
    UnitSettings report = EverySetting();
    report[SettingId::SourceChannel] = 12;
    report[SettingId::Baud422] = 9;
    report[SettingId::SlaveAddress] = 300;
    report[SettingId::PressureAt4mA] = 0x7FC00000u;  // shown as "Nan"
    // 0x81 sets bit 0, which is DigIn 1, and bit 7, which lies above the seven inputs. The text
    // can name the first, and the second makes the whole value unwritable.
    report[SettingId::InputInversion] = 0x81;
    report[SettingId::Debounce] = 0;
    const RestorePlan plan = PlanRestore(report, EverySetting(), 10008, kNothingLocked);
    for (SettingId setting : {SettingId::SourceChannel, SettingId::Baud422, SettingId::SlaveAddress,
                            SettingId::PressureAt4mA, SettingId::InputInversion, SettingId::Debounce})
        EXPECT_EQ(VerdictOf(plan, setting), RestoreVerdict::NotWritable) << std::string(EntryOf(setting).name);
    // The remaining settings are equal on both sides, so an entry here could only be one of the
    // six refused values.
    EXPECT_TRUE(plan.ToApply().empty());
    const std::string text = RestoreMessage(plan, "unit X");
    // These sentences spell out label, value and reason in full, so a reworded label has to be
    // changed here as well.
    for (const char* named :
         {"Not put on the tab: Pressure Compensation Source Channel channel 12, the unit has "
          "channels 1 to 8.",
          "Not put on the tab: RS422/485 Baud Rate code 9, no such rate code.",
          "Not put on the tab: Modbus Slave Addr 300, the unit takes 1 to 254.",
          "Not put on the tab: Pressure @4mA Nan, not a number.",
          "Not put on the tab: Digital Input Inversion DigIn 1, bits above the 7 inputs are set.",
          "Not put on the tab: SS Debounce 0 ms, not a debounce the unit takes."})
        EXPECT_NE(text.find(named), std::string::npos) << named << "\n" << text;
}

// The report's 10.04 s would go onto the tab as 10 s, which the unit holds:
// Apply would write nothing, and the box says so rather than promising it.
TEST(RestoreMessageTest, SaysWhenWhatTheTabTakesIsWhatTheUnitHoldsAlready) {
    UnitSettings report = EverySetting();
    report[SettingId::FwdRevTimeout] = 1004;
    UnitSettings unit = EverySetting();
    unit[SettingId::FwdRevTimeout] = 1000;
    const RestorePlan plan = PlanRestore(report, unit, 10008, kNothingLocked);
    // Not Same, because 1004 and 1000 differ as raw values; they meet only once the report's value
    // is cut to whole seconds.
    EXPECT_EQ(VerdictOf(plan, SettingId::FwdRevTimeout), RestoreVerdict::HeldAsWritten);
    EXPECT_TRUE(plan.ToApply().empty());
    const std::string text = RestoreMessage(plan, "unit X");
    EXPECT_EQ(text.find("will be written"), std::string::npos) << text;
    EXPECT_NE(text.find("Not put on the tab: Fwd/Rev Timeout 10.04 s, the tab takes whole "
                        "seconds and the unit holds 10 s already, so Apply would write nothing."),
              std::string::npos)
        << text;

    // 10.50 s where the unit holds 42 s: the tab's 10 s is written, and said so.
    report[SettingId::FwdRevTimeout] = 1050;
    unit[SettingId::FwdRevTimeout] = 4200;
    const RestorePlan rounded = PlanRestore(report, unit, 10008, kNothingLocked);
    ASSERT_EQ(rounded.ToApply().size(), 1u);
    // written is what the tab would send, 1000, and not the report's own 1050.
    EXPECT_EQ(rounded.ToApply()[0]->written, 1000u);
}

TEST(RestoreMessageTest, SaysSoWhenThereIsNothingToApply) {
    // With equal sides there is nothing to write, and the message has to say so.
    const std::string text = RestoreMessage(
        PlanRestore(EverySetting(), EverySetting(), 10008, kNothingLocked), "unit X");
    EXPECT_NE(text.find("nothing to apply"), std::string::npos) << text;
}

TEST(RestoreValueTextTest, ReadsAsTheTabShowsIt) {
    // 0x45 is binary 1000101: bits 0, 2 and 6 are set, and bit n stands for DigIn n+1.
    EXPECT_EQ(EntryOf(SettingId::InputInversion).valueText(0x45), "DigIn 1, DigIn 3, DigIn 7");
    EXPECT_EQ(EntryOf(SettingId::OutputInversion).valueText(0), "none");
    EXPECT_EQ(EntryOf(SettingId::Baud422).valueText(4), "19200 baud");
    // An unknown code still gets a text, which the message for a refused baud rate relies on.
    EXPECT_EQ(EntryOf(SettingId::Baud422).valueText(9), "code 9");
    EXPECT_EQ(EntryOf(SettingId::SourceChannel).valueText(0), "Disabled");
    EXPECT_EQ(EntryOf(SettingId::PressureAt20mA).valueText(std::bit_cast<uint32_t>(2.5f)), "2.500");
}

}  // namespace
