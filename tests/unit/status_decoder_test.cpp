// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/status_decoder.h"

#include <gtest/gtest.h>

#include <bit>

#include "support/fake_status_view.h"
#include "support/register_reply.h"
#include "unit/register_map.h"

namespace {

// Feeds made-up register replies to the status decoder and checks what it keeps in the unit state
// and what it puts on the display. A test builds a reply for one block, changes the registers it
// cares about and passes it on with a function code and a time; the decoder then updates its state
// and writes to a fake view that records texts, colours and label writes. State carries over
// between replies within a test, and many checks depend on that order: the info block supplies the
// checksum, unit type and pressure source that later live reads are shown with.
class StatusDecoderTest : public ::testing::Test {
protected:
    // The three words make the serial number 001234-56789A. The other values describe a unit of
    // type 10008, which has both optional features, with a checksum of 3F2A that turns up again in
    // the version text.
    RegisterReply InfoReply(uint16_t serialHigh = 0x0012, uint16_t serialMid = 0x3456,
                            uint16_t serialLow = 0x789A) {
        RegisterReply reply(reg::kInfoBlock, reg::kInfoCount);
        reply.Set(reg::kSerialNumber, serialHigh)
            .Set(reg::kSerialNumber + 1, serialMid)
            .Set(reg::kSerialNumber + 2, serialLow)
            .Set(reg::kUnitType, 10008)
            .Set(reg::kConfigCrc, 0x3F2A)
            .Set(reg::kBaud422, 6);
        return reply;
    }
    // The extended length reaches the pressure correction. A read of only kLiveCount registers
    // ends before it.
    static RegisterReply LiveReply(uint16_t count = reg::kLiveCountExtended) {
        return RegisterReply(reg::kLiveBlock, count);
    }
    // The default is a read of holding registers, as replies with a write's function code are
    // ignored. The time ends up beside each setting taken from the reply.
    void Decode(const RegisterReply& reply, uint8_t functionCode = kFnReadHolding,
                uint32_t atMs = 0) {
        decoder.DecodeBlock(reply.buffer, reply.start(), functionCode, reply.count(), atMs);
    }

    // The view and the output test are declared before the decoder because its constructor is
    // given both; they also outlive it on destruction.
    FakeStatusView view;
    OutputTest outputTest;
    StatusDecoder decoder{view, outputTest, 'C'};
};

// The high word comes first, as in the registers: 0x4120 and 0x0000 give 0x41200000, the single
// 10.0. The word is widened before the shift, since a uint16_t would be promoted to a signed int
// and 0xC000 shifted by 16 does not fit in one.
uint32_t PairOfWords(uint16_t high, uint16_t low) {
    return (uint32_t{high} << 16) | low;
}

}  // namespace

TEST_F(StatusDecoderTest, SerialNumberIsShownOnlyWhenTwoReadsInARowAgree) {
    Decode(InfoReply());
    // After one read the number is already in the state, but its panel stays empty until a second
    // read agrees.
    EXPECT_EQ(decoder.State().identity.serialNumber, "001234-56789A");
    EXPECT_FALSE(decoder.SerialConfirmed());
    EXPECT_EQ(view.Panel("Psno"), "");

    Decode(InfoReply());
    EXPECT_TRUE(decoder.SerialConfirmed());
    EXPECT_EQ(view.Panel("Psno"), "001234-56789A");

    // Another unit: the number shown stays the confirmed one, now unconfirmed.
    Decode(InfoReply(0xABCD, 0xEF01, 0x0203));
    EXPECT_FALSE(decoder.SerialConfirmed());
    EXPECT_EQ(decoder.State().identity.confirmedSerial, "001234-56789A");
    EXPECT_EQ(view.Panel("Psno"), "001234-56789A");

    Decode(InfoReply(0xABCD, 0xEF01, 0x0203));
    EXPECT_TRUE(decoder.SerialConfirmed());
    // The words ABCD, EF01 and 0203 are joined as twelve hexadecimal digits, zeros kept, and split
    // after the sixth.
    EXPECT_EQ(view.Panel("Psno"), "ABCDEF-010203");
}

