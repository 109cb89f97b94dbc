#pragma once

#include <cstdint>
#include <string>

#include "modbus/frames.h"
#include "monitor/output_test.h"
#include "monitor/status_view.h"

// Colours of the input and output panels.
namespace panel_color {
inline constexpr Rgb kSilver{192, 192, 192};   // input OFF-LO, output OPEN
inline constexpr Rgb kLime{0, 255, 0};         // input ON-HI
inline constexpr Rgb kYellow{255, 255, 0};     // input ON-LO
inline constexpr Rgb kAqua{0, 255, 255};       // input OFF-HI
inline constexpr Rgb kClosedRed{255, 48, 48};  // output CLOSED
}  // namespace panel_color

// Turns every good reply to a block read into the texts and colours of the
// window, and keeps what the rest of the tool needs from the unit between
// replies: the serial number, the features, the inversion masks and, while
// the output test does not hold it, the output drive to restore.
class StatusDecoder {
public:
    // tempUnit: the one character of the settings file (a to z made upper
    // case); 'F' converts the unit's Celsius, any other character shows
    // Celsius with that character, accented ones included.
    StatusDecoder(StatusView& view, OutputTest& outputTest, char16_t tempUnit = u'F');

    // Decodes the reply in rx to a read that started at blockStart: the info
    // block (1000), the live block (1100) or the pressure-range block (1200).
    // A write (function 16) and any other block change nothing. Registers are
    // taken where the map puts them, whatever the count read: one past the
    // reply reads as whatever the buffer holds there (0 after a clean start).
    void DecodeBlock(const FrameBuffer& rx, uint16_t blockStart, uint8_t functionCode,
                     uint16_t count);

    // The last two info-block reads gave the same serial number.
    bool SerialConfirmed() const { return SerialText == PrevSerialText; }

    std::string SerialText;      // "001234-56789A"
    std::string PrevSerialText;  // SerialText before the latest info-block read
    uint16_t ConfigCrc = 0;
    bool HasExtendedConfig = false;
    bool HasDebounce = false;
    uint16_t IoProfile = 255;       // label profile last applied
    uint16_t DigInInvertMask = 0;   // also set by Apply
    uint16_t DigOutInvertMask = 0;  // also set by Apply
    char16_t TempUnit;

private:
    void DecodeInfoBlock(const FrameBuffer& rx);
    void DecodeLiveBlock(const FrameBuffer& rx);
    void DecodePressureRangeBlock(const FrameBuffer& rx);

    void ShowSerialNumber(const FrameBuffer& rx);
    void ShowUnitType(uint16_t unitType);
    void ShowVersion(uint32_t version);
    void ShowTemperature(uint32_t hundredthsCelsius);
    void ApplyLabelProfile(uint16_t profile);
    void ShowChannels(const FrameBuffer& rx);
    void ShowDigitalStates(uint16_t digInState, uint16_t digOutState);
    void ShowAnalogs(const FrameBuffer& rx);
    void ShowPressureCorrection(uint32_t millionths);
    void ShowInEdit(ConfigEdit edit, const std::string& text);

    StatusView& view_;
    OutputTest& outputTest_;
};
