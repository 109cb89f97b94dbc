// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/adapter_takers.h"

// Windows has no braille service that takes serial adapters, and no
// ModemManager.

std::vector<std::string> AdaptersTakenByBrltty(const TakerFolders&) {
    return {};
}

std::string BrlttyAdvice(const std::vector<std::string>&) {
    return {};
}

std::string ModemManagerAdvice(const std::string&, const std::string&, int, const TakerFolders&) {
    return {};
}

std::optional<int> SecondsSinceAppeared(const std::string&) {
    return std::nullopt;
}
