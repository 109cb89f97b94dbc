// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/baud_detection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "comms/port_setup.h"
#include "modbus/link.h"
#include "simulated_port.h"
#include "support/fake_clock.h"
#include "support/recording_port.h"
#include "support/result_log.h"
#include "support/sim_requests.h"
#include "support/temp_folder.h"
#include "widgets/errors.h"
#include "widgets/settings_file.h"

namespace {

using Rates = std::vector<int>;

// The detection against the simulated unit at its line rate, on a fake clock,
// with a settings file of its own.
struct DetectionRig {
    explicit DetectionRig(uint32_t unitRate = 57600) : model(UnitConfig{.baudRate = unitRate}) {}

    // Writes the file's raw text, so a test can leave out a key or store a rate that the tool
    // would not write itself.
    void WriteSettings(const std::string& text) const {
        TempFolder::WriteFile(settings.Path(), text);
    }
    std::string SettingsText() const { return TempFolder::ReadFile(settings.Path()); }
    // The "?" default tells a missing key from any stored rate.
    std::string StoredRate() const { return settings.IniReadString("COMMS", "RTUBAUD", "?"); }

    // The detection as the window runs it: the stored rate converted first,
    // the found rate stored and shown.
    std::optional<BaudRate> Detect() {
        // A missing key gives 57600. Text that is no integer throws here, before AutoBaud is
        // called, and so before the port is touched.
        const int startRate = StrToInt(settings.IniReadString("COMMS", "RTUBAUD", "57600"));
        // The probes go through `results`, which passes them to the link and lets a test count the
        // good replies.
        const std::optional<BaudRate> found = AutoBaud(port, link, results, startRate);
        // Reached only when AutoBaud returns. After a null result or an exception the file and
        // `shown` stay as they were.
        if (found) {
            settings.IniWriteString("COMMS", "RTUBAUD", BaudRateToStr(*found));
            shown.push_back(std::to_string(BaudRateValue(*found)));
        }
        return found;
    }

    // Built from the rates at which the port was opened, not from the requests, so a stored number
    // that names no rate appears here as the rate the port really used.
    Rates RatesTried() const {
        Rates rates;
        for (BaudRate rate : port.openedAt) rates.push_back(static_cast<int>(BaudRateValue(rate)));
        return rates;
    }

