// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// What the system tells about the adapter behind a serial device, read
// without opening it. Linux reads the device tree under /sys; Windows tells
// nothing of this.
struct AdapterFacts {
    std::string device;        // the kernel's name for it: "ttyUSB0", "ttyACM0"
    std::string driver;        // "ftdi_sio", "cp210x", "cdc_acm"; empty when unknown
    std::string manufacturer;  // the USB strings, when the adapter sits on USB
    std::string product;
    // The driver's latency timer: how long it holds received bytes back before it hands an
    // unfilled USB packet on. Only adapters that have one (FTDI) show it.
    std::optional<int> latencyTimerMs;

    friend bool operator==(const AdapterFacts&, const AdapterFacts&) = default;
};

// Where Linux mounts its device tree; tests point the reads at a tree of their own.
inline constexpr const char* kSystemDeviceTree = "/sys";

// The facts of the adapter behind devicePath (symlinks such as /dev/serial/by-id/... are
// followed to the device itself). A device the tree does not know, a pseudo-terminal among
// them, gives its name and nothing else.
AdapterFacts ReadAdapterFacts(const std::string& devicePath,
                              const std::string& deviceTree = kSystemDeviceTree);

// The latency timer of a device by its kernel name, as the driver holds it now.
std::optional<int> ReadLatencyTimer(const std::string& device,
                                    const std::string& deviceTree = kSystemDeviceTree);

// Asks the driver of the open descriptor to hand received bytes on at once
// (ASYNC_LOW_LATENCY through TIOCSSERIAL; an FTDI driver then runs its latency
// timer at 1 ms). Linux lets whoever opened the port do so. Returns the
// system's reason when it refuses, empty when the flag is set.
std::string SetLowLatencyFlag(int descriptor);
