#pragma once

#include <string>

// Whether the system knows a serial port of that name; a trailing ':' (as in
// "COM1:") is dropped first. Windows asks for the port's default
// configuration. Linux: a bare name ("ttyUSB0") is looked for under /dev/, a
// name with a '/' is taken as a path; the port exists when that path (after
// symlinks) is a character device. Pseudo-terminals count; the slave of a pty
// whose master has closed is gone from /dev/pts and gives false.
bool PortExists(const std::string& portName);

// The port name with one trailing ':' dropped.
std::string PortNameWithoutColon(const std::string& portName);
