// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "session/unit_session.h"

// The system's look-ups about ports (the ports present, and programs that
// take adapters) answered as on a machine without serial adapters: a test
// gives the same answers on every machine, and a port that goes and comes
// back does not read the host's device tree each time.
inline LinkEnvironment WithoutAdapters(LinkEnvironment environment) {
    environment.listPorts = [] { return std::vector<PresentPort>{}; };
    environment.lineProbed = [](const std::string&) { return std::string(); };
    environment.portsInstead = [] { return PresentPortsText({}); };
    return environment;
}
