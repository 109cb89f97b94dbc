// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/port_open_failure.h"

// Windows names a port another program holds in its own error text; it
// tells nothing of groups or lock files.

std::optional<PortHolder> FindPortHolder(const std::string&, int, const SystemFolders&) {
    return std::nullopt;
}

std::optional<GroupStanding> DeviceGroupStanding(const std::string&, const std::string&,
                                                 const std::vector<unsigned>&,
                                                 const SystemFolders&) {
    return std::nullopt;
}

std::string NotASerialDevice(const std::string&) {
    return {};
}

std::string OpenFailureAdvice(const std::string&, int, const SystemFolders&) {
    return {};
}