TEST_F(StatusDecoderTest, AnotherTypeUnderTheSameSerialNumberIsReadAgainBeforeItIsConfirmed) {
    Decode(InfoReply());
    Decode(InfoReply());
    ASSERT_TRUE(decoder.SerialConfirmed());
    // Only the type differs here, so comparing serial numbers alone would leave the unit
    // confirmed.
    Decode(InfoReply().Set(reg::kUnitType, 10006));
    EXPECT_FALSE(decoder.SerialConfirmed());
    Decode(InfoReply().Set(reg::kUnitType, 10006));
    EXPECT_TRUE(decoder.SerialConfirmed());
}

TEST_F(StatusDecoderTest, AnotherSerialNumberForgetsEverythingHeldOfTheUnitBefore) {
    Decode(InfoReply().Set(reg::kSlaveAddress, 9));
    Decode(InfoReply().Set(reg::kSlaveAddress, 9));
    // The next lines fill settings from each kind of source, a live read, a block of its own and a
    // confirmed write, so that the reset is checked for all of them.
    Decode(LiveReply().SetPair(reg::kVersion, 10105).SetPair(reg::kDigOutInvertRead, 3));
    Decode(RegisterReply(reg::kFwdRevTimeout, 2).Set(reg::kFwdRevTimeout, 1200));
    decoder.ConfirmWritten(SettingId::Debounce, 25, 1);
    ASSERT_EQ(decoder.State().settings[SettingId::FwdRevTimeout].value, 1200);

    // A single read of another number is enough to clear the old values; the reset does not wait
    // for the number to be confirmed.
    Decode(InfoReply(0xABCD, 0xEF01, 0x0203).Set(reg::kSlaveAddress, 4));
    const UnitState& unit = decoder.State();
    // The old values must be cleared before the settings of the new reply are stored, or the
    // address 4 that came with it would be lost as well.
    EXPECT_EQ(unit.settings[SettingId::SlaveAddress], Held<uint32_t>::Read(4, 0)) << "from this read";
    for (const Held<uint32_t>* held :
         {&unit.settings[SettingId::FwdRevTimeout], &unit.settings[SettingId::Debounce], &unit.settings[SettingId::InputInversion],
          &unit.settings[SettingId::OutputInversion]}) {
        EXPECT_EQ(*held, Held<uint32_t>{});
    }
    EXPECT_FALSE(unit.settings[SettingId::PressureAt4mA].Known());
    EXPECT_EQ(unit.identity.firmwareVersion, std::nullopt);
    EXPECT_EQ(view.Panel("Pversion"), "") << "the version of the unit before is not shown";
}

TEST_F(StatusDecoderTest, EverySettingSaysWhereItCameFrom) {
    EXPECT_EQ(decoder.State().settings[SettingId::InputInversion].origin, Origin::NotRead);
    Decode(LiveReply().SetPair(reg::kDigInInvertRead, 0x41), kFnReadHolding, 500);
    EXPECT_EQ(decoder.State().settings[SettingId::InputInversion], Held<uint32_t>::Read(0x41, 500));
    // A confirmed write replaces value, origin and time together, so the later time 700 stands
    // beside 0x05 and nothing of the read at 500 remains.
    decoder.ConfirmWritten(SettingId::InputInversion, 0x05, 700);
    EXPECT_EQ(decoder.State().settings[SettingId::InputInversion], Held<uint32_t>::Confirmed(0x05, 700));
    // Settings are held as 32 bits whatever their type, so a single is handed over as its bit
    // pattern and not converted to an integer.
    decoder.ConfirmWritten(SettingId::PressureAt20mA, std::bit_cast<uint32_t>(25.5f), 800);
    EXPECT_EQ(decoder.State().settings[SettingId::PressureAt20mA], Held<uint32_t>::Confirmed(SingleBits(25.5f), 800));
}

