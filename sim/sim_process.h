// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QStringList>
#include <string>

// vantrel-sim run as a child process, for the tests and benchmarks that talk to the unit over a
// real pseudo-terminal. The child is ended by its handle when this object goes.
class SimProcess {
public:
    // Starts the simulator at `program` with `arguments` and waits until it has printed the path
    // of its device. Throws std::runtime_error, with what the simulator said, when it does not.
    SimProcess(const QString& program, const QStringList& arguments);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The serial device the tool opens, for example "/dev/pts/3".
    const std::string& DevicePath() const { return devicePath_; }
    QProcess& Process() { return process_; }

private:
    QProcess process_;
    std::string devicePath_;
};
