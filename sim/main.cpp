// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-sim: a Vantrel unit on the far end of a pseudo-terminal, or with
// --replay a capture of a unit played back. Prints the device path for the
// tool to open, then answers its requests until SIGINT or SIGTERM.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "line_replay.h"
#include "platform/clock.h"
#include "pty_line.h"
#include "rtu_slave.h"
#include "sim_options.h"

namespace {

using Instant = std::chrono::steady_clock::time_point;

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a wait in poll() ends at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// A symlink to the device, there for as long as the simulator runs. A link
// left behind by an earlier run is replaced; any other file is not touched.
class DeviceLink {
public:
    DeviceLink(const std::string& linkPath, const std::string& target) : path_(linkPath) {
        if (path_.empty()) return;
        if (std::filesystem::is_symlink(path_)) std::filesystem::remove(path_);
        std::filesystem::create_symlink(target, path_);
    }
    ~DeviceLink() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove(path_, ignored);
    }
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

private:
    std::string path_;
};

// Where --log-requests writes: a line per read of request bytes, with the
// time in seconds on the monotonic clock (the one std::chrono::steady_clock
// and CLOCK_MONOTONIC read in every process), so another process can tell
// how long after its own events each request came.
class RequestLog {
public:
    explicit RequestLog(const std::string& path) {
        if (path.empty()) return;
        file_.open(path, std::ios::out | std::ios::trunc);
        if (!file_) throw std::runtime_error("cannot write the request log " + path);
    }

    void Record(size_t byteCount) {
        if (!file_.is_open()) return;
        const std::chrono::duration<double> now =
            std::chrono::steady_clock::now().time_since_epoch();
        char line[64];
        std::snprintf(line, sizeof line, "%.6f %zu\n", now.count(), byteCount);
        file_ << line << std::flush;  // the reader may look while the simulator runs
    }

private:
    std::ofstream file_;
};

// The unit's side of the line: reads requests off the master, hands them to
// the slave while the tool's line rate matches the unit's, and writes each
// reply byte when the line would have carried it.
class LineServer {
public:
    LineServer(PtyLine& line, LineResponder& slave, bool paced, RequestLog& log)
        : line_(line), slave_(slave), paced_(paced), log_(log), lastTick_(clock_.TickCount()) {}

    void Run() {
        while (!stopRequested) {
            SendDueBytes();
            WaitForInput();
            const uint32_t tick = clock_.TickCount();
            slave_.Advance(tick - lastTick_);
            lastTick_ = tick;
            ReadRequests(tick);
        }
    }

private:
    struct OutByte {
        Instant at;
        uint8_t byte;
        bool endsReply;
    };

    // Bytes due together go out in one write, as a UART's buffer would hand them on: an unpaced
    // reply reaches the tool whole. The end of a reply ends a write, so a change of rate that
    // the reply announced comes after its last byte.
    void SendDueBytes() {
        const Instant now = std::chrono::steady_clock::now();
        std::vector<uint8_t> due;
        while (!out_.empty() && out_.front().at <= now) {
            due.push_back(out_.front().byte);
            const bool endsReply = out_.front().endsReply;
            out_.pop_front();
            if (endsReply) {
                Write(due);
                slave_.ReplyGone();
            }
        }
        Write(due);
    }

    // A unit does not care whether anyone listens: a failed write is dropped.
    void Write(std::vector<uint8_t>& bytes) {
        if (bytes.empty()) return;
        [[maybe_unused]] ssize_t written = write(line_.MasterFd(), bytes.data(), bytes.size());
        bytes.clear();
    }

