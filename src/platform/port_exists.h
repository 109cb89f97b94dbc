// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Whether the system knows a serial port of that name; a trailing ':' (as in
// "COM1:") is dropped first. Windows asks for the port's default
// configuration. Linux: the port exists when its PortDevicePath (after
// symlinks) is a character device. Pseudo-terminals count; the slave of a pty
// whose master has closed is gone from /dev/pts and gives false.
bool PortExists(const std::string& portName);

// The port name with one trailing ':' dropped.
std::string PortNameWithoutColon(const std::string& portName);

// Where the system finds the serial port of that name, the one rule of the
// presence check and the open. One trailing ':' (as a Windows user types
// "COM1:") is dropped first. Linux: a name that starts with "/", "./" or
// "../" is a path used as given; any other name is a device under /dev/
// ("ttyUSB0", "pts/3", "serial/by-id/..."). Windows: the name itself.
std::string PortDevicePath(const std::string& portName);
