// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

// Programs that take a USB serial adapter from under the tool. brltty, the
// braille display service, claims some common adapters (CH340, CP210x, FTDI)
// as braille displays: the port appears and is gone within a second. Older
// ModemManager releases probe a new port with AT commands for its first
// seconds, and the unit's replies in that time are lost or garbled. Linux
// looks into its process folder, its device tree and its udev rules; tests
// point those at trees of their own. Windows has neither program.
struct TakerFolders {
    std::string proc = "/proc";
    std::string usbDevices = "/sys/bus/usb/devices";
    std::vector<std::string> udevRules = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                          "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
};

// USB devices plugged in that a brltty udev rule claims by vendor and product
// id, and that have no serial port: "1a86:7523".
std::vector<std::string> AdaptersTakenByBrltty(const TakerFolders& folders = {});
// The cause and the two usual fixes, for the adapters brltty took; empty
// when it took none.
std::string BrlttyAdvice(const std::vector<std::string>& adapters);

// How long older ModemManager releases probe a port that has just appeared.
inline constexpr int kModemManagerProbeSeconds = 20;

// For a device that appeared `secondsSinceAppeared` ago while ModemManager
// runs, within its probing time: the cause, and the udev rule that makes
// ModemManager leave the adapter alone (by its "0403:6001" vendor and
// product, when known). Empty otherwise.
std::string ModemManagerAdvice(const std::string& devicePath, const std::string& vendorProduct,
                               int secondsSinceAppeared, const TakerFolders& folders = {});
// Seconds since the device node appeared; none when it is not there.
std::optional<int> SecondsSinceAppeared(const std::string& devicePath);
