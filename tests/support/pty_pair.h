// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

// A pseudo-terminal pair standing in for a serial cable: the master end plays the far side, the
// slave is the device the tool's port opens. A descriptor of our own on the slave, opened before
// the port takes the device exclusively, reads the line settings the port chose.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    // "pts/N": the slave as a bare name under /dev/.
    std::string SlaveName() const;

    void Write(const std::vector<uint8_t>& bytes);
    // What reaches the master, until `count` bytes have come or timeoutMs has passed.
    std::vector<uint8_t> Read(size_t count, int timeoutMs);
    // Hangs up the slave, as pulling a USB adapter does to its device.
    void CloseMaster();

    termios SlaveTermios() const;
    // Output rate of the slave in bits per second, rates without a B constant included.
    uint32_t SlaveOutputSpeed() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
