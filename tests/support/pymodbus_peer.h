// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

// An independent Modbus RTU slave on the far end of a serial line: Debian's pymodbus server
// (tests/e2e/pymodbus_server.py, run by /usr/bin/python3) on one end of a socat pair of
// pseudo-terminals; the tool's port opens the other end. It answers every slave address, 0
// included, echoing the address of the request.
class PymodbusPeer {
public:
    // Holding registers from `start`, numbered as they travel. Throws std::runtime_error, with
    // what the helpers said, when the pair or the server does not come up.
    PymodbusPeer(uint16_t start, const std::vector<uint16_t>& values);
    ~PymodbusPeer();
    PymodbusPeer(const PymodbusPeer&) = delete;
    PymodbusPeer& operator=(const PymodbusPeer&) = delete;

    // Why the peer cannot run on this machine; empty when it can.
    static std::string Unavailable();

    // The device path the tool's port opens.
    const std::string& ToolEnd() const { return toolEnd_; }

private:
    void StartLine(const QString& unitEnd);
    void StartServer(const QString& unitEnd, uint16_t start, const std::vector<uint16_t>& values);

    QTemporaryDir dir_;
    QProcess line_;
    QProcess server_;
    std::string toolEnd_;
};