    // Until input comes or the next reply byte is due. A byte due within
    // 2 ms is waited for exactly: poll() counts whole milliseconds, while a
    // byte at 57600 baud takes 0.17 ms.
    void WaitForInput() {
        int timeoutMs = 100;
        if (!out_.empty()) {
            const auto wait = out_.front().at - std::chrono::steady_clock::now();
            if (wait < std::chrono::milliseconds(2)) {
                std::this_thread::sleep_until(out_.front().at);
                return;
            }
            timeoutMs = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() - 1);
        }
        pollfd master{line_.MasterFd(), POLLIN, 0};
        poll(&master, 1, timeoutMs);
    }

    void ReadRequests(uint32_t tick) {
        uint8_t buffer[512];
        const ssize_t n = read(line_.MasterFd(), buffer, sizeof buffer);
        if (n <= 0) return;
        log_.Record(static_cast<size_t>(n));
        if (slave_.Echoes()) Schedule(EchoOf(buffer, static_cast<size_t>(n)), false);
        // At another rate or framing the unit's UART sees only noise.
        if (line_.ToolLineRate() != slave_.LineRate()) return;
        for (const Reply& reply : slave_.Receive(buffer, static_cast<size_t>(n), tick))
            Schedule(reply, true);
    }

    // isReply: the unit's own reply, whose last byte may end a change of rate.
    void Schedule(const Reply& reply, bool isReply) {
        Instant start = std::chrono::steady_clock::now();
        if (!out_.empty()) start = std::max(start, out_.back().at);
        const std::vector<double> times = ReplyByteTimesMs(reply, slave_.LineRate(), paced_);
        for (size_t i = 0; i < times.size(); ++i) {
            const auto offset = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::duration<double, std::milli>(times[i]));
            out_.push_back({start + offset, reply.bytes[i], isReply && i + 1 == times.size()});
        }
    }

    PtyLine& line_;
    LineResponder& slave_;
    const bool paced_;
    RequestLog& log_;
    SystemClock clock_;
    uint32_t lastTick_;
    std::deque<OutByte> out_;
};

// The capture named by --replay, read whole; std::runtime_error with the
// reason, every line that cannot be read named, when it cannot be replayed.
CaptureContents ReplayableCapture(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot replay " + path + ": the file cannot be read");
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    CaptureContents capture = ReadCapture(QByteArray::fromStdString(bytes));
    if (!capture.problems.empty())
        throw std::runtime_error("cannot replay " + path + ", not a capture it can read:\n" +
                                 CaptureProblemsText(capture.problems));
    const bool anyRequest =
        std::any_of(capture.frames.begin(), capture.frames.end(),
                    [](const CaptureFrame& frame) { return frame.kind == FrameKind::Request; });
    if (!anyRequest) throw std::runtime_error("cannot replay " + path + ": it holds no request");
    if (capture.header.baud == 0)
        throw std::runtime_error("cannot replay " + path + ": its line rate is 0");
    return capture;
}

// Puts the responder on a pseudo-terminal at its rate and answers until
// SIGINT or SIGTERM.
void Serve(LineResponder& responder, const SimOptions& options, bool paced) {
    PtyLine line(responder.LineRate());
    RequestLog log(options.requestLogPath);
    InstallStopHandlers();
    DeviceLink link(options.linkPath, line.DevicePath());
    std::cout << line.DevicePath() << std::endl;
    LineServer(line, responder, paced, log).Run();
}

int Replay(const SimOptions& options) {
    if (options.unitShaped || options.pace) {
        std::cerr << "vantrel-sim: --replay plays the capture's own unit, faults and timing; "
                     "leave out the options that shape the simulated unit\n";
        return 2;
    }
    const CaptureContents capture = ReplayableCapture(options.replayPath);
    LineReplay replay(ExchangesOf(capture.frames), capture.header.baud);
    Serve(replay, options, false);
    std::cout << ReplayEndText(replay) << std::flush;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    try {
        options = ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "vantrel-sim: " << e.what() << "\n" << kSimUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kSimUsage;
        return 0;
    }
    try {
        if (!options.replayPath.empty()) return Replay(options);
        UnitModel model(options.unit);
        RtuSlave slave(model, options.seed);
        slave.Faults() = options.faults;
        Serve(slave, options, options.pace);
    } catch (const std::exception& e) {
        std::cerr << "vantrel-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
