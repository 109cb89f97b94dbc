// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/serial_adapter.h"

// A serial port the system has now, by the name it is opened with, and the
// adapter behind it: what a technician needs when the configured port is gone.
struct PresentPort {
    std::string name;         // "/dev/ttyUSB1" (Linux), "COM3" (Windows)
    std::string description;  // the system's words for it, when it has some
    AdapterFacts adapter;
    std::string serialNumber;   // the adapter's own, when it has one
    std::string vendorProduct;  // USB ids, "0403:6001"
    // Its names under /dev/serial: by-id follows an adapter with a serial
    // number to any socket; by-path follows the USB socket, whatever is in it.
    std::string byId;
    std::string byPath;
};

// Where Linux lists serial adapters under names that survive a replug.
inline constexpr const char* kSerialNamesFolder = "/dev/serial";

std::vector<PresentPort> PresentPorts(const std::string& serialNames = kSerialNamesFolder);

// The name that still leads to this adapter after a replug, which may bring
// it back as another ttyUSB: by-id when the adapter has a serial number,
// else by-path (the same USB socket), else its own name.
std::string LastingName(const PresentPort& port);

// "FTDI FT232R USB UART, ftdi_sio, 0403:6001, serial A12345": what is known
// of the adapter; empty when nothing is.
std::string AdapterLine(const PresentPort& port);

// The port of `present` that `port` is, by its own name or by a name that
// leads to the same device (a by-id link); none when no such port is there.
std::optional<PresentPort> PresentPortOf(const std::string& port,
                                         const std::vector<PresentPort>& present);

// The AdapterLine of the port present under `port` (or a name that leads to
// it); empty when there is none or nothing is known of its adapter.
std::string AdapterLineOf(const std::string& port,
                          const std::vector<PresentPort>& present = PresentPorts());

// "Ports present: /dev/ttyUSB1 (FTDI FT232R USB UART, ftdi_sio)", every port
// with what is known of its adapter; "No serial port is present."
std::string PresentPortsText(const std::vector<PresentPort>& ports);
