#include "platform/port_exists.h"

std::string PortNameWithoutColon(const std::string& portName) {
    if (!portName.empty() && portName.back() == ':') return portName.substr(0, portName.size() - 1);
    return portName;
}