TEST_F(StatusDecoderTest, UnitTypeSwitchesFeaturesOnEveryInfoRead) {
    struct Case {
        uint16_t unitType;
        bool extended;
        bool debounce;
    };
    // 10006 has neither feature, 10007 adds the extended configuration and 10008 the debounce as
    // well. The order goes down and up again, so a feature that was switched on must also be
    // switched off by a later read.
    const Case cases[] = {
        {10008, true, true}, {10006, false, false}, {10007, true, false},
        {65535, true, true}, {0, false, false},
    };
    for (const auto& c : cases) {
        Decode(InfoReply().Set(reg::kUnitType, c.unitType));
        EXPECT_EQ(decoder.State().identity.HasExtendedConfig(), c.extended) << c.unitType;
        EXPECT_EQ(decoder.State().identity.HasDebounce(), c.debounce) << c.unitType;
        EXPECT_EQ(view.pressureCorrectionShown, c.extended) << c.unitType;
    }
}

// The info block's settings go into the unit state only: the configuration
// tab draws them from there when it is shown, never mid-poll.
TEST_F(StatusDecoderTest, InfoBlockSettingsAreHeldAndNoControlOfTheTabIsDrawn) {
    Decode(InfoReply()
               .Set(reg::kPcorSource, 9)
               .Set(reg::kBaud422, 8)
               .Set(reg::kPcorSlave, 247)
               .Set(reg::kPcorRegister, 65535));
    const HeldSettings& held = decoder.State().settings;
    // The values are held as read, without a range check: 9 stays 9 here, although the pressure
    // correction panel shows "Disabled" for that source.
    EXPECT_EQ(held[SettingId::SourceChannel].value, 9u);
    EXPECT_EQ(held[SettingId::Baud422].value, 8u);
    EXPECT_EQ(held[SettingId::PressureSlave].value, 247u);
    EXPECT_EQ(held[SettingId::PressureRegister].value, 65535u);
    EXPECT_EQ(decoder.State().identity.configCrc, 0x3F2A);
    EXPECT_EQ(view.panelTexts.size(), 2u) << "the serial number and version only";
}

TEST_F(StatusDecoderTest, VersionTextInsertsLettersAndAppendsTheChecksum) {
    Decode(InfoReply());  // ConfigCrc 3F2A
    // The decimal digits are split by position: one, then "v", two more, then "r" and the rest.
    // 10105 gives 1, 01 and 05. Numbers that are too short keep both letters with nothing after
    // them, so 7 becomes "7vr". The checksum comes from the info block, which is why that is
    // decoded first.
    const std::pair<uint32_t, const char*> cases[] = {
        {10105, "1v01r05 [3F2A]"},
        {1234, "1v23r4 [3F2A]"},
        {123, "1v23r [3F2A]"},
        {7, "7vr [3F2A]"},
        {0, "0vr [3F2A]"},
        {12, "1v2r [3F2A]"},
        {4294967295, "4v29r4967295 [3F2A]"},
    };
    for (const auto& [version, text] : cases) {
        Decode(LiveReply().SetPair(reg::kVersion, version));
        EXPECT_EQ(view.Panel("Pversion"), text) << version;
    }
}

TEST_F(StatusDecoderTest, TemperatureInTheUnitOfTheSettings) {
    // The register holds hundredths of a degree Celsius. For 'F', 2347 is 23.47 * 1.8 + 32 =
    // 74.246, shown as 74.2. The number is padded to four characters, hence the blank before 5.1.
    struct Case {
        char16_t unit;
        uint32_t hundredths;
        const char* text;
    };
    const Case cases[] = {
        {'F', 2347, "74.2 \u00B0F"},
        {'C', 2347, "23.5 \u00B0C"},
        {'C', 512, " 5.1 \u00B0C"},
        {'C', 2325, "23.3 \u00B0C"},  // a half rounds away from zero
        {'C', 2345, "23.4 \u00B0C"},  // 23.45 lies just below the half as a double
        {'F', 0, "32.0 \u00B0F"},
        {'K', 0, " 0.0 \u00B0K"},             // any other letter: Celsius with that letter
        {u'\u00C9', 0, " 0.0 \u00B0\u00C9"},  // an accented letter stays itself in UTF-8
        {u'\u20AC', 0, " 0.0 \u00B0\u20AC"},
        {u'\xD83D', 0, " 0.0 \u00B0\uFFFD"},      // half a surrogate pair is no character
        {'C', 0xFFFFFF9C, "42949672.0 \u00B0C"},  // -1.00 in two's complement is not negative
    };
    for (const auto& c : cases) {
        // The unit is changed on the same decoder and takes effect with the next live reply.
        decoder.TempUnit = c.unit;
        Decode(LiveReply().SetPair(reg::kTemperature, c.hundredths));
        // The unit is printed as a number because C++20 deletes the output of a char16_t to a
        // narrow stream.
        EXPECT_EQ(view.Panel("Ptemp"), c.text) << int{c.unit} << ' ' << c.hundredths;
    }
}

