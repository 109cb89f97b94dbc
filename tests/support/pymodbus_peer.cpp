// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pymodbus_peer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <stdexcept>

namespace {

// pymodbus is installed for the system's python, not for any other python on PATH.
const QString kPython = QStringLiteral("/usr/bin/python3");
// Bounds each wait on its own: the probe, the start of either helper, and the end of a killed one.
constexpr int kStartTimeoutMs = 10000;

// The build names the script by its full path: __FILE__ may be relative to
// another folder when a compiler cache rewrites paths.
QString ServerScript() {
    return QStringLiteral(VANTREL_PYMODBUS_SERVER);
}

std::string Said(QProcess& process) {
    // Reading empties both buffers, so the same output is not reported twice.
    return (process.readAllStandardOutput() + process.readAllStandardError()).toStdString();
}

void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    // The kill is only a request; the wait after it lets the process end before its QProcess is
    // destroyed.
    process.kill();
    process.waitForFinished(kStartTimeoutMs);
}

}  // namespace

std::string PymodbusPeer::Unavailable() {
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) return "no socat";
    if (!QFileInfo(kPython).isExecutable()) return "no " + kPython.toStdString();
    QProcess probe;
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import pymodbus, serial_asyncio")});
    // A python that never started also fails the wait; a missing module shows as a non-zero exit
    // code.
    if (!probe.waitForFinished(kStartTimeoutMs) || probe.exitCode() != 0) {
        return "no pymodbus for " + kPython.toStdString();
    }
    return {};
}

PymodbusPeer::PymodbusPeer(uint16_t start, const std::vector<uint16_t>& values) {
    if (!dir_.isValid()) throw std::runtime_error("no temporary directory");
    const QString unitEnd = dir_.filePath(QStringLiteral("unit"));
    try {
        // The line comes first because the server is given unitEnd, a link that exists only once
        // socat has made it.
        StartLine(unitEnd);
        StartServer(unitEnd, start, values);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the helpers already started are
        // stopped here. Stop does nothing for one that is not running.
        Stop(server_);
        Stop(line_);
        throw;
    }
}

PymodbusPeer::~PymodbusPeer() {
    Stop(server_);
    Stop(line_);
}

void PymodbusPeer::StartLine(const QString& unitEnd) {
    const QString toolEnd = dir_.filePath(QStringLiteral("tool"));
    // The two -d options make socat report more on its error output, which Said puts into the
    // exception when the pair does not appear.
    line_.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                          QStringLiteral("pty,raw,echo=0,link=") + unitEnd,
                                          QStringLiteral("pty,raw,echo=0,link=") + toolEnd});
    // socat makes the two links once both pseudo-terminals exist.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!(QFileInfo::exists(unitEnd) && QFileInfo::exists(toolEnd))) {
        if (deadline.hasExpired() || line_.state() == QProcess::NotRunning) {
            throw std::runtime_error("socat made no pty pair: " + Said(line_));
        }
        QThread::msleep(5);
    }
    toolEnd_ = toolEnd.toStdString();
}

void PymodbusPeer::StartServer(const QString& unitEnd, uint16_t start,
                               const std::vector<uint16_t>& values) {
    // The script gets the device, the first register and then one decimal argument per value, so
    // the registers run on from start without gaps.
    QStringList arguments = {ServerScript(), unitEnd, QString::number(start)};
    for (uint16_t value : values) arguments << QString::number(value);
    server_.start(kPython, arguments);
    // The server says "ready" once its end of the line is open.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!server_.canReadLine()) {
        // A false return may only mean that 50 ms passed without output, so the process state
        // decides whether the server has gone. The short wait also lets the deadline be checked
        // regularly.
        const bool gone = !server_.waitForReadyRead(50) && server_.state() == QProcess::NotRunning;
        if (gone || deadline.hasExpired()) {
            throw std::runtime_error("pymodbus server did not start: " + Said(server_));
        }
    }
    // Trimming removes the line end, so the comparison sees the bare word; any other first line
    // fails the start.
    const QByteArray said = server_.readLine().trimmed();
    if (said != "ready") throw std::runtime_error("pymodbus server said: " + said.toStdString());
}
