// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "platform/serial_adapter.h"

// A serial port the system has now, by the name it is opened with, and the
// adapter behind it: what a technician needs when the configured port is gone.
struct PresentPort {
    std::string name;         // "/dev/ttyUSB1" (Linux), "COM3" (Windows)
    std::string description;  // the system's words for it, when it has some
    AdapterFacts adapter;
};

std::vector<PresentPort> PresentPorts();

// "Ports present: /dev/ttyUSB1 (FTDI FT232R USB UART, ftdi_sio)", every port
// with what is known of its adapter; "No serial port is present."
std::string PresentPortsText(const std::vector<PresentPort>& ports);