TEST_F(StatusDecoderTest, LabelProfileChangesLabelsOnlyWhenItChanges) {
    Decode(LiveReply().SetPair(reg::kIoProfile, 255));
    EXPECT_EQ(view.labelWrites, 0);  // 255 from the start leaves the labels as start-up made them

    Decode(LiveReply().SetPair(reg::kIoProfile, 2));
    // Seven inputs and five outputs, each label written once.
    EXPECT_EQ(view.labelWrites, 12);
    const std::pair<const char*, const char*> named[] = {
        {"Ldin1", "Fwd Reset"},       {"Ldin2", "Fwd Endstop"},     {"Ldin3", "Rev Endstop"},
        {"Ldin4", "Fault Detect"},    {"Ldin5", "Leak Detect"},     {"Ldin6", "Prover Ready"},
        {"Ldin7", "Detector switch"}, {"Ldout1", "Launch Pulse"},   {"Ldout2", "Fwd Command"},
        {"Ldout3", "Rev Command"},    {"Ldout4", "Latched Launch"}, {"Ldout5", "Return Piston"},
    };
    for (const auto& [label, text] : named) EXPECT_EQ(view.Label(label), text);

    Decode(LiveReply().SetPair(reg::kIoProfile, 2));
    // The same profile again must write nothing, so the count stays at 12.
    EXPECT_EQ(view.labelWrites, 12);

    Decode(LiveReply().SetPair(reg::kIoProfile, 3));
    // Profile 3 has no names, so all twelve labels are blanked. The count proves that they were
    // really written.
    EXPECT_EQ(view.labelWrites, 24);
    for (const auto& [label, text] : named) EXPECT_EQ(view.Label(label), "") << label;
    EXPECT_EQ(decoder.State().live.ioProfile, 3);
}

TEST_F(StatusDecoderTest, LabelProfileIsTheLowWordOfItsPair) {
    // The lower register is the high word. A 2 there does not count, and the profile is 0, which
    // has blank labels.
    Decode(LiveReply().Set(reg::kIoProfile, 2).Set(reg::kIoProfile + 1, 0));
    EXPECT_EQ(decoder.State().live.ioProfile, 0);
    EXPECT_EQ(view.Label("Ldin1"), "");
    Decode(LiveReply().Set(reg::kIoProfile, 0).Set(reg::kIoProfile + 1, 2));
    EXPECT_EQ(view.Label("Ldin1"), "Fwd Reset");
}

TEST_F(StatusDecoderTest, CountersFrequenciesAndPulseCounts) {
    // Counters are unsigned over all 32 bits, so 4000000000 must not turn negative. Frequencies
    // come in units of 1/100000 and are shown with six significant digits, trailing zeros kept:
    // 150000 gives 1.50000, 12345678 gives 123.457 and 4294967295 gives 42949.7.
    Decode(LiveReply()
               .SetPair(reg::kTick, 4294967295)
               .SetPair(reg::kPacketCount, 1234567)
               .SetPair(reg::kUpdateCount, 0)
               .SetPair(reg::kFrequency1, 150000)
               .SetPair(reg::kFrequency1 + 2, 4294967295)
               .SetPair(reg::kFrequency1 + 4, 12345678)
               .SetPair(reg::kPulseCount1, 1)
               .SetPair(reg::kPulseCount1 + 2, 65536)
               .SetPair(reg::kPulseCount1 + 4, 4000000000));
    EXPECT_EQ(view.Panel("Ptick"), "4294967295");
    EXPECT_EQ(view.Panel("Ppollcnt"), "1234567");
    EXPECT_EQ(view.Panel("Panalcnt"), "0");
    EXPECT_EQ(view.Panel("Pfreq1"), "1.50000");
    EXPECT_EQ(view.Panel("Pfreq2"), "42949.7");
    EXPECT_EQ(view.Panel("Pfreq3"), "123.457");
    EXPECT_EQ(view.Panel("Pcnt1"), "1");
    EXPECT_EQ(view.Panel("Pcnt2"), "65536");
    EXPECT_EQ(view.Panel("Pcnt3"), "4000000000");
}

