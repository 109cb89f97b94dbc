// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "modbus/frames.h"

// How one whole transaction with the unit ended.
enum class LinkOutcome {
    Good,       // a reply that passed every check
    NoReply,    // silence on every attempt
    Damaged,    // bytes came back but failed a check
    Exception,  // the unit answered with a Modbus exception
};

// Why a reply failed its checks.
enum class DamageReason : uint8_t {
    None,
    CutShort,        // a byte was late before the length its first bytes promise
    Crc,             // its CRC does not hold
    WrongFunction,   // another function than the request's
    WrongByteCount,  // a read's byte count is not that of the registers asked
    WrongEcho,       // a write's echo of start register and count is not the request's
    TooLong,         // it frames itself longer than any reply can be
};
inline constexpr size_t kDamageReasonCount = 7;

// How one attempt of a transaction ended. A reply cut short is retried as
// silence is, but it counts as a damaged attempt.
struct AttemptResult {
    LinkOutcome outcome = LinkOutcome::NoReply;
    DamageReason damage = DamageReason::None;  // with LinkOutcome::Damaged
    uint8_t exceptionCode = 0;                 // with LinkOutcome::Exception

    friend bool operator==(const AttemptResult&, const AttemptResult&) = default;
};

// The most attempts one transaction makes.
constexpr uint16_t kMaxAttempts = 3;

// What a transaction hands back. The reply is kept only when it is good.
struct TransactionResult {
    LinkOutcome outcome = LinkOutcome::NoReply;
    // The request it answers.
    uint8_t functionCode = 0;
    uint16_t startRegister = 0;
    uint16_t count = 0;
    uint8_t exceptionCode = 0;                 // with LinkOutcome::Exception
    DamageReason damage = DamageReason::None;  // with LinkOutcome::Damaged
    // Each attempt in the order made; a transaction the link refused to start
    // made none.
    std::array<AttemptResult, kMaxAttempts> attempts{};
    uint8_t attemptCount = 0;
    bool sent = false;          // the request went out at least once
    uint8_t replyAddress = 0;   // the unit's own address, from a good reply
    FrameBuffer reply{};        // the good reply as it came, CRC included
    uint16_t replyLength = 0;
    uint32_t endTickMs = 0;     // the link clock's tick count when its last frame was seen

    bool Good() const { return outcome == LinkOutcome::Good; }
};

// One frame on the wire, as the traffic view and the status line see it.
enum class FrameKind {
    Request,         // sent
    Reply,           // received, good
    DamagedReply,    // received, failed a check
    ExceptionReply,  // received, a Modbus exception
    EchoSkipped,     // received, the request's own echo from the adapter
    // Received, whole and sound, but the answer to the request sent before
    // this one: it came after its own request had timed out.
    LateReply,
    SilentAttempt,   // nothing received on an attempt, and the request goes again
    NoReply,         // the transaction ends with no reply (after `attempts` attempts)
    NotSent,         // the request did not go out (`notSent` says why)
};

// Why a request did not go out.
enum class NotSentReason : uint8_t {
    None,
    PortClosed,    // the port is not open
    PortGone,      // the port went away and has not been opened again
    AfterNoReply,  // the transaction before got no good reply, and the link was not opened again
};

struct LinkFrame {
    FrameKind kind = FrameKind::Request;
    uint32_t tickMs = 0;  // the link clock's tick count when it was sent or complete
    std::vector<uint8_t> bytes;
    uint8_t exceptionCode = 0;                 // with FrameKind::ExceptionReply
    DamageReason damage = DamageReason::None;  // with FrameKind::DamagedReply
    // Frames received: when their first byte was read, and the longest wait between two of
    // their bytes (how close the reply came to the time-out between bytes).
    uint32_t firstByteTickMs = 0;
    uint16_t longestGapMs = 0;
    // A request: bytes that were waiting before it went, and were discarded;
    // how long it waits for the first byte of its reply.
    uint16_t strayBytes = 0;
    uint16_t replyTimeoutMs = 0;
    // FrameKind::NoReply: the attempts the transaction made.
    uint8_t attempts = kMaxAttempts;
    // FrameKind::NotSent: why; its bytes are the request that did not go.
    NotSentReason notSent = NotSentReason::None;
};

// Told of every frame, on the thread the link runs on. How a transaction
// ended is its result, which the link hands back to whoever asked for it.
class LinkObserver {
public:
    virtual ~LinkObserver() = default;
    virtual void FrameSeen(const LinkFrame& frame) = 0;
};

// Hands every frame to each of its observers in turn. They must outlive it.
class LinkObserverList final : public LinkObserver {
public:
    LinkObserverList(std::initializer_list<LinkObserver*> observers) : observers_(observers) {}
    void FrameSeen(const LinkFrame& frame) override {
        for (LinkObserver* observer : observers_) observer->FrameSeen(frame);
    }

private:
    std::vector<LinkObserver*> observers_;
};

// What a job that has the link to itself can do: whole transactions and the
// pauses between them. Synchronous; a job runs where the link lives.
class Transactor {
public:
    virtual ~Transactor() = default;
    virtual TransactionResult Transact(uint8_t functionCode, uint16_t startRegister,
                                       uint16_t count, uint32_t value) = 0;
    virtual void Pause(uint32_t ms) = 0;
    // Discards what waits on the line until it has been quiet a while.
    virtual void DrainInput() = 0;
};
