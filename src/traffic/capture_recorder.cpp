// SPDX-License-Identifier: GPL-3.0-or-later
#include "traffic/capture_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "modbus/present_ports.h"
#include "unit/time_stamp.h"

namespace {

// A request that never went out is no part of the line, and the capture is
// the line's.
bool OnTheLine(const LinkFrame& frame) {
    // CaptureText and FrameSeen both ask this, so a capture made afterwards and one made live
    // leave out the same frames.
    return frame.kind != FrameKind::NotSent;
}

}  // namespace

// Frames must come in the order they were seen, because a request sets the tick from which the
// frames after it are measured. With a request at tick 5000 and a first byte at tick 5012,
// firstByteMs becomes 12.
CaptureFrame CaptureStamper::Record(const LinkFrame& frame) {
    CaptureFrame record;
    const QDateTime at = clock_.At(frame.tickMs);
    record.time = TimeStampText(at);
    record.msSinceEpoch = at.toMSecsSinceEpoch();
    record.kind = frame.kind;
    record.bytes = frame.bytes;
    record.damage = frame.damage;
    record.exceptionCode = frame.exceptionCode;
    if (frame.kind == FrameKind::Request) {
        requestTick_ = frame.tickMs;
        record.strayBytes = frame.strayBytes;
        record.bytes = UnlockMasked(frame.bytes);
        // Comparing with the original bytes tells whether the masking changed anything in this
        // request.
        record.unlockMasked = record.bytes != frame.bytes;
    } else if (!frame.bytes.empty() && requestTick_) {
        // A frame without bytes has no first byte, and one seen before any request has nothing to
        // be measured from; both leave the field as it was.
        record.firstByteMs = frame.firstByteTickMs - *requestTick_;
    }
    // The request handed back by the adapter carries the code too.
    if (frame.kind == FrameKind::EchoSkipped) record.bytes = UnlockMasked(frame.bytes);
    return record;
}

std::string CaptureText(const CaptureHeader& header, const std::vector<LinkFrame>& frames,
                        const TickWallClock& clock) {
    CaptureStamper stamper(clock);
    CaptureHeader started = header;
    // With no frames the header keeps the start time it was given.
    if (!frames.empty()) started.started = TimeStampText(clock.At(frames.front().tickMs));
    std::string text = CaptureHeaderLine(started);
    for (const LinkFrame& frame : frames)
        if (OnTheLine(frame)) text += CaptureFrameLine(stamper.Record(frame));
    return text;
}

CaptureRecorder::~CaptureRecorder() {
    Stop();
}

void CaptureRecorder::Start(const std::string& path, const CaptureHeader& header) {
    const std::lock_guard lock(mutex_);
    // A capture still running is written out and closed first, so its gathered records end up in
    // its own file.
    Close();
    // The result is not looked at: when the folder is missing and cannot be made, the open below
    // fails and is reported there.
    QDir().mkpath(QFileInfo(QString::fromLocal8Bit(path)).absolutePath());
    // No buffer of the stream's own: what goes out is whole records only.
    file_.rdbuf()->pubsetbuf(nullptr, 0);
    file_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    pending_ = CaptureHeaderLine(header);
    WriteOut();
    // A stream's failure state stays set, so this one test covers the open as well as the write
    // and flush of the header.
    if (!file_) {
        file_.close();
        throw std::runtime_error("Unable to write the capture of the line to " + path);
    }
    // Set only after the header was written, so a failed start does not change the path that
    // Path() gives.
    path_ = path;
    // A new stamper has no request yet, so no frame is measured from a request of the capture
    // before.
    stamper_.emplace(clock_);
}

void CaptureRecorder::Stop() {
    const std::lock_guard lock(mutex_);
    Close();
}

// Takes no lock itself: Start and Stop call it with mutex_ held, and a std::mutex cannot be locked
// twice by one thread.
void CaptureRecorder::Close() {
    if (!file_.is_open()) return;
    WriteOut();
    file_.close();
    stamper_.reset();
}

// The records gathered go out in one write, so that a tool killed at any
// moment leaves whole records in the file.
void CaptureRecorder::WriteOut() {
    file_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    file_.flush();
    pending_.clear();
}

bool CaptureRecorder::Recording() const {
    const std::lock_guard lock(mutex_);
    return file_.is_open();
}

std::string CaptureRecorder::Path() const {
    const std::lock_guard lock(mutex_);
    return path_;
}

void CaptureRecorder::FrameSeen(const LinkFrame& frame) {
    const std::lock_guard lock(mutex_);
    // The stamper exists whenever the file is open outside Start, so this test also guards the use
    // of stamper_ below.
    if (!file_.is_open() || !OnTheLine(frame)) return;
    pending_ += CaptureFrameLine(stamper_->Record(frame));
    // The age is counted in the frames' own ticks. After a write at tick 10000, frames at 10400
    // and 10900 are gathered and one at 11000 writes all three. If no more frames come, the
    // records wait for Contents or Close.
    if (frame.tickMs - lastWriteTick_ >= kWriteEveryMs) {
        WriteOut();
        lastWriteTick_ = frame.tickMs;
    }
}

CaptureHeader CaptureHeaderFor(const PortFacts& facts, const std::string& port, uint32_t baud,
                               const std::string& toolVersion, const QDateTime& started) {
    CaptureHeader header;
    header.tool = toolVersion;
    header.started = TimeStampText(started);
    header.port = port;
    header.baud = baud;
    header.line = facts.line;
    const std::vector<PresentPort> present = PresentPorts();
    // The port may have been given by its name or by either of the other two paths. When none
    // matches, the adapter field is left as it is.
    const auto listed = std::find_if(present.begin(), present.end(), [&](const PresentPort& p) {
        return p.name == port || p.byId == port || p.byPath == port;
    });
    if (listed != present.end()) header.adapter = AdapterLine(*listed);
    return header;
}

QByteArray CaptureRecorder::Contents() {
    const std::lock_guard lock(mutex_);
    if (!file_.is_open()) return {};
    // Gathered records go out first, since the file is read back through a second handle that sees
    // only what was written.
    WriteOut();
    QFile file(QString::fromLocal8Bit(path_));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string CaptureFileFor(const std::string& target, const QDateTime& now) {
    // A name ending in "/" counts as a folder even before it exists. An empty target is no folder
    // and is returned as it is, so back() below has a character to look at.
    const bool folder = (!target.empty() && target.back() == '/') ||
                        QFileInfo(QString::fromStdString(target)).isDir();
    if (!folder) return target;
    const std::string name =
        "line-" + now.toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString() + ".jsonl";
    return target + (target.back() == '/' ? "" : "/") + name;
}
