// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_port.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

ScriptedPort::ScriptedPort(const FakeClock& clock, std::string name)
    : clock_(clock), name_(std::move(name)) {}

// Ticks are compared through their signed difference, so a script that spans
// the wrap of the tick count keeps its order.
bool ScriptedPort::Arrived(uint32_t tick) const {
    // With the clock at 5 and a tick of 0xFFFFFFFE the difference is 7, so the byte has arrived
    // although its tick is the larger number.
    return static_cast<int32_t>(clock_.Now() - tick) >= 0;
}

void ScriptedPort::Schedule(uint32_t tick, const Bytes& bytes) {
    const uint32_t now = clock_.Now();
    const auto before = [now](uint32_t tick, const Pending& p) {
        // Both ticks are measured from now: at 0xFFFFFFF0, tick 0xFFFFFFF8 is 8 ahead and tick 4
        // is 20 ahead, so the wrapped one sorts later.
        return static_cast<int32_t>(tick - now) < static_cast<int32_t>(p.tick - now);
    };
    for (uint8_t byte : bytes) {
        // upper_bound places a byte behind those with the same tick, which keeps the bytes of one
        // reply in order.
        const auto at = std::upper_bound(input_.begin(), input_.end(), tick, before);
        input_.insert(at, Pending{tick, byte});
    }
}

void ScriptedPort::ReplyToWrite(int writeIndex, uint32_t delayMs, const Bytes& bytes) {
    if (writeIndex < static_cast<int>(writes_.size())) {
        // The delay counts from the recorded time of the write, not from this call, so the bytes
        // may be due already.
        Schedule(writes_[writeIndex].tick + delayMs, bytes);
    } else {
        replies_.emplace(writeIndex, DelayedReply{delayMs, bytes});
    }
}

void ScriptedPort::ThrowOnCall(PortOp op, int nth, std::string message) {
    failures_[{op, nth}] = std::move(message);
}

void ScriptedPort::CloseAfterCall(PortOp op, int nth) {
    closings_.insert({op, nth});
}

void ScriptedPort::CloseAt(uint32_t tick) {
    closeAt_ = tick;
}

int ScriptedPort::Enter(PortOp op) {
    // Counted before anything can throw, so failed calls use up numbers too.
    const int call = ++calls_[static_cast<size_t>(op)];
    if (auto failure = failures_.find({op, call}); failure != failures_.end()) {
        throw PortError(failure->second);
    }
    // Open is exempt because it is the way out of the closed state. Asking Connected here also
    // adds to closedPolls_ when the port is closed.
    if (op != PortOp::Open && !Connected()) throw PortError(name_ + ": the port is not open");
    return call;
}

void ScriptedPort::CloseIfScripted(PortOp op, int call) {
    if (closings_.count({op, call}) > 0) Close();
}

void ScriptedPort::Open() {
    Enter(PortOp::Open);
    open_ = true;
    // Without this, a closing time already reached would make the reopened port count as closed at
    // once.
    closeAt_.reset();
}

void ScriptedPort::Close() {
    open_ = false;
}

bool ScriptedPort::Connected() const {
    // A scripted closing time takes effect here, by comparison with the clock; open_ itself stays
    // true.
    const bool connected = open_ && !(closeAt_ && Arrived(*closeAt_));
    if (!connected && ++closedPolls_ > kClosedPollLimit) {
        throw std::runtime_error("ScriptedPort: a loop keeps polling the closed port");
    }
    return connected;
}

int ScriptedPort::InputCount() {
    const int call = Enter(PortOp::InputCount);
    // input_ is in order of arrival, so the first byte not yet due ends the waiting ones.
    const auto waiting = std::find_if(input_.begin(), input_.end(),
                                      [this](const Pending& p) { return !Arrived(p.tick); });
    CloseIfScripted(PortOp::InputCount, call);
    return static_cast<int>(waiting - input_.begin());
}

uint8_t ScriptedPort::ReadByte() {
    const int call = Enter(PortOp::ReadByte);
    if (input_.empty() || !Arrived(input_.front().tick)) {
        throw std::logic_error("ScriptedPort: read with no byte waiting");
    }
    const uint8_t byte = input_.front().byte;
    input_.pop_front();
    CloseIfScripted(PortOp::ReadByte, call);
    return byte;
}

void ScriptedPort::Write(const uint8_t* data, int count) {
    const int call = Enter(PortOp::Write);
    // Closing clears only open_, so this write is still recorded and its replies scheduled.
    CloseIfScripted(PortOp::Write, call);
    const uint32_t now = clock_.Now();
    writes_.push_back({now, Bytes(data, data + count)});
    // Only recorded writes get an index: if the first Write call throws, the second one is write
    // 0.
    const int index = static_cast<int>(writes_.size()) - 1;
    const auto [first, last] = replies_.equal_range(index);
    for (auto reply = first; reply != last; ++reply) {
        Schedule(now + reply->second.delayMs, reply->second.bytes);
    }
    // The replies are now in input_.
    replies_.erase(first, last);
}