TEST_F(StatusDecoderTest, InputPanelsFromLevelAndInversion) {
    struct Case {
        int input;
        unsigned level;
        unsigned invert;
        const char* text;
        Rgb color;
    };
    // HI or LO is the raw level, while ON or OFF is the level exclusive-or the inversion: level 0
    // with inversion 1 reads ON-LO. Each of the four combinations has its own colour.
    const Case cases[] = {
        {1, 0, 0, "OFF-LO", {192, 192, 192}}, {1, 1, 0, "ON-HI", {0, 255, 0}},
        {1, 0, 1, "ON-LO", {255, 255, 0}},    {1, 1, 1, "OFF-HI", {0, 255, 255}},
        {7, 1, 0, "ON-HI", {0, 255, 0}},      {7, 0, 1, "ON-LO", {255, 255, 0}},
    };
    for (const auto& c : cases) {
        // Input n is bit n - 1, so input 7 is 0x40.
        const uint16_t bit = 1u << (c.input - 1);
        Decode(LiveReply()
                   .SetPair(reg::kDigInState, c.level ? bit : 0)
                   .SetPair(reg::kDigInInvertRead, c.invert ? bit : 0));
        const std::string panel = "Pdigin" + std::to_string(c.input);
        EXPECT_EQ(view.Panel(panel), c.text) << panel << " L" << c.level << " V" << c.invert;
        EXPECT_EQ(view.panelColors[panel], c.color) << panel << " L" << c.level << " V" << c.invert;
        // A neighbouring input, with neither bit set, has to stay OFF-LO, which catches a bit that
        // is off by one.
        EXPECT_EQ(view.Panel(c.input == 1 ? "Pdigin2" : "Pdigin6"), "OFF-LO");
    }
}

TEST_F(StatusDecoderTest, OutputPanelsFromDriveAndInversion) {
    struct Case {
        int output;
        unsigned drive;
        unsigned invert;
        const char* text;
        Rgb color;
    };
    // An output is CLOSED when drive and inversion differ. The raw drive is not shown, so drive 1
    // with inversion 1 looks the same as 0 with 0, in text and colour.
    const Case cases[] = {
        {3, 0, 0, "OPEN", {192, 192, 192}}, {3, 1, 0, "CLOSED", {255, 48, 48}},
        {3, 0, 1, "CLOSED", {255, 48, 48}}, {3, 1, 1, "OPEN", {192, 192, 192}},
        {5, 1, 0, "CLOSED", {255, 48, 48}},
    };
    for (const auto& c : cases) {
        const uint16_t bit = 1u << (c.output - 1);
        Decode(LiveReply()
                   .SetPair(reg::kDigOutState, c.drive ? bit : 0)
                   .SetPair(reg::kDigOutInvertRead, c.invert ? bit : 0));
        const std::string panel = "Pdigout" + std::to_string(c.output);
        EXPECT_EQ(view.Panel(panel), c.text) << panel << " D" << c.drive << " V" << c.invert;
        EXPECT_EQ(view.panelColors[panel], c.color) << panel << " D" << c.drive << " V" << c.invert;
        EXPECT_EQ(view.Panel("Pdigout1"), "OPEN");
    }
}

TEST_F(StatusDecoderTest, StateWordsAreTheLowHalvesOfTheirPairs) {
    Decode(LiveReply()
               .Set(reg::kDigInState, 0x007F)  // the high word: not looked at
               .Set(reg::kDigOutState, 0x001F)
               .Set(reg::kDigInInvertRead, 0x007F)
               .SetPair(reg::kDigOutInvertRead, 0xFFFF8003));
    // The high words have the bits of all seven inputs and five outputs set, so looking at the
    // wrong half would show at once.
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(view.Panel("Pdigin" + std::to_string(i)), "OFF-LO");
    EXPECT_EQ(decoder.State().settings[SettingId::InputInversion].value, 0);
    EXPECT_EQ(decoder.State().settings[SettingId::OutputInversion].value, 0x8003);  // kept whole, all 16 bits
    EXPECT_EQ(outputTest.SavedOutputs, 0);
}

