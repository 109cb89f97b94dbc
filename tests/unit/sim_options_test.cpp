// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_options.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Checks how a list of command-line words becomes a SimOptions value, or std::invalid_argument
// when a word cannot be taken. The tests call ParseSimOptions directly and share no state, so
// their order does not matter. Between them they cover the values an empty list yields, a long
// list that sets many options at once, bare switches, refused values and replay. The expected
// defaults are mostly written out as numbers, so changing one in the parser means changing it here
// too.
TEST(SimOptions, DefaultsAreAQuietType10008UnitAt57600) {
    const SimOptions o = ParseSimOptions({});
    EXPECT_EQ(o.unit.unitType, 10008);
    EXPECT_EQ(o.unit.slaveAddress, 1);
    EXPECT_EQ(o.unit.baudRate, 57600u);
    EXPECT_EQ(o.unit.unlockCode, reg::kDefaultWriteUnlockCode);
    EXPECT_EQ(o.unit.serial, (std::array<uint16_t, 3>{0x0012, 0x3456, 0x789A}));
    EXPECT_FALSE(o.pace);
    EXPECT_TRUE(o.linkPath.empty());
    EXPECT_TRUE(o.requestLogPath.empty());
    // One sum covers seven probabilities: as long as none is negative, a total of 0 means that
    // each of them is 0.
    EXPECT_EQ(o.faults.silence + o.faults.badCrc + o.faults.shortReply + o.faults.gap +
                  o.faults.exception + o.faults.stray + o.faults.oversize,
              0);
}

TEST(SimOptions, RequestLogGoesToTheFileNamed) {
    EXPECT_EQ(ParseSimOptions({"--log-requests", "/tmp/requests.log"}).requestLogPath,
              "/tmp/requests.log");
    EXPECT_THROW(ParseSimOptions({"--log-requests"}), std::invalid_argument);
}

TEST(SimOptions, EveryOptionReachesItsSetting) {
    // The seven fault values differ from each other, so two options wired to each other's field
    // would fail here. The oversize value of 1 also shows that the upper end of the range is
    // accepted.
    const SimOptions o = ParseSimOptions(
        {"--type", "10006",   "--serial",      "abcdef012345", "--address", "254",
         "--baud", "9600",    "--unlock-code", "0x1234",       "--pace",    "--seed",
         "99",     "--link",  "/tmp/unit",     "--silence",    "0.1",       "--bad-crc",
         "0.2",    "--short", "0.3",           "--gap",        "0.4",       "--exception",
         "0.5",    "--stray", "0.6",           "--oversize",   "1",           "--invert-in",
         "0x81",   "--invert-out", "0x22"});
    EXPECT_EQ(o.unit.digInInvertMask, 0x81);
    EXPECT_EQ(o.unit.digOutInvertMask, 0x22);
    EXPECT_EQ(o.unit.unitType, 10006);
    // Twelve hex digits become three 16-bit words, leading digits first: abcd, ef01, 2345.
    // Lower-case digits are accepted.
    EXPECT_EQ(o.unit.serial, (std::array<uint16_t, 3>{0xABCD, 0xEF01, 0x2345}));
    EXPECT_EQ(o.unit.slaveAddress, 254);
    EXPECT_EQ(o.unit.baudRate, 9600u);
    EXPECT_EQ(o.unit.unlockCode, 0x1234);
    EXPECT_TRUE(o.pace);
    EXPECT_EQ(o.seed, 99u);
    EXPECT_EQ(o.linkPath, "/tmp/unit");
    EXPECT_DOUBLE_EQ(o.faults.silence, 0.1);
    EXPECT_DOUBLE_EQ(o.faults.badCrc, 0.2);
    EXPECT_DOUBLE_EQ(o.faults.shortReply, 0.3);
    EXPECT_DOUBLE_EQ(o.faults.gap, 0.4);
    EXPECT_DOUBLE_EQ(o.faults.exception, 0.5);
    EXPECT_DOUBLE_EQ(o.faults.stray, 0.6);
    EXPECT_DOUBLE_EQ(o.faults.oversize, 1.0);
}

