// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// A pseudo-terminal pair standing in for the unit's serial cable. The tool
// opens the slave side as its serial device; the simulator talks on the
// master side. The simulator keeps the slave side open itself, so a tool that
// closes and reopens the device does not end the line (reads on the master
// would otherwise fail with EIO).
class PtyLine {
public:
    // Raw line, 8 data bits, no parity, at the given rate. Throws
    // std::system_error when the pair cannot be made.
    explicit PtyLine(uint32_t bitsPerSecond);
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    const std::string& DevicePath() const { return devicePath_; }
    int MasterFd() const { return master_; }

    // The rate the tool set on the device, or 0 when its line is not 8 data
    // bits without parity (the unit would only hear noise then).
    uint32_t ToolLineRate() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string devicePath_;
};
