// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include "platform/port_exists.h"

// Looks without opening: opening a serial device raises its modem lines, and
// fails with EBUSY while the tool itself holds the port (Qt locks it for
// exclusive use), which would report our own open port as missing.
bool PortExists(const std::string& portName) {
    if (PortNameWithoutColon(portName).empty()) return false;
    const std::string path = PortDevicePath(portName);
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}
