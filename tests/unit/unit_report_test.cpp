// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/unit_report.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "modbus/link.h"
#include "session/unit_report_read.h"
#include "simulated_port.h"
#include "support/fake_clock.h"
#include "unit/display_text.h"

namespace {

using Names = std::vector<std::string>;

// The simulated unit through the real link on a fake clock. Requests to one
// block can be given a fault of the line; the link is marked usable before
// each request, as the poll tick marks it while the port is open.
class SimUnitRig final : public Transactor {
public:
    // The port is set to 57600 before it opens because the simulated unit powers up at that speed
    // (baud code 6 in the text test below). At another speed the two ends of the line would not
    // match.
    explicit SimUnitRig(uint16_t unitType = 10008) : model(UnitConfig{.unitType = unitType}) {
        port.SetBaudRate(BaudRate::br57600);
        port.Open();
    }

    // A configuration write as the unit takes it: unlocked first.
    void Store(uint16_t reg, std::vector<uint16_t> values) {
        // The unlock is repeated before each write, so calls to Store can come in any order. Both
        // writes go straight to the model and not over the link, so they leave nothing in sent and
        // meet none of the faults set up for requests.
        ASSERT_EQ(model.Write(reg::kWriteUnlock, {model.UnlockCode()}), ExceptionCode::None);
        ASSERT_EQ(model.Write(reg, values), ExceptionCode::None) << reg;
    }
    // A single takes two registers, high word first: 10.0f has the bits 0x41200000 and is stored
    // as 0x4120, 0x0000. With the words swapped, the bit comparisons against SingleBits would
    // fail.
    void StoreSingle(uint16_t reg, float value) {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        Store(reg, {static_cast<uint16_t>(bits >> 16), static_cast<uint16_t>(bits)});
    }

    // The reader's requests all come through here, which lets a test log them and spoil chosen
    // ones. The request is logged before it is sent, so one that fails is still in the list.
    TransactionResult Transact(uint8_t fn, uint16_t start, uint16_t count,
                               uint32_t value) override {
        sent.push_back(std::to_string(start) + "x" + std::to_string(count));
        link.MarkUsable();
        // The fault settings are built anew for each request: first those meant for all requests,
        // then the extra one if the start register matches. A repeated request to the faulty block
        // therefore meets the same fault again, while the other blocks keep only what is in
        // always.
        slave.Faults() = always;
        if (start == faultyStart) faulty(slave.Faults());
        const TransactionResult result = link.Transact(fn, start, count, value);
        slave.Faults() = FaultSettings{};
        return result;
    }
    void Pause(uint32_t ms) override { link.Pause(ms); }
    void DrainInput() override {
        link.MarkUsable();
        link.DrainInput();
    }

    // Passes the rig itself as the transactor, so the code under test runs over the simulated
    // line. A read that got only part of the values still counts as answered; only NoUnitAnswered
    // does not.
    UnitReport Read(char16_t tempUnit = u'F') {
        UnitReport report;
        read = ReadUnitForReport(*this, tempUnit, report);
        answered = read != UnitRead::NoUnitAnswered;
        return report;
    }

    // The order of these members matters: the slave is built on the model, the port on the slave
    // and the clock, and the link on the port and the clock. Members are constructed in the order
    // declared, so moving one up would hand it an object that does not exist yet.
    FakeClock clock{5000};
    UnitModel model;
    RtuSlave slave{model};
    SimulatedPort port{slave, clock};
    ModbusLink link{port, clock};

