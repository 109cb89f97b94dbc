// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulated_port.h"

#include <algorithm>
#include <stdexcept>

// Plays a serial port whose far end is a LineResponder in the same process. Write logs the
// request, hands it to the responder if the line settings match, and queues each reply byte in
// input_ with the time it arrives; InputCount and ReadByte go by the bytes whose time has come.
// Time moves only when one of these three calls Now(), which also advances the responder and tells
// it when the last reply has left the line.
SimulatedPort::SimulatedPort(LineResponder& slave, Clock& clock, std::string deviceName)
    : slave_(slave),
      clock_(clock),
      deviceName_(std::move(deviceName)),
      port_(deviceName_),
      lastTick_(clock.TickCount()) {}

void SimulatedPort::Open() {
    if (cablePulled_ || port_ != deviceName_)
        throw PortError("Unable to open port " + port_ + ": No such file or directory",
                        PortFailure::NotFound);
    open_ = true;
    input_.clear();
}

void SimulatedPort::Close() {
    open_ = false;
    // lastReplyEndMs_ stays as it is, so a reply cut off here still counts as gone at the first
    // Now() after its end.
    input_.clear();
}

int SimulatedPort::InputCount() {
    CheckUsable("reading from");
    return BytesArrived(Now());
}

uint8_t SimulatedPort::ReadByte() {
    CheckUsable("reading from");
    if (BytesArrived(Now()) == 0) throw std::logic_error("ReadByte with no byte waiting");
    const uint8_t byte = input_.front().byte;
    input_.pop_front();
    return byte;
}

void SimulatedPort::Write(const uint8_t* data, int count) {
    CheckUsable("writing to");
    const double now = Now();
    requests_.push_back({clock_.TickCount(), std::vector<uint8_t>(data, data + count)});
    const double toolByteMs = paced_ ? ByteTimeMs(BaudRateValue(baudRate_)) : 0;
    bool lineClear = input_.empty();
    // The adapter hears itself whoever else listens, byte by byte as it sends.
    if (slave_.Echoes()) {
        // The stamp is the end of each byte: at 9600 baud three bytes arrive 1.04, 2.08 and 3.13
        // ms from now.
        for (int i = 0; i < count; ++i) input_.push_back({now + (i + 1) * toolByteMs, data[i]});
    }
    if (!UnitHearsUs()) return;

    const uint32_t rate = slave_.LineRate();
    const double byteMs = paced_ ? ByteTimeMs(rate) : 0;
    double replyStart = now + count * byteMs;  // the unit answers once the request is in
    // With the last queued byte due at 20 ms and the request in at 15 ms, the reply starts at 20.
    // BytesArrived stops at the first later byte, so a reply must not be stamped ahead of that
    // one.
    if (!input_.empty()) replyStart = std::max(replyStart, input_.back().atMs);
    for (Reply& reply : slave_.Receive(data, static_cast<size_t>(count), clock_.TickCount())) {
        const std::vector<double> times = ReplyByteTimesMs(reply, rate, paced_);
        for (size_t i = 0; i < times.size(); ++i)
            input_.push_back({replyStart + times[i], reply.bytes[i]});
        if (!times.empty()) replyStart += times.back();
        lastReplyEndMs_ = replyStart;
        // The reply is moved from here, so its bytes have to be queued first.
        repliesSent_.push_back({clock_.TickCount(), std::move(reply), lineClear});
        lineClear = false;  // a second reply follows the first
    }
}

// Follows the clock in 32-bit steps, so its wrap does not matter. A line rate
// change waits until the reply that carried it has left the line.
double SimulatedPort::Now() {
    const uint32_t tick = clock_.TickCount();
    // Unsigned subtraction: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    const uint32_t elapsed = tick - lastTick_;
    lastTick_ = tick;
    nowMs_ += elapsed;
    slave_.Advance(elapsed);
    if (lastReplyEndMs_ >= 0 && nowMs_ >= lastReplyEndMs_) {
        lastReplyEndMs_ = -1;
        slave_.ReplyGone();
    }
    return nowMs_;
}

void SimulatedPort::CheckUsable(const char* operation) const {
    if (cablePulled_)
        throw PortError(std::string("Error ") + operation + " port " + port_ +
                        ": Input/output error");
    if (!open_)
        throw PortError(std::string("Error ") + operation + " port " + port_ +
                        ": the port is not open");
}

bool SimulatedPort::UnitHearsUs() const {
    return BaudRateValue(baudRate_) == slave_.LineRate() &&
           lineSettings_.dataBits == DataBits::Eight && lineSettings_.parity == Parity::None;
}

int SimulatedPort::BytesArrived(double now) const {
    // A byte stamped exactly `now` counts as arrived.
    const auto firstLater = std::find_if(input_.begin(), input_.end(),
                                         [now](const TimedByte& b) { return b.atMs > now; });
    return static_cast<int>(firstLater - input_.begin());
}
