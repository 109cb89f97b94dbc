// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_process.h"

#include <QDeadlineTimer>
#include <stdexcept>

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;

}  // namespace

SimProcess::SimProcess(const QString& program, const QStringList& arguments) {
    process_.start(program, arguments);
    // The first line on its standard output is the device path.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!process_.canReadLine()) {
        const bool gone =
            !process_.waitForReadyRead(50) && process_.state() == QProcess::NotRunning;
        if (gone || deadline.hasExpired()) {
            const std::string said = process_.readAllStandardError().toStdString();
            process_.kill();
            process_.waitForFinished(kStopTimeoutMs);
            throw std::runtime_error("vantrel-sim did not start: " + said);
        }
    }
    devicePath_ = process_.readLine().trimmed().toStdString();
}

SimProcess::~SimProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    // SIGTERM lets it remove its device link; one that does not end is killed.
    process_.terminate();
    if (process_.waitForFinished(kStopTimeoutMs)) return;
    process_.kill();
    process_.waitForFinished(kStopTimeoutMs);
}
