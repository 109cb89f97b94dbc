#include "modbus/line_time.h"

namespace {

// Half bits, so that one and a half stop bits count exactly.
int HalfBitsPerCharacter(const LineSettings& settings) {
    int halfBits = 2 * (1 + static_cast<int>(settings.dataBits));
    if (settings.parity != Parity::None) halfBits += 2;
    switch (settings.stopBits) {
        case StopBits::One:
            return halfBits + 2;
        case StopBits::OnePointFive:
            return halfBits + 3;
        case StopBits::Two:
            return halfBits + 4;
    }
    return halfBits + 2;
}

}  // namespace

uint32_t LineTimeMs(int bytes, BaudRate rate, const LineSettings& settings) {
    if (bytes <= 0) return 0;
    const uint64_t halfBits = static_cast<uint64_t>(bytes) * HalfBitsPerCharacter(settings);
    return static_cast<uint32_t>(halfBits * 1000 / (2 * uint64_t{BaudRateValue(rate)}));
}
