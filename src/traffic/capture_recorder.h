// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "modbus/transaction.h"
#include "unit/line_capture.h"

// The wall time of the link clock's ticks: one tick read together with the
// wall time, every other tick counted from it, so the frames of a capture
// keep the link's millisecond order whatever the wall clock does meanwhile.
// (WallTime tells the time of the clock's current tick; this, of any tick a
// frame carries, also one seen before.)
class TickWallClock {
public:
    TickWallClock(uint32_t tick, const QDateTime& at) : tick_(tick), at_(at) {}

    // A tick up to 24 days either side of the one read.
    QDateTime At(uint32_t tick) const { return at_.addMSecs(static_cast<int32_t>(tick - tick_)); }

private:
    uint32_t tick_;
    QDateTime at_;
};

// Makes the capture's records of the link's frames, in the order seen: each
// stamped with its wall time, and a frame received with how long after its
// request its first byte came.
class CaptureStamper {
public:
    explicit CaptureStamper(TickWallClock clock) : clock_(clock) {}

    CaptureFrame Record(const LinkFrame& frame);

private:
    TickWallClock clock_;
    std::optional<uint32_t> requestTick_;  // of the latest request
};

// A whole capture of the frames given, as the file holds it; it started with
// the first of them.
std::string CaptureText(const CaptureHeader& header, const std::vector<LinkFrame>& frames,
                        const TickWallClock& clock);

// The capture of the line from the moment it starts: every frame the link
// sees goes into the file as its record. The link tells it of each frame on
// its own thread, so every call takes its lock. The records reach the file at
// least once a second while frames come, and at once when Contents reads it,
// always whole: a tool killed leaves a capture that ends with a whole record.
class CaptureRecorder final : public LinkObserver {
public:
    static constexpr uint32_t kWriteEveryMs = 1000;

    explicit CaptureRecorder(TickWallClock clock) : clock_(clock) {}
    ~CaptureRecorder() override;

    // Starts the capture in a new file at `path` (an old one is replaced; its
    // folder is made when missing).
    // std::runtime_error naming the file when it cannot be written.
    void Start(const std::string& path, const CaptureHeader& header);
    void Stop();
    bool Recording() const;
    std::string Path() const;

    void FrameSeen(const LinkFrame& frame) override;
    // The file as it stands, every record seen so far whole in it: frames
    // that come meanwhile wait, so the last record is never read half written.
    QByteArray Contents();

private:
    void Close();
    void WriteOut();

    mutable std::mutex mutex_;
    TickWallClock clock_;
    std::optional<CaptureStamper> stamper_;
    std::ofstream file_;
    std::string pending_;  // records not yet written
    std::string path_;
    uint32_t lastWriteTick_ = 0;
};

// The first record of a capture of the port as it stands: its name and rate,
// its line settings from `facts`, the adapter as the system lists it.
CaptureHeader CaptureHeaderFor(const PortFacts& facts, const std::string& port, uint32_t baud,
                               const std::string& toolVersion, const QDateTime& started);

// Where a capture asked for as `target` goes: a folder (an existing one, or a
// name ending in "/") gets line-<date>-<time>.jsonl; anything else is the file.
std::string CaptureFileFor(const std::string& target, const QDateTime& now);