    // The order of these members matters: they are built from top to bottom, and each takes
    // references to ones above it. The slave needs the model, the simulated port the slave and the
    // clock, the link the recording port, and the settings path the folder.
    TempFolder folder;
    FakeClock clock;
    UnitModel model;
    RtuSlave slave{model};
    SimulatedPort sim{slave, clock};
    RecordingPort port{sim};
    ModbusLink link{port, clock};
    ResultLog results{link};
    SettingsFile settings{folder.PathOf("vantrel-tool.ini")};
    std::vector<std::string> shown;
};

// The chain is a ring of seven rates, with 115200 leading back to 2400. 14400 and 56000 are real
// rates outside it, so they are treated like any other unknown number and lead to 57600.
TEST(NextDetectionRate, FollowsTheChainAndSendsAnyOtherNumberTo57600) {
    const std::vector<std::pair<int, int>> cases = {
        {2400, 4800},    {4800, 9600},   {9600, 19200},  {19200, 38400}, {38400, 57600},
        {57600, 115200}, {115200, 2400}, {14400, 57600}, {56000, 57600}, {1200, 57600},
        {0, 57600},      {-2400, 57600}, {1000, 57600}};
    for (const auto& [failed, next] : cases) {
        EXPECT_EQ(NextDetectionRate(failed), next) << "after " << failed;
    }
}

struct SilentCase {
    const char* settings;  // the file's text before the detection
    Rates tried;
};

class SilentUnitTest : public ::testing::TestWithParam<SilentCase> {};

// A unit that hears nothing: eight attempts of one probe each (three writes),
// nothing stored or shown, the port left open at the eighth rate.
TEST_P(SilentUnitTest, TriesEightRatesOfTheChainAndStoresNothing) {
    DetectionRig rig;
    // The unit runs at 57600, a rate that each case tries, so only the silence keeps it from being
    // found.
    rig.slave.Faults().silence = 1.0;
    rig.WriteSettings(GetParam().settings);

    EXPECT_EQ(rig.Detect(), std::nullopt);

    EXPECT_EQ(rig.RatesTried(), GetParam().tried);
    // Each attempt closes the port before opening it, the first one included. That gives as many
    // closes as attempts although the port is still open at the end.
    EXPECT_EQ(rig.port.closes, kDetectionAttempts);
    // An ASSERT, so that a wrong count ends the test before the loop compares frames.
    ASSERT_EQ(rig.sim.Requests().size(), 3u * kDetectionAttempts);
    for (const auto& request : rig.sim.Requests()) {
        EXPECT_EQ(request.bytes, sim_frames::ReadRequest(0, kDetectionProbeRegister, 1));
    }
    // Compares the whole text, so even a rewrite that kept the same rate but changed the layout
    // would fail.
    EXPECT_EQ(rig.SettingsText(), GetParam().settings);
    EXPECT_TRUE(rig.shown.empty());
    EXPECT_FALSE(rig.link.CommsOk());
    EXPECT_TRUE(rig.port.Connected());
    EXPECT_EQ(static_cast<int>(BaudRateValue(rig.port.GetBaudRate())), GetParam().tried.back());
}

// Eight attempts are one more than the chain has rates. A start inside the chain therefore comes
// round again as the eighth, while a start outside it leaves room for all seven chain rates once.
INSTANTIATE_TEST_SUITE_P(StartRates, SilentUnitTest,
                         ::testing::Values(
                             // No RTUBAUD: the detection starts at 57600 and ends there again.
                             SilentCase{"", {57600, 115200, 2400, 4800, 9600, 19200, 38400, 57600}},
                             SilentCase{"[COMMS]\nRTUPORT=/dev/ttySIM0\n",
                                        {57600, 115200, 2400, 4800, 9600, 19200, 38400, 57600}},
                             // A rate outside the chain is tried once, then the chain from 57600.
                             SilentCase{"[COMMS]\nRTUBAUD=14400\n",
                                        {14400, 57600, 115200, 2400, 4800, 9600, 19200, 38400}},
                             SilentCase{"[COMMS]\nRTUBAUD=38400\n",
                                        {38400, 57600, 115200, 2400, 4800, 9600, 19200, 38400}},
                             SilentCase{"[COMMS]\nRTUBAUD=115200\n",
                                        {115200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}}));

// `rtuBaud` is the start rate as the file holds it, and `tried` ends with the rate that got the
// answer. `stored` is expected in the file and in the window alike.
struct FoundCase {
    uint32_t unitRate;
    const char* rtuBaud;
    Rates tried;
    const char* stored;
};

class FoundTest : public ::testing::TestWithParam<FoundCase> {};

TEST_P(FoundTest, StopsAtTheRateThatGotAnAnswerAndStoresIt) {
    const FoundCase& c = GetParam();
    DetectionRig rig(c.unitRate);
    rig.WriteSettings(std::string("[COMMS]\nRTUPORT=/dev/ttySIM0\nRTUBAUD=") + c.rtuBaud + "\n");

    const std::optional<BaudRate> found = rig.Detect();

    EXPECT_EQ(rig.RatesTried(), c.tried);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(BaudRateToStr(*found), c.stored);
    EXPECT_EQ(rig.StoredRate(), c.stored);
    // Storing the rate must leave the other keys of the section alone.
    EXPECT_EQ(rig.settings.IniReadString("COMMS", "RTUPORT", "?"), "/dev/ttySIM0");
    EXPECT_EQ(rig.shown, std::vector<std::string>{c.stored});
    // One good reply ends the search, with no second probe to confirm it.
    EXPECT_EQ(rig.results.GoodCount(), 1u);
    EXPECT_TRUE(rig.link.CommsOk());
    EXPECT_TRUE(rig.port.Connected());
    EXPECT_EQ(rig.port.GetBaudRate(), *found);
}

// In the first case the unit runs at 9600 and the search starts at 57600, so it passes 115200,
// 2400 and 4800 and succeeds on the fifth attempt.
INSTANTIATE_TEST_SUITE_P(
    UnitRates, FoundTest,
    ::testing::Values(FoundCase{9600, "57600", {57600, 115200, 2400, 4800, 9600}, "9600"},
                      FoundCase{57600, "57600", {57600}, "57600"},
                      FoundCase{2400, "38400", {38400, 57600, 115200, 2400}, "2400"},
                      FoundCase{38400, "115200", {115200, 2400, 4800, 9600, 19200, 38400}, "38400"},
                      // Outside the chain, found only as the start rate.
                      FoundCase{14400, "14400", {14400}, "14400"},
                      FoundCase{56000, "56000", {56000}, "56000"},
                      // A number that names no rate runs the port at 9600, and the
                      // rate in force is what gets stored and shown.
                      FoundCase{9600, "1000", {9600}, "9600"}));

// Every reply has a bad checksum, so no result is good, yet the link reports comms as working and
// the rate is stored. From 9600 the search passes 19200 and stops at 38400, the unit's own rate.
TEST(BaudDetection, ADamagedReplyCountsAsAnAnswer) {
    DetectionRig rig(38400);
    rig.slave.Faults().badCrc = 1.0;
    rig.WriteSettings("[COMMS]\nRTUBAUD=9600\n");

    EXPECT_EQ(rig.Detect(), BaudRate::br38400);

    EXPECT_EQ(rig.RatesTried(), (Rates{9600, 19200, 38400}));
    EXPECT_EQ(rig.StoredRate(), "38400");
    EXPECT_EQ(rig.shown, std::vector<std::string>{"38400"});
    EXPECT_EQ(rig.results.GoodCount(), 0u);
    EXPECT_TRUE(rig.link.CommsOk());
}

TEST(BaudDetection, ARateThatIsNoDecimalNumberFailsBeforeThePortIsTouched) {
    // The last two begin with digits, so a conversion that stopped at the first bad character
    // would wrongly accept them.
    for (const std::string text : {"Custom", "0x9600", "9600 baud"}) {
        DetectionRig rig;
        const std::string before = "[COMMS]\nRTUBAUD=" + text + "\n";
        rig.WriteSettings(before);
        try {
            rig.Detect();
            ADD_FAILURE() << text << " was taken";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
        // Counts cannot be negative, so a sum of zero means that each of the three is zero.
        EXPECT_EQ(rig.port.opens + rig.port.closes + rig.port.settingChanges, 0) << text;
        EXPECT_TRUE(rig.sim.Requests().empty());
        EXPECT_EQ(rig.SettingsText(), before);
        EXPECT_TRUE(rig.shown.empty());
    }
}

TEST(BaudDetection, APortThatCannotBeOpenedEndsTheDetectionWithItsError) {
    DetectionRig rig;
    const std::string before = "[COMMS]\nRTUBAUD=57600\n";
    rig.WriteSettings(before);
    // The cable goes before the detection starts, so the very first open fails. The error leaves
    // AutoBaud at once: one open, no move to the next rate, nothing stored.
    rig.sim.PullCable();

    EXPECT_THROW(rig.Detect(), PortError);

    EXPECT_EQ(rig.port.opens, 1);
    EXPECT_FALSE(rig.port.Connected());
    EXPECT_EQ(rig.SettingsText(), before);
    EXPECT_TRUE(rig.shown.empty());
}

// Setup stores the rate chosen in the dialog, and the next detection starts there.
TEST(BaudDetection, ARateChosenInSetupIsTriedFirst) {
    // 14400 is outside the chain, so the unit can be found only if the detection really starts
    // from the rate that setup stored.
    DetectionRig rig(14400);
    const auto choose14400 = [&rig](SerialPort& p) {
        ApplyPortSetup(p, rig.link, {"/dev/ttySIM0", BaudRate::br14400, LineSettings{}});
    };
    ASSERT_TRUE(RunPortSetup(rig.port, rig.link, rig.settings, choose14400));
    EXPECT_EQ(rig.StoredRate(), "14400");

    EXPECT_EQ(rig.Detect(), BaudRate::br14400);
    // A single entry also shows that setup itself did not open the port.
    EXPECT_EQ(rig.RatesTried(), Rates{14400});
    EXPECT_EQ(rig.shown, std::vector<std::string>{"14400"});
}

// "Custom" is a rate the dialog offers; stored, it stops the next detection.
TEST(BaudDetection, CustomChosenInSetupIsStoredAndRefusedByTheNextDetection) {
    DetectionRig rig;
    // Custom has no number in its name, so the file receives the word itself, which the integer
    // conversion in Detect refuses.
    const auto chooseCustom = [](SerialPort& p) { p.SetBaudRate(BaudRate::Custom); };
    ASSERT_TRUE(RunPortSetup(rig.port, rig.link, rig.settings, chooseCustom));
    EXPECT_EQ(rig.StoredRate(), "Custom");

    EXPECT_THROW(rig.Detect(), ConversionError);
    EXPECT_EQ(rig.port.opens, 0);
}

}  // namespace

namespace {

// The operator sees each rate as it is tried, and a cancel stops the search
// before the next attempt, with nothing found and nothing stored.
TEST(AutoBaudProgress, TellsEachRateTriedAndStopsWhenCancelled) {
    DetectionRig rig(19200);
    std::vector<std::pair<int, int>> told;
    DetectionProgress progress;
    // Attempts are counted from 1. `cancelled` is left unset for this first search, which then
    // runs until a rate answers.
    progress.trying = [&told](int rate, int attempt) { told.emplace_back(rate, attempt); };
    const std::optional<BaudRate> found = AutoBaud(rig.port, rig.link, rig.link, 2400, progress);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(BaudRateValue(*found), 19200u);
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{2400, 1}, {4800, 2}, {9600, 3}, {19200, 4}}));

    // This unit does answer, but from 57600 its rate would come only on the sixth attempt, so the
    // cancel is what ends the search.
    DetectionRig silent(19200);
    int attempts = 0;
    progress.trying = [&attempts](int, int) { ++attempts; };
    // False after the first attempt and true after the second, so the third rate, 2400, is never
    // opened.
    progress.cancelled = [&attempts] { return attempts == 2; };
    EXPECT_FALSE(AutoBaud(silent.port, silent.link, silent.link, 57600, progress).has_value());
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(silent.RatesTried(), (Rates{57600, 115200}));
}

}  // namespace