    FaultSettings always;  // on every request
    // Compared with the start register of a request, so it must be the first register of a block
    // and not one inside it. Zero means no faulty block, as the requests expected here start at
    // 1000 or above.
    uint16_t faultyStart = 0;
    // Must be set whenever faultyStart is, since calling an empty std::function throws.
    std::function<void(FaultSettings&)> faulty;
    // Start register and count of each request in the order sent: 18 registers from 1000 are
    // logged as "1000x18".
    std::vector<std::string> sent;
    bool answered = false;
    UnitRead read = UnitRead::NoUnitAnswered;
};

// A unit whose every setting differs from the simulator's power-up values.
void SetOtherValues(SimUnitRig& unit) {
    // One bit for each input or output, lowest first: 0x12 has bits 1 and 4 set, which are inputs
    // 2 and 5, and 0x05 has bits 0 and 2 set, which are outputs 1 and 3.
    unit.Store(reg::kDigInInvert, {0x12});
    unit.Store(reg::kDigOutInvert, {0x05});
    unit.Store(reg::kFwdRevTimeout, {1050});
    unit.Store(reg::kSlaveAddress, {7});
    unit.Store(reg::kPcorSource, {3});
    unit.Store(reg::kPcorSlave, {9});
    unit.Store(reg::kPcorRegister, {4242});
    unit.Store(reg::kBaud422, {4});  // the unit's line now runs at 19200
    unit.slave.ReplyGone();
    // The port has to follow the unit to its new speed, or the requests made later by Read would
    // go out at the old one. The stores below do not depend on it, as they bypass the line.
    unit.port.SetBaudRate(BaudRate::br19200);
    unit.Store(reg::kDebounce, {250});
    unit.StoreSingle(reg::kPressureAt4mA, 10.0f);
    // The value at 20 mA is below the one at 4 mA and negative, so the test also covers the sign
    // and a falling range.
    unit.StoreSingle(reg::kPressureAt20mA, -2.5f);
}

TEST(UnitReportRead, TakesEveryFieldFromTheSimulatedUnit) {
    SimUnitRig unit;
    SetOtherValues(unit);
    const UnitReport report = unit.Read(u'C');

    EXPECT_TRUE(unit.answered);
    EXPECT_EQ(report.unitType, 10008);
    EXPECT_EQ(report.serialNumber, "001234-56789A");
    EXPECT_EQ(report.firmwareVersion, 10105u);
    EXPECT_EQ(report.configCrc, unit.model.Register(reg::kConfigCrc));
    const UnitSettings& s = report.settings;
    EXPECT_EQ(s[SettingId::InputInversion], 0x12);
    EXPECT_EQ(s[SettingId::OutputInversion], 0x05);
    EXPECT_EQ(s[SettingId::FwdRevTimeout], 1050);
    EXPECT_EQ(s[SettingId::SlaveAddress], 7);
    EXPECT_EQ(s[SettingId::SourceChannel], 3);
    EXPECT_EQ(s[SettingId::PressureSlave], 9);
    EXPECT_EQ(s[SettingId::PressureRegister], 4242);
    EXPECT_EQ(s[SettingId::Baud422], 4);
    EXPECT_EQ(s[SettingId::Debounce], 250);
    // Pressure settings are kept as the raw 32 bits of the single, so the comparison is exact and
    // needs no tolerance.
    EXPECT_EQ(s[SettingId::PressureAt4mA], SingleBits(10.0f));
    EXPECT_EQ(s[SettingId::PressureAt20mA], SingleBits(-2.5f));
    EXPECT_TRUE(MissingFromReport(report).empty());

    // ASSERT and not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(report.information.has_value());
    const InfoSnapshot& info = *report.information;
    EXPECT_EQ(info.serialNumber, "001234-56789A");
    // The version number is split in decimal pairs: 10105 is 1, 01 and 05, shown as 1v01r05. The
    // checksum is taken from the model, so the expected text follows the settings stored above.
    EXPECT_EQ(info.version, "1v01r05 [" + WordToHex(unit.model.Register(reg::kConfigCrc)) + "]");
    EXPECT_EQ(info.temperatureUnit, "\u00B0C");
    EXPECT_FALSE(info.temperature.empty());
    EXPECT_NE(info.temperature.front(), ' ') << "padding dropped";
    // Input 2 and 5 inverted; output 1 and 3 inverted, so closed while not driven.
    EXPECT_EQ(info.inputs[1].name, "Fwd Endstop");
    EXPECT_EQ(info.outputs[0], (IoState{"Launch Pulse", "CLOSED"}));
    EXPECT_EQ(info.outputs[1], (IoState{"Fwd Command", "OPEN"}));
    EXPECT_EQ(info.outputs[2].state, "CLOSED");
    // Channel 3 is the source: the correction shows a number, not "Disabled".
    ASSERT_TRUE(info.pressureCorrection.has_value());
    EXPECT_NE(*info.pressureCorrection, "Disabled");
    for (const std::string& analog : info.analog) EXPECT_NE(analog.find('.'), std::string::npos);
}

struct TypeCase {
    uint16_t unitType;
    // The complete list in the order sent, compared as a whole: an extra, absent or reordered
    // request fails the test.
    std::vector<std::string> requests;
    bool debounce;
    // Stands for the RS422 baud rate, the pressure range and the pressure correction together,
    // which types 10007 and 10008 have and 10006 has not.
    bool extended;
};

// Last of all the unit is asked again who it is: a report holds one unit's values.
TEST(UnitReportRead, AsksOnlyForWhatTheUnitTypeHasThenWhoItIsAgain) {
    // The types differ in the length of the read at 1100 (50 or 86 registers) and in the blocks at
    // 1018 and 1200. Only 10008 is asked for 1018x2, and only it is expected to have a debounce
    // setting.
    const std::vector<TypeCase> cases = {
        {10006, {"1000x18", "1100x50", "1006x2", "1000x18"}, false, false},
        {10007, {"1000x18", "1100x86", "1006x2", "1200x36", "1000x18"}, false, true},
        {10008, {"1000x18", "1100x86", "1006x2", "1018x2", "1200x36", "1000x18"}, true, true},
    };
    for (const TypeCase& c : cases) {
        SimUnitRig unit(c.unitType);
        const UnitReport report = unit.Read();
        SCOPED_TRACE(c.unitType);
        EXPECT_EQ(unit.sent, c.requests);
        EXPECT_EQ(unit.read, UnitRead::Read);
        EXPECT_EQ(report.settings[SettingId::Debounce].has_value(), c.debounce);
        EXPECT_EQ(report.settings[SettingId::Baud422].has_value(), c.extended);
        EXPECT_EQ(report.settings[SettingId::PressureAt20mA].has_value(), c.extended);
        EXPECT_EQ(report.information->pressureCorrection.has_value(), c.extended);
        // An empty setting has two meanings: the type does not have it, or its read failed.
        // MissingFromReport must list only the second kind, so a 10006 without debounce is still a
        // complete report.
        EXPECT_TRUE(MissingFromReport(report).empty()) << "nothing the type lacks is missing";
    }
}

struct ReportFaultCase {
    const char* fault;
    uint16_t block;
    std::function<void(FaultSettings&)> put;
    // In the order the report lists them, since the two vectors are compared element by element.
    Names missing;
};

// One request without a good reply leaves exactly its own fields empty, and
// the report names them.
TEST(UnitReportRead, AFieldWhoseReplyWasNotGoodSaysNotRead) {
    const auto silence = [](FaultSettings& f) { f.silence = 1; };
    const auto badCrc = [](FaultSettings& f) { f.badCrc = 1; };
    const auto exception = [](FaultSettings& f) { f.exception = 1; };
    const auto cut = [](FaultSettings& f) { f.shortReply = 1; };
    const std::vector<ReportFaultCase> cases = {
        {"silence", reg::kDebounce, silence, {"SS debounce"}},
        {"bad CRC", reg::kFwdRevTimeout, badCrc, {"Fwd/Rev timeout"}},
        {"exception",
         reg::kPressureRangeBlock,
         exception,
         {"Pressure at 4 mA", "Pressure at 20 mA"}},
        {"cut short",
         reg::kLiveBlock,
         cut,
         {"Firmware version", "Digital input inversion", "Digital output inversion",
          "Information tab"}},
    };
    for (const ReportFaultCase& c : cases) {
        SimUnitRig unit;
        // With settings away from their power-up values, a value that matches must have been read:
        // the slave address checked at the end is 7, while a fresh unit has 1.
        SetOtherValues(unit);
        unit.faultyStart = c.block;
        unit.faulty = c.put;
        const UnitReport report = unit.Read();
        SCOPED_TRACE(c.fault);
        EXPECT_TRUE(unit.answered);
        EXPECT_EQ(MissingFromReport(report), c.missing);
        const std::string text = ReportText(report);
        EXPECT_NE(text.find("INCOMPLETE: " + std::to_string(c.missing.size())), std::string::npos)
            << text;
        // The colon makes this find the field's own line in the body. The list under INCOMPLETE
        // gives the names without one.
        EXPECT_NE(text.find(c.missing.front() + ":"), std::string::npos);
        EXPECT_EQ(report.settings[SettingId::SlaveAddress], 7) << "the other reads are untouched";
    }
}

TEST(UnitReportRead, WithoutTheInfoBlockTheTypeDependentSettingsAreNotRead) {
    SimUnitRig unit;
    SetOtherValues(unit);
    // The unit type comes with this block. Without it the reader cannot tell whether the unit has
    // a debounce setting and leaves it empty, while the Fwd/Rev timeout, which all three types
    // have, is still read.
    unit.faultyStart = reg::kInfoBlock;
    unit.faulty = [](FaultSettings& f) { f.silence = 1; };
    const UnitReport report = unit.Read();

    EXPECT_TRUE(unit.answered);
    EXPECT_FALSE(report.serialNumber.has_value());
    EXPECT_FALSE(report.settings[SettingId::Debounce].has_value()) << "the type was not known";
    EXPECT_EQ(report.settings[SettingId::FwdRevTimeout], 1050);
    const Names missing = MissingFromReport(report);
    EXPECT_EQ(missing.at(0), "Serial number");
    EXPECT_NE(std::find(missing.begin(), missing.end(), "settings that depend on the unit type"),
              missing.end());
    // rfind with position 0 tests for a prefix. Only the prefix is compared because this report
    // was never stamped with a time.
    EXPECT_EQ(DefaultReportName(report).rfind("unknown-serial-", 0), 0u);
}

TEST(UnitReportRead, NoUnitAnsweringIsToldApart) {
    SimUnitRig unit;
    unit.always.silence = 1;
    const UnitReport report = unit.Read();
    EXPECT_FALSE(unit.answered);
    // When no unit answers, the report must be left exactly as constructed, with no field half
    // filled.
    EXPECT_EQ(report, UnitReport{});
}

// A report read from the simulated unit, as the tool would stamp it.
UnitReport StampedReport(SimUnitRig& unit) {
    // Reading fills in only what comes from the unit. The time, tool version, port and adapter are
    // set here to fixed values, so the texts and names expected below do not change from run to
    // run.
    UnitReport report = unit.Read();
    report.takenAt = QDateTime(QDate(2024, 5, 17), QTime(14, 32, 5), QTimeZone(7200));
    report.toolVersion = "1.0.0.0";
    report.port = "/dev/ttyUSB0";
    report.baud = 57600;
    report.adapter = "FTDI FT232R USB UART, ftdi_sio, 0403:6001, serial A10K3XYZ";
    return report;
}

TEST(UnitReportJson, ReadsBackFieldByField) {
    SimUnitRig unit;
    SetOtherValues(unit);
    const UnitReport report = StampedReport(unit);
    // Checked first so that the round trip covers a full report; a field that was empty on both
    // sides would compare equal and prove nothing.
    ASSERT_TRUE(MissingFromReport(report).empty());
    EXPECT_EQ(ReadReportJson(ReportJson(report)), report);
}

TEST(UnitReportJson, KeepsWhatWasNotReadAndWhatTheUnitHasNot) {
    const std::vector<std::function<void(UnitReport&)>> changes = {
        [](UnitReport& r) { r.settings[SettingId::Debounce].reset(); },
        [](UnitReport& r) { r.information.reset(); },
        [](UnitReport& r) { r.settings[SettingId::PressureAt4mA] = SingleBits(NAN); },
        [](UnitReport& r) { r.settings[SettingId::PressureAt20mA] = SingleBits(-INFINITY); },
        [](UnitReport& r) { r.configCrc.reset(); },
        [](UnitReport& r) { r.adapter.clear(); },
        [](UnitReport& r) { r.information->pressureCorrection.reset(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // A fresh unit and report for each change, so that one change cannot hide the effect of
        // another.
        SimUnitRig unit;
        UnitReport report = StampedReport(unit);
        changes[i](report);
        UnitReport back = ReadReportJson(ReportJson(report));
        SCOPED_TRACE(i);
        const std::optional<uint32_t>& at4mA = report.settings[SettingId::PressureAt4mA];
        // JSON has no number for NaN, so the exact bits need not survive and only being NaN is
        // checked. Both sides are then set to 0 so that the comparison of the whole reports can
        // still be used. Infinity gets no such exception and must come back bit for bit.
        if (at4mA && std::isnan(SingleOf(*at4mA))) {
            ASSERT_TRUE(back.settings[SettingId::PressureAt4mA].has_value());
            EXPECT_TRUE(std::isnan(SingleOf(*back.settings[SettingId::PressureAt4mA])));
            report.settings[SettingId::PressureAt4mA] = back.settings[SettingId::PressureAt4mA] = 0;
        }
        EXPECT_EQ(back, report);
        EXPECT_EQ(MissingFromReport(back), MissingFromReport(report));
    }
}

TEST(UnitReportJson, NamesWhatIsWrongInAFileItCannotTakeBack) {
    SimUnitRig unit;
    // Made from a unit with its power-up settings, because the replacements below search for those
    // values: slave address 1, timeout 10 and debounce 300.
    const QByteArray good = ReportJson(StampedReport(unit));
    // Each case spoils one place in a copy, as QByteArray::replace changes the array it is called
    // on. 70000 does not fit a 16-bit register, and 10.555 is finer than the two decimals the
    // timeout is shown with.
    const std::vector<std::pair<QByteArray, std::string>> cases = {
        {"not json", "not JSON"},
        {"{\"report\": \"something else\"}", "not a Vantrel unit report"},
        {QByteArray(good).replace("\"format\": 1", "\"format\": 2"), "format"},
        {QByteArray(good).replace("\"slave_address\": 1\n", "\"slave_address\": 70000\n"),
         "settings.slave_address: out of range"},
        {QByteArray(good).replace("\"fwd_rev_timeout_s\": 10,", "\"fwd_rev_timeout_s\": 10.555,"),
         "settings.fwd_rev_timeout_s: out of range"},
        {QByteArray(good).replace("\"debounce_ms\": 300", "\"debounce_ms\": \"300\""),
         "settings.debounce_ms: not a number"},
        {QByteArray(good).replace("\"config_checksum\": \"", "\"config_checksum\": \"x"),
         "unit.config_checksum"},
    };
    for (const auto& [json, message] : cases) {
        SCOPED_TRACE(message);
        // A replacement that finds nothing returns the file unchanged. This stops such a case
        // here, before it could be mistaken for a reader that accepts bad input.
        ASSERT_NE(json, good) << "the case changes the file";
        try {
            ReadReportJson(json);
            ADD_FAILURE() << "taken back";
        } catch (const ReportFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(UnitReportText, SaysWhatTheUnitTypeHasNotAndWhatWasNotRead) {
    SimUnitRig basic(10006);
    const std::string text = ReportText(StampedReport(basic));
    EXPECT_EQ(text.find("INCOMPLETE"), std::string::npos) << text;
    // The padding is part of the expected text, so a change to the column width has to be made
    // here as well.
    EXPECT_NE(text.find("  SS debounce:                    not on this unit type\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  Fwd/Rev timeout:                10.00 s\n"), std::string::npos);
    EXPECT_NE(text.find("  Port:                           /dev/ttyUSB0 at 57600 baud\n"
                        "  Adapter:                        FTDI FT232R USB UART, ftdi_sio, "
                        "0403:6001, serial A10K3XYZ\n"),
              std::string::npos)
        << text;

    SimUnitRig full;
    UnitReport report = StampedReport(full);
    // This unit type has the setting, so emptying it must give "not read" and not "not on this
    // unit type".
    report.settings[SettingId::PressureAt20mA].reset();
    const std::string partial = ReportText(report);
    // Anchored at position 0: the notice has to come right after the title, ahead of the values.
    // With one item the wording is singular.
    EXPECT_EQ(partial.rfind("Vantrel unit report\n\nINCOMPLETE: 1 item could not be read:\n"
                            "  - Pressure at 20 mA\n",
                            0),
              0u)
        << partial;
    EXPECT_NE(partial.find("  Pressure at 20 mA:              not read\n"), std::string::npos);
    EXPECT_NE(partial.find("  RS422/485 baud rate:            57600 baud (code 6)\n"),
              std::string::npos);
    // The degree sign takes one column, not two.
    EXPECT_NE(partial.find("  Temperature (\u00B0F):              "), std::string::npos) << partial;
}

TEST(UnitReportName, SerialThenDateAndTime) {
    SimUnitRig unit;
    // The time in the name is the one in the report's own UTC offset: 14:32:05 at two hours ahead
    // becomes 143205, whatever the time zone of the machine running the test.
    EXPECT_EQ(DefaultReportName(StampedReport(unit)), "001234-56789A-20240517-143205");
}

}  // namespace
