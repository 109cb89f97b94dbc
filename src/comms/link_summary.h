// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "comms/link_view.h"
#include "modbus/present_ports.h"

// View > Link as plain text, row by row with the window's captions, then the
// likely causes with their fixes: for a support bundle.
std::string LinkSummaryText(const LinkViewTexts& texts);

// What the tool knows of the port and the adapter behind it: the port's name
// and line, the adapter as the system lists it (maker, product, driver, USB
// ids, serial number, the name that survives a replug), its latency timer and
// low latency, and every serial port present.
std::string AdapterFactsText(const PortFacts& port, const std::vector<PresentPort>& present);