TEST_F(StatusDecoderTest, SavedOutputsFollowTheDriveUnlessTheOutputTestHoldsThem) {
    Decode(LiveReply().SetPair(reg::kDigOutState, 0x0015));
    // 0x0015 is outputs 1, 3 and 5.
    EXPECT_EQ(outputTest.SavedOutputs, 0x0015);
    // From this click on the output test holds the saved outputs, so the 0x0002 read next must not
    // replace them.
    outputTest.CBcycleClick();
    Decode(LiveReply().SetPair(reg::kDigOutState, 0x0002));
    EXPECT_EQ(outputTest.SavedOutputs, 0x0015);
    EXPECT_EQ(view.Panel("Pdigout2"), "CLOSED");  // the display still shows the drive read
}

TEST_F(StatusDecoderTest, AnalogsInMilliampsWithFourDecimals) {
    // The values are millionths of a milliamp, rounded to four decimals: 3999999 is 3.999999 and
    // shows 4.0000, while 50 is 0.00005 and shows 0.0001.
    const uint32_t values[reg::kAnalogInputs] = {4000000,  12345678,   0,  3999999,
                                                 20000000, 4294967295, 50, 1};
    const char* texts[reg::kAnalogInputs] = {"4.0000",  "12.3457",   "0.0000", "4.0000",
                                             "20.0000", "4294.9673", "0.0001", "0.0000"};
    auto reply = LiveReply();
    // Each analog input takes two registers, hence the step of 2.
    for (int i = 0; i < reg::kAnalogInputs; ++i) reply.SetPair(reg::kAnalog1 + 2 * i, values[i]);
    Decode(reply);
    for (int i = 0; i < reg::kAnalogInputs; ++i)
        EXPECT_EQ(view.Panel("Panal" + std::to_string(i + 1)), texts[i]) << values[i];
}

// The unit's own pressure source decides, not the list on the configuration
// tab, which the operator may have changed.
TEST_F(StatusDecoderTest, PressureCorrectionFollowsTheUnitsPressureSource) {
    struct Case {
        uint16_t source;
        uint32_t millionths;
        const char* text;
    };
    // Sources 1, 2 and 8 show the factor, in millionths with three decimals, so 987654 gives
    // 0.988. Sources 0 and 9 show "Disabled" whatever the register holds.
    const Case cases[] = {
        {1, 1000000, "1.000"}, {8, 987654, "0.988"}, {0, 1000000, "Disabled"},
        {9, 5, "Disabled"},    {2, 0, "0.000"},
    };
    for (const auto& c : cases) {
        // The source must be decoded first, since the live reply is shown by the source already
        // held.
        Decode(InfoReply().Set(reg::kPcorSource, c.source));
        Decode(LiveReply().SetPair(reg::kPressureCorrection, c.millionths));
        EXPECT_EQ(view.Panel("Pcor"), c.text) << c.source << ' ' << c.millionths;
    }
}

TEST_F(StatusDecoderTest, AFiftyRegisterLiveReadLeavesThePressureCorrectionNotRead) {
    // Source 1 would show a factor, so the empty panel further down can only come from the short
    // reply, not from a disabled correction.
    Decode(InfoReply().Set(reg::kPcorSource, 1));
    auto reply = LiveReply(reg::kLiveCount);
    for (uint16_t r = reg::kLiveBlock; r < reg::kLiveBlock + reg::kLiveCount; ++r)
        reply.Set(r, 0x1111);
    Decode(reply);
    EXPECT_EQ(decoder.State().live.pressureCorrection, std::nullopt);
    EXPECT_EQ(view.Panel("Pcor"), "");
    // The tick shows that the rest of the short reply was decoded; both of its words are 0x1111.
    EXPECT_EQ(view.Panel("Ptick"), std::to_string(0x11111111));
}

