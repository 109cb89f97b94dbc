// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// What the system can tell about a port that has gone or gives no reply,
// beyond the port itself: the ports there are instead, and a program that
// took the adapter (brltty) or probes it (ModemManager), with the fix.

// "Ports present: /dev/ttyUSB1 (...)." and, where brltty took an adapter,
// why it has no port.
std::string PortsInsteadText();

// For a port that appeared in the last seconds while ModemManager runs: the
// cause of lost replies and the udev rule that keeps ModemManager away;
// empty otherwise.
std::string LineProbedText(const std::string& port);
