// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modbus/present_ports.h"

// Follows the adapter behind the port across a replug. The kernel does not
// give a tty's number back while a process still holds the old one, so an
// adapter pulled and plugged in again comes back as ttyUSB1. The adapter is
// known by the name that survives a replug (by-id for one with a serial
// number, else by-path, its USB socket), taken when the port opens; once the
// port's own name has gone, the adapter is looked for under that name.
class AdapterTrail {
public:
    using ListPorts = std::function<std::vector<PresentPort>()>;

    explicit AdapterTrail(ListPorts listPorts) : listPorts_(std::move(listPorts)) {}

    // The port opened: notes the adapter behind it, when it has a name that
    // lasts. A port known only by its own name leaves no trail.
    void Opened(const std::string& port);
    // The port is gone: the name the same adapter has now, when it is back
    // under another one.
    std::optional<std::string> BackAs(const std::string& port) const;

private:
    ListPorts listPorts_;
    std::string lastingName_;
};
