// SPDX-License-Identifier: GPL-3.0-or-later
// Random configuration sessions under faults, checked on the wire after every
// step. A short run here; the long one is in bench/. A broken promise prints
// the session's seed and the fewest of its steps that still break it, which
// VANTREL_CONFIG_SOAK_SESSION and VANTREL_CONFIG_SOAK_STEPS replay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "config_oracle.h"
#include "config_soak.h"
#include "unit/register_map.h"

namespace {

constexpr size_t kStepsPerSession = 60;

uint64_t FromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::stoull(text);
}

std::vector<size_t> StepsFromEnvironment() {
    const char* text = std::getenv("VANTREL_CONFIG_SOAK_STEPS");
    if (text == nullptr || *text == '\0') return EveryStep(kStepsPerSession);
    std::vector<size_t> steps;
    std::istringstream list(text);
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty()) steps.push_back(std::stoul(item));
    return steps;
}

// The run: some thousands of transactions, a few seconds, from the seed of
// the environment or 1; the figures are printed either way.
TEST(ConfigSoak, RandomSessionsBreakNoPromise) {
    ConfigSoakOptions options;
    options.stepsPerSession = kStepsPerSession;
    options.seed = static_cast<uint32_t>(FromEnvironment("VANTREL_CONFIG_SOAK_SEED", 1));
    options.transactions = FromEnvironment("VANTREL_CONFIG_SOAK_TRANSACTIONS", 4000);
    const ConfigSoakResult result = RunConfigSoak(options);
    std::cout << "seed                " << options.seed << '\n' << FiguresText(result.figures);
    EXPECT_GE(result.figures.transactions, options.transactions);
    EXPECT_GT(result.figures.cleanApplies, 0u) << "no Apply ever went through";
    if (result.failure)
        FAIL() << FailureText(Shrink(*result.failure, kStepsPerSession), kStepsPerSession);
}

// One session picked by VANTREL_CONFIG_SOAK_SESSION, with the steps of
// VANTREL_CONFIG_SOAK_STEPS, a list such as 3,17,40 (all when not set): the replay of a failure.
TEST(ConfigSoak, ReplayOfOneSession) {
    const uint64_t session = FromEnvironment("VANTREL_CONFIG_SOAK_SESSION", 0);
    if (session == 0) GTEST_SKIP() << "no session to replay";
    const std::optional<std::string> broken =
        ReplaySession(static_cast<uint32_t>(session), kStepsPerSession, StepsFromEnvironment());
    EXPECT_EQ(broken, std::nullopt);
}

// --- the faults the soak found, each kept as its session and steps ---------------

struct FoundCase {
    const char* name;
    uint32_t session;
    std::vector<size_t> steps;
    StepMix mix = StepMix::Full;
};

void PrintTo(const FoundCase& c, std::ostream* out) { *out << c.name; }

// The sessions found before the settings of the line and pressure and the
// restore from a report joined the operator's steps.
constexpr StepMix kFirstMix = StepMix::BeforeSettingsAndRestore;

class FoundBySoak : public ::testing::TestWithParam<FoundCase> {};

