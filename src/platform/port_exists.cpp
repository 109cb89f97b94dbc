// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/port_exists.h"

// Drops one colon only: "COM1::" becomes "COM1:", and ":" becomes empty, which PortExists on Linux
// refuses.
std::string PortNameWithoutColon(const std::string& portName) {
    if (!portName.empty() && portName.back() == ':') return portName.substr(0, portName.size() - 1);
    return portName;
}

std::string PortDevicePath(const std::string& portName) {
    // Stripped before the prefix test, so "ttyUSB0:" gives "/dev/ttyUSB0".
    const std::string name = PortNameWithoutColon(portName);
#ifdef _WIN32
    return name;
#else
    const bool isPath = name.starts_with('/') || name.starts_with("./") || name.starts_with("../");
    return isPath ? name : "/dev/" + name;
#endif
}
