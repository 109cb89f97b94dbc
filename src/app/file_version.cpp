// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_version.h"

std::string FileVersionFromHalves(uint32_t mostSignificant, uint32_t leastSignificant) {
    const auto high = [](uint32_t half) { return std::to_string(half >> 16); };
    const auto low = [](uint32_t half) { return std::to_string(half & 0xFFFFu); };
    return high(mostSignificant) + "." + low(mostSignificant) + "." + high(leastSignificant) + "." +
           low(leastSignificant);
}