TEST(SimOptions, TheFaultsOfLineAndUnitThatStrikeEveryTime) {
    const SimOptions plain = ParseSimOptions({});
    EXPECT_FALSE(plain.faults.echo || plain.faults.ignoreWrites || plain.faults.refuseWrites ||
                 plain.faults.storeOther || plain.faults.aimed.readBack);
    // Both numbers are unsigned, so a sum of 0 means that neither a reply nor a register is aimed
    // at.
    EXPECT_EQ(plain.faults.aimed.nthReply + plain.faults.aimed.registerNumber, 0u);

    const SimOptions o = ParseSimOptions(
        {"--echo", "--ignore-writes", "--refuse-writes", "--store-other", "--damage-read-back",
         "--damage-reply", "7", "--damage-register", "1006", "--damage-byte", "4",
         "--damage-mask", "0x01"});
    EXPECT_TRUE(o.faults.storeOther);
    EXPECT_TRUE(o.faults.aimed.readBack);
    EXPECT_TRUE(o.faults.echo);
    EXPECT_TRUE(o.faults.ignoreWrites);
    EXPECT_TRUE(o.faults.refuseWrites);
    EXPECT_EQ(o.faults.aimed.nthReply, 7u);
    EXPECT_EQ(o.faults.aimed.registerNumber, 1006);
    EXPECT_EQ(o.faults.aimed.byteIndex, 4u);
    EXPECT_EQ(o.faults.aimed.mask, 0x01);
    // Without --damage-mask the mask is 0x40, so naming a register is enough to get a visible
    // change.
    EXPECT_EQ(ParseSimOptions({"--damage-register", "1006"}).faults.aimed.mask, 0x40);
}

TEST(SimOptions, WrongValuesAreRefusedWithTheirOption) {
    // Several rows sit just past a limit: addresses run from 1 to 254, an unlock code must fit 16
    // bits (65535 at most), and a serial needs twelve hex digits. A damage mask of 0 would alter
    // nothing when XORed in, and reply 0 is the value that stands for no aim at all. The --seed
    // row lacks its value.
    const std::vector<std::vector<std::string>> bad = {
        {"--address", "0"},
        {"--address", "255"},
        {"--address", "-1"},
        {"--type", "70000"},
        {"--serial", "0012345678"},
        {"--serial", "00123456789G"},
        {"--unlock-code", "65536"},
        {"--silence", "1.5"},
        {"--gap", "x"},
        {"--baud", ""},
        {"--bogus", "1"},
        {"--seed"},
        {"--damage-reply", "0"},
        {"--damage-mask", "0"},
        {"--damage-byte", "256"},
    };
    for (const auto& args : bad) {
        EXPECT_THROW(ParseSimOptions(args), std::invalid_argument) << args[0];
    }
}

}  // namespace

// A replay plays the capture's own unit: what would shape the simulated one
// is noted, so that the simulator can refuse it; where the device goes and
// the request log are its own.
TEST(SimOptions, AReplayNamesItsCaptureAndNotesWhatWouldShapeTheUnit) {
    // The second row shows that --link and --log-requests leave unitShaped false. The rows after
    // it add one option each, of a different kind: a fault probability, a bare switch, aimed
    // damage and a setting of the unit itself.
    const struct {
        std::vector<std::string> args;
        bool unitShaped;
    } cases[] = {
        {{"--replay", "site.jsonl"}, false},
        {{"--replay", "site.jsonl", "--link", "/tmp/ttyDESK", "--log-requests", "r.log"}, false},
        {{"--replay", "site.jsonl", "--bad-crc", "0.1"}, true},
        {{"--replay", "site.jsonl", "--echo"}, true},
        {{"--replay", "site.jsonl", "--damage-read-back"}, true},
        {{"--replay", "site.jsonl", "--type", "10006"}, true},
    };
    for (const auto& c : cases) {
        const SimOptions options = ParseSimOptions(c.args);
        EXPECT_EQ(options.replayPath, "site.jsonl") << c.args.back();
        EXPECT_EQ(options.unitShaped, c.unitShaped) << c.args.back();
    }
    EXPECT_THROW(ParseSimOptions({"--replay"}), std::invalid_argument);
    // An empty path is refused like a missing one, so replayPath cannot come back empty after
    // --replay was given.
    EXPECT_THROW(ParseSimOptions({"--replay", ""}), std::invalid_argument);
}
