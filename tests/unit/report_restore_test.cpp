// SPDX-License-Identifier: GPL-3.0-or-later
// Which of a report's settings go back onto the unit, and what the operator
// is told about the rest.

#include "config/report_restore.h"

#include <gtest/gtest.h>

#include <bit>

#include "support/every_setting.h"

namespace {

RestoreVerdict VerdictOf(const RestorePlan& plan, Setting setting) {
    for (const RestoreItem& item : plan.items)
        if (item.setting == setting) return item.verdict;
    ADD_FAILURE() << "no item for " << SettingName(setting);
    return RestoreVerdict::NotInReport;
}

const auto kNothingLocked = [](Setting) { return false; };

struct VerdictCase {
    const char* name;
    uint16_t unitType;
    void (*report)(UnitSettings&);
    void (*unit)(UnitSettings&);
    bool pressureRangeLocked;
    Setting setting;
    RestoreVerdict expected;
};

void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << c.name;
}

void Keep(UnitSettings&) {}

class RestoreVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(RestoreVerdictTest, Judged) {
    const VerdictCase& c = GetParam();
    UnitSettings report = EverySetting();
    UnitSettings unit = EverySetting();
    c.report(report);
    c.unit(unit);
    const RestorePlan plan = PlanRestore(report, unit, c.unitType, [&c](Setting s) {
        return c.pressureRangeLocked &&
               (s == Setting::PressureAt4mA || s == Setting::PressureAt20mA);
    });
    EXPECT_EQ(VerdictOf(plan, c.setting), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreVerdictTest,
    ::testing::Values(VerdictCase{"same value is left alone", 10008, Keep, Keep, false,
                                  Setting::FwdRevTimeout, RestoreVerdict::Same},
                      VerdictCase{"other value goes back", 10008, Keep,
                                  [](UnitSettings& s) { s.fwdRevTimeout = 1000; }, false,
                                  Setting::FwdRevTimeout, RestoreVerdict::Differs},
                      VerdictCase{"unit's value not read goes back", 10008, Keep,
                                  [](UnitSettings& s) { s.debounceMs.reset(); }, false,
                                  Setting::Debounce, RestoreVerdict::Differs},
                      VerdictCase{"not read in the report is left alone", 10008,
                                  [](UnitSettings& s) { s.pcorSlave.reset(); },
                                  [](UnitSettings& s) { s.pcorSlave = 3; }, false,
                                  Setting::PressureSlave, RestoreVerdict::NotInReport},
                      VerdictCase{"debounce on a type without it", 10007, Keep,
                                  [](UnitSettings& s) { s.debounceMs = 1; }, false,
                                  Setting::Debounce, RestoreVerdict::NotOnUnitType},
                      VerdictCase{"pressure source on a basic type", 10006, Keep,
                                  [](UnitSettings& s) { s.pcorSource = 0; }, false,
                                  Setting::SourceChannel, RestoreVerdict::NotOnUnitType},
                      VerdictCase{"inversion on a basic type", 10006, Keep,
                                  [](UnitSettings& s) { s.digInInvertMask = 0; }, false,
                                  Setting::InputInversion, RestoreVerdict::Differs},
                      VerdictCase{"locked field", 10008, Keep,
                                  [](UnitSettings& s) { s.pressureAt20mA = 1.0f; }, true,
                                  Setting::PressureAt20mA, RestoreVerdict::Locked},
                      VerdictCase{"a pressure that differs in its last bit", 10008, Keep,
                                  [](UnitSettings& s) {
                                      s.pressureAt4mA =
                                          std::bit_cast<float>(std::bit_cast<uint32_t>(3.5f) + 1);
                                  },
                                  false, Setting::PressureAt4mA, RestoreVerdict::Differs}));

TEST(RestorePlanTest, ListsOnlyTheDifferingInTheOrderApplyWrites) {
    UnitSettings unit = EverySetting();
    unit.baud422Code = 3;
    unit.digInInvertMask = 0;
    const RestorePlan plan = PlanRestore(EverySetting(), unit, 10008, kNothingLocked);
    const std::vector<const RestoreItem*> toApply = plan.ToApply();
    ASSERT_EQ(toApply.size(), 2u);
    EXPECT_EQ(toApply[0]->setting, Setting::InputInversion);
    EXPECT_EQ(toApply[1]->setting, Setting::Baud422);
    EXPECT_EQ(toApply[1]->reportValue, 6u);
    EXPECT_EQ(toApply[1]->unitValue, 3u);
}

TEST(RestoreMessageTest, NamesEachSettingWithBothValuesAndWhatWasLeftAlone) {
    UnitSettings report = EverySetting();
    report.fwdRevTimeout = 1050;
    report.pcorRegister.reset();
    UnitSettings unit = EverySetting();
    unit.fwdRevTimeout = 4200;
    const std::string text =
        RestoreMessage(PlanRestore(report, unit, 10008, kNothingLocked), "unit X");
    EXPECT_NE(text.find(SettingName(Setting::FwdRevTimeout) + ": 10.50 s (the unit holds 42 s)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("whole seconds: 10 s"), std::string::npos) << text;
    EXPECT_NE(text.find("not read in the report: " + SettingName(Setting::PressureRegister)),
              std::string::npos)
        << text;
}

// The tab takes only what Apply can write; every other value is named with
// the reason, never listed as loaded.
TEST(RestoreMessageTest, NamesEachValueTheTabCannotTakeAndWhy) {
    UnitSettings report = EverySetting();
    report.pcorSource = 12;
    report.baud422Code = 9;
    report.slaveAddress = 300;
    report.pressureAt4mA = std::bit_cast<float>(0x7FC00000u);  // shown as "Nan"
    report.digInInvertMask = 0x81;
    report.debounceMs = 0;
    const RestorePlan plan = PlanRestore(report, EverySetting(), 10008, kNothingLocked);
    for (Setting setting : {Setting::SourceChannel, Setting::Baud422, Setting::SlaveAddress,
                            Setting::PressureAt4mA, Setting::InputInversion, Setting::Debounce})
        EXPECT_EQ(VerdictOf(plan, setting), RestoreVerdict::NotWritable) << SettingName(setting);
    EXPECT_TRUE(plan.ToApply().empty());
    const std::string text = RestoreMessage(plan, "unit X");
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

TEST(RestoreMessageTest, SaysSoWhenThereIsNothingToApply) {
    const std::string text = RestoreMessage(
        PlanRestore(EverySetting(), EverySetting(), 10008, kNothingLocked), "unit X");
    EXPECT_NE(text.find("nothing to apply"), std::string::npos) << text;
}

TEST(RestoreValueTextTest, ReadsAsTheTabShowsIt) {
    EXPECT_EQ(RestoreValueText(Setting::InputInversion, 0x45), "DigIn 1, DigIn 3, DigIn 7");
    EXPECT_EQ(RestoreValueText(Setting::OutputInversion, 0), "none");
    EXPECT_EQ(RestoreValueText(Setting::Baud422, 4), "19200 baud");
    EXPECT_EQ(RestoreValueText(Setting::Baud422, 9), "code 9");
    EXPECT_EQ(RestoreValueText(Setting::SourceChannel, 0), "Disabled");
    EXPECT_EQ(RestoreValueText(Setting::PressureAt20mA, std::bit_cast<uint32_t>(2.5f)), "2.500");
}

}  // namespace
