// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/adapter_trail.h"

#include <QFileInfo>

#include "platform/port_exists.h"

namespace {

// The device a name leads to, after symlinks; empty when there is none.
QString DeviceOf(const std::string& name) {
    return QFileInfo(QString::fromStdString(PortDevicePath(name))).canonicalFilePath();
}

}  // namespace

void AdapterTrail::Opened(const std::string& port) {
    lastingName_.clear();
    const QString device = DeviceOf(port);
    // A name that lasts already leads to the adapter wherever it comes back.
    if (device.isEmpty()) return;
    for (const PresentPort& present : listPorts_()) {
        if (DeviceOf(present.name) != device) continue;
        const std::string lasting = LastingName(present);
        if (lasting != present.name && lasting != PortDevicePath(port)) lastingName_ = lasting;
        return;
    }
}

std::optional<std::string> AdapterTrail::BackAs(const std::string& port) const {
    if (lastingName_.empty()) return std::nullopt;
    for (const PresentPort& present : listPorts_()) {
        if (LastingName(present) == lastingName_ && present.name != port) return present.name;
    }
    return std::nullopt;
}