TEST_P(FoundBySoak, BreaksNoPromiseAnyMore) {
    const std::optional<std::string> broken =
        ReplaySession(GetParam().session, kStepsPerSession, GetParam().steps, nullptr, GetParam().mix);
    EXPECT_EQ(broken, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, FoundBySoak,
    ::testing::Values(
        // Cycle Outputs ticked again before the restore of the test before had
        // gone: the restore released the saved drive, and the live reads of the
        // new test took its own last pattern for the drive to put back.
        FoundCase{"test_ticked_again_before_its_restore", 630311759,
                  {14, 15, 16, 17, 18, 19, 20, 21, 23, 25, 27}, kFirstMix},
        // A restore that failed in a tick's trip (the unit's identity reply
        // damaged) left the same trip's live read free to save the test's
        // pattern as the drive to put back.
        FoundCase{"live_read_beside_a_failed_restore", 3712726433, {26, 33, 34, 38, 43}, kFirstMix},
        FoundCase{"live_read_beside_a_restore_owed_across_a_hang_up", 1628696982, {1, 3, 4, 26, 33, 49, 53}, kFirstMix},
        // The port came back on another unit while a pattern was out; the
        // test, ticked again before its restore, was handed to the unit on
        // the line, and the restore owed to the first went to the second.
        FoundCase{"test_ticked_again_after_the_port_came_back_on_another_unit", 2887580678,
                  {9, 10, 11, 12, 14, 16}, kFirstMix},
        FoundCase{"test_ticked_again_after_a_hang_up", 1217225394, {31, 32, 34, 38, 39, 54}, kFirstMix},
        FoundCase{"test_ticked_again_after_the_cable_moved", 3233854450, {6, 7, 9, 10, 11, 14}, kFirstMix},
        // The cable moved with nothing but live reads since, then the tab was
        // shown: its loading filed the next unit's settings under the unit
        // named, and Apply skipped an edit that unit was thought to hold.
        FoundCase{"tab_shown_after_a_swap_the_poll_had_not_seen", 1953787308,
                  {2, 3, 4, 5, 9, 10}, kFirstMix}),
    [](const ::testing::TestParamInfo<FoundCase>& info) { return info.param.name; });

// --- the oracle catches what it is there for ---------------------------------------

const std::array<std::string, WireModel::kUnits> kSerials = {"A-1", "B-2"};

struct OracleCase {
    const char* name;
    ToolFacts facts;
    std::vector<WireModel::Write> writesToA;
    bool edited1006;
    bool broken;
};

void PrintTo(const OracleCase& c, std::ostream* out) { *out << c.name; }

class OracleSees : public ::testing::TestWithParam<OracleCase> {};

// The session counted `requests` requests of one attempt each, none answered.
void CountedUnanswered(ToolFacts& facts, uint64_t requests) {
    facts.attempts = facts.requests = requests;
    facts.perAttempt.noReply = facts.perRequest.noReply = requests;
}

TEST_P(OracleSees, TheWritesOfAStep) {
    const OracleCase& c = GetParam();
    ConfigOracle oracle(kSerials);
    if (c.edited1006) oracle.Edited(reg::kFwdRevTimeout);
    std::array<WireModel::News, WireModel::kUnits> news;
    news[0].writes = c.writesToA;
    news[0].counts.requests = c.writesToA.size();
    ToolFacts facts = c.facts;
    CountedUnanswered(facts, c.writesToA.size());
    WireModel model;
    EXPECT_EQ(oracle.Check(facts, news, model).has_value(), c.broken);
}

ToolFacts Applying() {
    ToolFacts facts;
    facts.applyClicked = true;
    return facts;
}

ToolFacts TestOn(const char* serial) {
    ToolFacts facts;
    facts.testWantedOrRunning = true;
    facts.testOn = serial;
    return facts;
}

const WireModel::Write kUnlock{0, reg::kWriteUnlock, {reg::kDefaultWriteUnlockCode}, false};
const WireModel::Write kTimeoutBehindUnlock{0, reg::kFwdRevTimeout, {1200}, true};
const WireModel::Write kTimeoutAlone{0, reg::kFwdRevTimeout, {1200}, false};
const WireModel::Write kOutputWord{0, reg::kOutputCommand, {1}, false};

INSTANTIATE_TEST_SUITE_P(
    Writes, OracleSees,
    ::testing::Values(
        OracleCase{"edited_setting_behind_unlock_in_apply", Applying(), {kUnlock, kTimeoutBehindUnlock}, true, false},
        OracleCase{"setting_without_apply", ToolFacts{}, {kUnlock, kTimeoutBehindUnlock}, true, true},
        OracleCase{"setting_not_edited", Applying(), {kUnlock, kTimeoutBehindUnlock}, false, true},
        OracleCase{"setting_without_unlock", Applying(), {kTimeoutAlone}, true, true},
        OracleCase{"output_word_in_test_on_its_unit", TestOn("A-1"), {kOutputWord}, false, false},
        OracleCase{"output_word_to_another_unit", TestOn("B-2"), {kOutputWord}, false, true},
        OracleCase{"output_word_without_test", Applying(), {kOutputWord}, false, true}),
    [](const ::testing::TestParamInfo<OracleCase>& info) { return info.param.name; });

// The test drove unit A from 4; once ended, A must drive 4 again or the
// restore be owed to it.
TEST(OracleSeesRestore, LostWhenTheDriveIsNotBackAndNothingIsOwed) {
    for (const bool owed : {false, true}) {
        ConfigOracle oracle(kSerials);
        std::array<WireModel::News, WireModel::kUnits> news;
        news[0].writes = {kOutputWord};
        news[0].counts.requests = 1;
        ToolFacts during = TestOn("A-1");
        during.driveBefore = {4, 0};
        during.driveAfter = {1, 0};
        CountedUnanswered(during, 1);
        WireModel model;
        ASSERT_EQ(oracle.Check(during, news, model), std::nullopt);

        ToolFacts ended;
        ended.testEnded = true;
        ended.driveBefore = ended.driveAfter = {1, 0};
        CountedUnanswered(ended, 1);
        if (owed) {
            ended.owedAfter = "A-1";
            ended.restoreOwed = ended.outputsRowShown = true;
            ended.outputsRowText = "Outputs of A-1 not restored";
        }
        EXPECT_EQ(oracle.Check(ended, {}, model).has_value(), !owed) << "owed " << owed;
    }
}

// The status line's row for an owed restore: shown with the unit's serial
// exactly while the restore is owed.
struct RowCase {
    const char* name;
    std::optional<std::string> owedTo;
    bool shown;
    const char* text;
    bool broken;
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class OracleSeesStatusLine : public ::testing::TestWithParam<RowCase> {};

TEST_P(OracleSeesStatusLine, RowOfTheOwedRestore) {
    const RowCase& c = GetParam();
    ConfigOracle oracle(kSerials);
    ToolFacts facts;
    facts.owedAfter = c.owedTo;
    facts.restoreOwed = c.owedTo.has_value();
    facts.outputsRowShown = c.shown;
    facts.outputsRowText = c.text;
    WireModel model;
    EXPECT_EQ(oracle.Check(facts, {}, model).has_value(), c.broken);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OracleSeesStatusLine,
    ::testing::Values(RowCase{"owed_and_named", "A-1", true, "Outputs of A-1 not restored", false},
                      RowCase{"owed_and_not_shown", "A-1", false, "", true},
                      RowCase{"owed_to_another_named", "A-1", true, "Outputs of B-2 not restored", true},
                      RowCase{"shown_with_nothing_owed", std::nullopt, true, "Outputs not restored", true},
                      RowCase{"nothing_owed_nothing_shown", std::nullopt, false, "", false}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return info.param.name; });

// The counts by outcome against what the units sent: one request met by one
// intact good reply.
struct CountCase {
    const char* name;
    OutcomeCounts perAttempt;
    uint64_t lateReplies;
    bool broken;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class OracleSeesCounters : public ::testing::TestWithParam<CountCase> {};

TEST_P(OracleSeesCounters, AgainstTheRepliesSent) {
    const CountCase& c = GetParam();
    ConfigOracle oracle(kSerials);
    std::array<WireModel::News, WireModel::kUnits> news;
    news[0].counts = {.requests = 1, .repliesSent = 1, .intactReplies = 1, .exceptionsSent = 0};
    ToolFacts facts;
    facts.attempts = facts.requests = 1;
    facts.perAttempt = facts.perRequest = c.perAttempt;
    facts.lateReplies = c.lateReplies;
    WireModel model;
    EXPECT_EQ(oracle.Check(facts, news, model).has_value(), c.broken);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OracleSeesCounters,
    ::testing::Values(CountCase{"good_as_sent", {.good = 1}, 0, false},
                      CountCase{"damaged_on_the_way", {.damaged = 1}, 0, false},
                      CountCase{"exception_never_sent", {.exception = 1}, 0, true},
                      CountCase{"reply_counted_good_and_late", {.good = 1}, 1, true},
                      CountCase{"outcomes_missing", {}, 0, true}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.name; });

// A restore asks only for the settings that differ from what the unit was
// read to hold and that its type has.
TEST(OracleSeesRestoreFromReport, WritesOnlyWhatDiffersOnTheUnitsType) {
    ConfigOracle oracle(kSerials, {UnitTypeRegisters{true, true}, UnitTypeRegisters{false, false}});
    WireModel model;  // never read: every setting may differ
    oracle.Restored(1, {{reg::kFwdRevTimeout, 1500}, {reg::kDebounce, 250}}, {}, model);
    for (const auto& [write, broken] : {std::pair{reg::kFwdRevTimeout, false}, std::pair{reg::kDebounce, true},
                                        std::pair{reg::kSlaveAddress, true}}) {
        std::array<WireModel::News, WireModel::kUnits> news;
        news[1].writes = {{1, reg::kWriteUnlock, {reg::kDefaultWriteUnlockCode}, false},
                          {1, write, {250}, true}};
        news[1].counts.requests = 2;
        ToolFacts facts = Applying();
        CountedUnanswered(facts, 2);
        ConfigOracle copy = oracle;
        EXPECT_EQ(copy.Check(facts, news, model).has_value(), broken) << write;
    }
}

}  // namespace