// The pressure range is held as the singles' bits, and shown in the tab's
// fields with as many digits as it takes to read back the same single.
TEST_F(StatusDecoderTest, PressureRangeSinglesAreHeldAndShownAsTheUnitHoldsThem) {
    struct Case {
        uint32_t at4mA;
        const char* text4mA;
        uint32_t at20mA;
        const char* text20mA;
    };
    // The text has at least three decimals and more where the single needs them: 2.0005 keeps its
    // fourth. Very large and very small values switch to an exponent. The pattern 0x80000000 is
    // minus zero and is shown without its sign.
    const Case cases[] = {
        {PairOfWords(0x4120, 0x0000), "10.000", PairOfWords(0xC000, 0x0000), "-2.000"},
        {PairOfWords(0x0000, 0x0000), "0.000", PairOfWords(0x7FC0, 0x0000), "Nan"},
        {PairOfWords(0x7F80, 0x0000), "+Inf", PairOfWords(0xFF80, 0x0000), "-Inf"},
        {std::bit_cast<uint32_t>(3.4e38f), "3.4E+38", std::bit_cast<uint32_t>(-1e36f), "-1E+36"},
        // more digits than three decimals hold are kept, so the text reads back
        {std::bit_cast<uint32_t>(2.0005f), "2.0005", std::bit_cast<uint32_t>(1.2345f), "1.2345"},
        {std::bit_cast<uint32_t>(100.0625f), "100.0625", PairOfWords(0x8000, 0x0000), "0.000"},
        {std::bit_cast<uint32_t>(0.0123456f), "0.0123456", std::bit_cast<uint32_t>(1e-5f), "1E-05"},
    };
    for (const auto& c : cases) {
        Decode(RegisterReply(reg::kPressureRangeBlock, reg::kPressureRangeCount)
                   .SetPair(reg::kPressureAt4mA, c.at4mA)
                   .SetPair(reg::kPressureAt20mA, c.at20mA));
        const HeldSettings& held = decoder.State().settings;
        // Comparing the bits also works for the NaN pattern 0x7FC00000, which as a float would not
        // equal itself.
        ASSERT_EQ(held[SettingId::PressureAt4mA].value, c.at4mA);
        ASSERT_EQ(held[SettingId::PressureAt20mA].value, c.at20mA);
        // The text is asked for directly from the setting's entry, because decoding this block
        // draws nothing, as the last check confirms.
        EXPECT_EQ(EntryOf(SettingId::PressureAt4mA).fieldText(c.at4mA), c.text4mA)
            << std::hex << c.at4mA;
        EXPECT_EQ(EntryOf(SettingId::PressureAt20mA).fieldText(c.at20mA), c.text20mA)
            << std::hex << c.at20mA;
    }
    EXPECT_TRUE(view.panelTexts.empty());
}

TEST_F(StatusDecoderTest, WritesAndOtherBlocksChangeNothing) {
    auto info = InfoReply();
    // The start and length are those of the info block, so only the function code keeps this reply
    // from being decoded.
    Decode(info, kFnWriteMultiple);
    auto live = LiveReply().SetPair(reg::kIoProfile, 2).SetPair(reg::kDigOutState, 7);
    Decode(live, kFnWriteMultiple);
    // This block does set its own setting when read; what must stay untouched here is the display,
    // the identity, the live values and the saved outputs.
    RegisterReply timeout(reg::kFwdRevTimeout, 2);
    timeout.Set(reg::kFwdRevTimeout, 500);
    Decode(timeout);
    // A block is recognised by where it starts, so a reply that is one register off is ignored
    // rather than decoded in part.
    RegisterReply elsewhere(1001, 18);  // the info block, one register further on
    Decode(elsewhere);

    EXPECT_TRUE(view.panelTexts.empty());
    EXPECT_EQ(view.labelWrites, 0);
    EXPECT_EQ(decoder.State().identity, UnitIdentity{});
    EXPECT_EQ(decoder.State().live, LiveValues{});
    EXPECT_EQ(outputTest.SavedOutputs, 0);
}
