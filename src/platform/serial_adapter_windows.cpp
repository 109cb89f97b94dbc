// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/serial_adapter.h"

// Windows keeps an adapter's latency timer in the driver's own settings, out of the tool's
// reach: the tool knows the port's name and nothing more.
AdapterFacts ReadAdapterFacts(const std::string& devicePath, const std::string& /*deviceTree*/) {
    AdapterFacts facts;
    facts.device = devicePath;
    return facts;
}

std::optional<int> ReadLatencyTimer(const std::string& /*device*/,
                                    const std::string& /*deviceTree*/) {
    return std::nullopt;
}

std::string SetLowLatencyFlag(int /*descriptor*/) {
    return "Windows offers no such flag";
}
