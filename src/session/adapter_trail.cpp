// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/adapter_trail.h"

#include "platform/port_exists.h"

void AdapterTrail::Opened(const std::string& port) {
    lastingName_.clear();
    const std::optional<PresentPort> present = PresentPortOf(port, listPorts_());
    if (!present) return;
    // A port with no name that lasts leaves no trail, and one opened by that
    // name needs none: it leads to the adapter wherever it comes back.
    const std::string lasting = LastingName(*present);
    if (lasting != present->name && lasting != PortDevicePath(port)) lastingName_ = lasting;
}

std::optional<std::string> AdapterTrail::BackAs(const std::string& port) const {
    if (lastingName_.empty()) return std::nullopt;
    for (const PresentPort& present : listPorts_()) {
        if (LastingName(present) == lastingName_ && present.name != port) return present.name;
    }
    return std::nullopt;
}
