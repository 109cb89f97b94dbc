// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/adapter_advice.h"

#include <QFileInfo>

#include "modbus/present_ports.h"
#include "platform/adapter_takers.h"
#include "platform/port_exists.h"

// Gathers what the system knows about ports and adapters into sentences for the operator, leaving
// out a source that has nothing to say.
std::string PortsInsteadText() {
    std::string text = PresentPortsText(PresentPorts());
    const std::string taken = BrlttyAdvice(AdaptersTakenByBrltty());
    return taken.empty() ? text : text + " " + taken;
}

std::string LineProbedText(const std::string& port) {
    const std::string device = PortDevicePath(port);
    const std::optional<int> age = SecondsSinceAppeared(device);
    // An unknown age gives no advice, like one past the limit; an age equal to the limit still
    // does.
    if (!age || *age > kModemManagerProbeSeconds) return {};
    // The adapter's ids make the rule hold for it under any name.
    const std::optional<PresentPort> present = PresentPortOf(port, PresentPorts());
    // Follows symbolic links to the real device; a path that does not exist gives an empty string.
    const QString canonical = QFileInfo(QString::fromStdString(device)).canonicalFilePath();
    return ModemManagerAdvice(canonical.toStdString(), present ? present->vendorProduct : "",
                              *age);
}
