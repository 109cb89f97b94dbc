/*
 * Decodes register blocks read from the unit and pushes the results to the view as texts, colours
 * and visibility. DecodeBlock picks the decoder by the block's start address, and small helpers
 * fetch single registers or pairs from the frame. The blocks depend on each other: the live block
 * shows the configuration CRC and tests the pressure-correction channel that the info block set,
 * so an info read should come first. The live block also feeds the output test the drive to
 * restore.
 */
#include "monitor/status_decoder.h"

#include <algorithm>
#include <array>
#include <bit>

#include "monitor/display_text.h"
#include "monitor/register_map.h"

namespace {

constexpr uint16_t kIoProfileNamed = 2;
constexpr int kLastPcorChannel = 8;
constexpr uint16_t kLastBaud422Code = 7;
constexpr uint16_t kBaud422CodeBeyondRange = 6;  // a code above 7 selects "57600"

constexpr std::array<const char*, reg::kDigitalInputs> kInputNames = {
    "Fwd Reset",   "Fwd Endstop",  "Rev Endstop",     "Fault Detect",
    "Leak Detect", "Prover Ready", "Detector switch",
};
constexpr std::array<const char*, reg::kDigitalOutputs> kOutputNames = {
    "Launch Pulse", "Fwd Command", "Rev Command", "Latched Launch", "Return Piston",
};

struct PanelLook {
    const char* text;
    Rgb color;
};

// Indexed by level + 2 * inversion.
constexpr std::array<PanelLook, 4> kInputLooks = {{
    {"OFF-LO", panel_color::kSilver},
    {"ON-HI", panel_color::kLime},
    {"ON-LO", panel_color::kYellow},
    {"OFF-HI", panel_color::kAqua},
}};
// Indexed by drive exclusive-or inversion.
constexpr std::array<PanelLook, 2> kOutputLooks = {{
    {"OPEN", panel_color::kSilver},
    {"CLOSED", panel_color::kClosedRed},
}};

uint16_t Word(const FrameBuffer& rx, uint16_t blockStart, uint16_t reg) {
    return static_cast<uint16_t>(RegValue(rx, blockStart, reg, 1));
}

uint32_t Pair(const FrameBuffer& rx, uint16_t blockStart, uint16_t reg) {
    return RegValue(rx, blockStart, reg, 2);
}

// A pair of which only the low word counts.
uint16_t LowHalf(const FrameBuffer& rx, uint16_t blockStart, uint16_t reg) {
    // The cast drops the upper 16 bits: 0x00030001 gives 0x0001.
    return static_cast<uint16_t>(Pair(rx, blockStart, reg));
}

unsigned Bit(uint16_t word, int index) {
    return (word >> index) & 1u;
}

// The UTF-8 of one character of the settings file's temperature unit; half
// of a surrogate pair stands for no character and shows as U+FFFD.
std::string Utf8Of(char16_t c) {
    // Must come before the length tests, or a surrogate would be encoded as three bytes that are
    // not valid UTF-8.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    // U+00E9 becomes C3 A9: the top bits go into the lead byte and the low six into the second. A
    // char16_t needs three bytes at most, so there is no four-byte case.
    if (c < 0x800) return {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    return {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

}  // namespace

StatusDecoder::StatusDecoder(StatusView& view, OutputTest& outputTest, char16_t tempUnit)
    : TempUnit(tempUnit), view_(view), outputTest_(outputTest) {}

void StatusDecoder::DecodeBlock(const FrameBuffer& rx, uint16_t blockStart, uint8_t functionCode,
                                uint16_t /*count: registers are taken where the map puts them*/) {
    // The reply to a write carries only an address and a count, so decoding it would take those
    // bytes for register values.
    if (functionCode == kFnWriteMultiple) return;
    switch (blockStart) {
        case reg::kInfoBlock:
            DecodeInfoBlock(rx);
            break;
        case reg::kLiveBlock:
            DecodeLiveBlock(rx);
            break;
        case reg::kPressureRangeBlock:
            DecodePressureRangeBlock(rx);
            break;
        default:
            break;
    }
}

void StatusDecoder::DecodeInfoBlock(const FrameBuffer& rx) {
    constexpr uint16_t block = reg::kInfoBlock;
    ShowSerialNumber(rx);
    ShowUnitType(Word(rx, block, reg::kUnitType));
    ConfigCrc = Word(rx, block, reg::kConfigCrc);

    const uint16_t source = Word(rx, block, reg::kPcorSource);
    // A source above 8 falls back to index 0, which ShowPressureCorrection reports as "Disabled".
    view_.SetPcorChannelIndex(source <= kLastPcorChannel ? source : 0);
    ShowInEdit(ConfigEdit::Epcorslave, std::to_string(Word(rx, block, reg::kPcorSlave)));
    ShowInEdit(ConfigEdit::Epcorreg, std::to_string(Word(rx, block, reg::kPcorRegister)));

    const uint16_t baudCode = Word(rx, block, reg::kBaud422);
    // Codes count from 1 and the list from 0: code 7 gives index 6, code 8 is first replaced by 6
    // and gives index 5, and code 0 gives -1.
    view_.SetBaud422Index((baudCode > kLastBaud422Code ? kBaud422CodeBeyondRange : baudCode) - 1);
}

// Shown only once two reads in a row agree, so a garbled read never reaches the panel.
void StatusDecoder::ShowSerialNumber(const FrameBuffer& rx) {
    // The old text has to be saved before the rebuild, since SerialConfirmed compares the two. On
    // the first read the previous text is empty, so nothing is shown until the second.
    PrevSerialText = SerialText;
    SerialText.clear();
    for (int i = 0; i < 3; ++i)
        SerialText += WordToHex(Word(rx, reg::kInfoBlock, reg::kSerialNumber + i));
    // Three words of four hex digits make twelve; words 0012, 3456 and 789A read "001234-56789A".
    SerialText.insert(6, 1, '-');
    if (SerialConfirmed()) view_.SetPanelText({PanelStem::Psno}, SerialText);
}

void StatusDecoder::ShowUnitType(uint16_t unitType) {
    // The features are cumulative: a type that has debounce also has the extended configuration,
    // as long as its threshold is the higher one.
    HasExtendedConfig = unitType >= reg::kTypeExtendedConfig;
    HasDebounce = unitType >= reg::kTypeDebounce;
    view_.SetExtendedGroupsVisible(HasExtendedConfig);
    view_.SetDebounceVisible(HasDebounce);
}

void StatusDecoder::DecodeLiveBlock(const FrameBuffer& rx) {
    constexpr uint16_t block = reg::kLiveBlock;
    ShowVersion(Pair(rx, block, reg::kVersion));
    ShowTemperature(Pair(rx, block, reg::kTemperature));
    ApplyLabelProfile(LowHalf(rx, block, reg::kIoProfile));
    view_.SetPanelText({PanelStem::Ptick}, std::to_string(Pair(rx, block, reg::kTick)));
    view_.SetPanelText({PanelStem::Ppollcnt}, std::to_string(Pair(rx, block, reg::kPacketCount)));
    view_.SetPanelText({PanelStem::Panalcnt}, std::to_string(Pair(rx, block, reg::kUpdateCount)));
    ShowChannels(rx);

    const uint16_t digInState = LowHalf(rx, block, reg::kDigInState);
    const uint16_t digOutState = LowHalf(rx, block, reg::kDigOutState);
    // While the test holds the outputs, the state read back is the test's own pattern or a drive
    // about to be replaced; saving it would lose the word to restore.
    if (!outputTest_.HoldOutputs) outputTest_.SavedOutputs = digOutState;
    // Both masks must be stored before ShowDigitalStates, which reads them from the members to
    // interpret the levels.
    DigInInvertMask = LowHalf(rx, block, reg::kDigInInvertRead);
    DigOutInvertMask = LowHalf(rx, block, reg::kDigOutInvertRead);
    ShowDigitalStates(digInState, digOutState);

    ShowAnalogs(rx);
    ShowPressureCorrection(Pair(rx, block, reg::kPressureCorrection));
}

void StatusDecoder::ShowVersion(uint32_t version) {
    // The CRC comes from the last info block, not from this reply; before any info read it is
    // still 0.
    view_.SetPanelText({PanelStem::Pversion},
                       FirmwareVersionText(version) + " [" + WordToHex(ConfigCrc) + "]");
}

void StatusDecoder::ShowTemperature(uint32_t hundredthsCelsius) {
    // A raw 2345 is 23.45 °C, or 74.21 after the Fahrenheit conversion. The value is taken as
    // unsigned, so there is no reading below 0 °C.
    double t = hundredthsCelsius / 100.0;
    if (TempUnit == u'F') t = t * 1.8 + 32;
    view_.SetPanelText({PanelStem::Ptemp}, FormatReal(4, 1, t) + " \u00B0" + Utf8Of(TempUnit));
}

void StatusDecoder::ApplyLabelProfile(uint16_t profile) {
    // Labels are rewritten only when the profile changes. IoProfile starts at 255, so a first
    // profile of 0 still counts as a change and clears them.
    if (profile == IoProfile) return;
    IoProfile = profile;
    const bool named = profile == kIoProfileNamed;
    for (int i = 0; i < reg::kDigitalInputs; ++i)
        view_.SetIoLabelText({IoLabelStem::Ldin, i + 1}, named ? kInputNames[i] : "");
    for (int i = 0; i < reg::kDigitalOutputs; ++i)
        view_.SetIoLabelText({IoLabelStem::Ldout, i + 1}, named ? kOutputNames[i] : "");
}

void StatusDecoder::ShowChannels(const FrameBuffer& rx) {
    for (int i = 0; i < reg::kChannels; ++i) {
        // Each channel's value fills two registers, hence the step of 2.
        const uint32_t frequency = Pair(rx, reg::kLiveBlock, reg::kFrequency1 + 2 * i);
        const uint32_t pulses = Pair(rx, reg::kLiveBlock, reg::kPulseCount1 + 2 * i);
        // The raw value is in hundred-thousandths: 12345678 stands for 123.45678, formatted here
        // with no decimals.
        view_.SetPanelText({PanelStem::Pfreq, i + 1}, FormatReal(7, 0, frequency / 100000.0));
        view_.SetPanelText({PanelStem::Pcnt, i + 1}, std::to_string(pulses));
    }
}

// An input or output is on, or closed, when its bit differs from its inversion bit.
void StatusDecoder::ShowDigitalStates(uint16_t digInState, uint16_t digOutState) {
    for (int i = 0; i < reg::kDigitalInputs; ++i) {
        // Level 0 with inversion 1 gives index 2, "ON-LO"; level 1 with inversion 1 gives 3,
        // "OFF-HI". The order of kInputLooks must match this sum.
        const PanelLook& look = kInputLooks[Bit(digInState, i) + 2 * Bit(DigInInvertMask, i)];
        view_.SetPanelText({PanelStem::Pdigin, i + 1}, look.text);
        view_.SetPanelColor({PanelStem::Pdigin, i + 1}, look.color);
    }
    for (int i = 0; i < reg::kDigitalOutputs; ++i) {
        // Drive 1 with inversion 0 gives 1, "CLOSED"; with inversion 1 it gives 0, "OPEN".
        const PanelLook& look = kOutputLooks[Bit(digOutState, i) ^ Bit(DigOutInvertMask, i)];
        view_.SetPanelText({PanelStem::Pdigout, i + 1}, look.text);
        view_.SetPanelColor({PanelStem::Pdigout, i + 1}, look.color);
    }
}

void StatusDecoder::ShowAnalogs(const FrameBuffer& rx) {
    for (int i = 0; i < reg::kAnalogInputs; ++i) {
        const uint32_t millionths = Pair(rx, reg::kLiveBlock, reg::kAnalog1 + 2 * i);
        view_.SetPanelText({PanelStem::Panal, i + 1}, FormatReal(0, 4, millionths / 1e6));
    }
}

void StatusDecoder::ShowPressureCorrection(uint32_t millionths) {
    // The channel is read back from the view, so a choice changed there takes effect at the next
    // live block.
    const bool disabled = view_.PcorChannelIndex() < 1;
    view_.SetPanelText({PanelStem::Pcor},
                       disabled ? "Disabled" : FormatReal(1, 3, millionths / 1e6));
}

void StatusDecoder::DecodePressureRangeBlock(const FrameBuffer& rx) {
    const auto single = [&rx](uint16_t reg) {
        // The pair holds the bits of a 32-bit float, not a number to convert: 0x41200000 is 10.0.
        return std::bit_cast<float>(Pair(rx, reg::kPressureRangeBlock, reg));
    };
    ShowInEdit(ConfigEdit::Epcorma4, SingleEditText(single(reg::kPressureAt4mA)));
    ShowInEdit(ConfigEdit::Epcorma20, SingleEditText(single(reg::kPressureAt20mA)));
}

// The edit's change handling marks it as changed, so it runs only on a new text.
void StatusDecoder::ShowInEdit(ConfigEdit edit, const std::string& text) {
    if (view_.ConfigEditText(edit) != text) view_.SetConfigEditText(edit, text);
}
