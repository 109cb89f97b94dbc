// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/link.h"

#include <algorithm>

#include "modbus/serial_port.h"
#include "platform/clock.h"

namespace {

// Waits are measured on the low 30 bits of the tick count; a wait that spans
// the wrap of those 30 bits is still measured correctly.
constexpr uint32_t kTickMask = (1u << 30) - 1;

int ElapsedMs(uint32_t startTick, uint32_t nowTick) {
    int elapsed = static_cast<int>(nowTick & kTickMask) - static_cast<int>(startTick & kTickMask);
    if (elapsed < 0) elapsed += 1 << 30;
    return elapsed;
}

// An exception reply: the function with its top bit set, the code, the CRC.
constexpr uint16_t kExceptionReplyLength = 5;
constexpr uint8_t kExceptionFlag = 0x80;

// Marks the link busy for one scope, also when it is left by an exception.
class BusyGuard {
public:
    explicit BusyGuard(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyGuard() { busy_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& busy_;
};

uint16_t WordAt(const FrameBuffer& rx, int index) {
    return static_cast<uint16_t>(rx[index] << 8 | rx[index + 1]);
}

}  // namespace

ModbusLink::ModbusLink(SerialPort& port, Clock& clock) : port_(port), clock_(clock) {}

void ModbusLink::SetReplyTimeoutMs(int ms) {
    replyTimeoutMs_ = std::clamp(ms, MinReplyTimeoutMs, MaxReplyTimeoutMs);
}

void ModbusLink::MarkUsable() {
    commsOk_ = true;
    rxTimedOut_ = false;
    knownWaiting_ = 0;  // the port may have been opened afresh
}

void ModbusLink::MarkDown() {
    commsOk_ = false;
    downReason_ = NotSentReason::PortGone;
    knownWaiting_ = 0;
}

bool ModbusLink::LinkUsable() const {
    return commsOk_ && port_.Connected();
}

NotSentReason ModbusLink::WhyNotUsable() const {
    return port_.Connected() ? downReason_ : NotSentReason::PortClosed;
}

// One byte, or 0 with rxTimedOut_ set when none came within timeoutMs of the
// call. The port wakes the wait when bytes arrive; whatever has arrived is
// then read without waiting again. bytesToCome, the bytes known to be on their
// way, lets the port gather them before it wakes. Called only while the link
// is usable: ReadByteOrEnd sees to that.
//
// A byte is judged by when it arrived, not by when this thread looked: the
// thread may wake long after its wait was due to end (a busy machine, a
// process stopped), and bytes the wait reports came during it. They are read
// however late the look; only a wait that found nothing and used up the time
// is a time-out.
uint8_t ModbusLink::ReadByteTimed(int timeoutMs, int bytesToCome) {
    if (rxTimedOut_) return 0;
    // Bytes the port counted on the last look are read without asking again:
    // one look at the driver for whatever has arrived, not one for each byte.
    if (knownWaiting_ > 0) {
        --knownWaiting_;
        lastWaitMs_ = 0;
        return port_.ReadByte();
    }
    const uint32_t start = clock_.TickCount();
    knownWaiting_ = port_.InputCount();
    lastWaitMs_ = 0;
    while (knownWaiting_ <= 0) {
        const int elapsed = ElapsedMs(start, clock_.TickCount());
        const int counted = port_.WaitForInput(
            clock_, static_cast<uint32_t>(std::max(timeoutMs - elapsed, 1)), bytesToCome);
        lastWaitMs_ = ElapsedMs(start, clock_.TickCount());
        // A port that closed ends the wait.
        if (!LinkUsable() || (counted <= 0 && lastWaitMs_ >= timeoutMs)) {
            rxTimedOut_ = true;
            knownWaiting_ = 0;
            return 0;
        }
        knownWaiting_ = counted > 0 ? counted : port_.InputCount();
    }
    --knownWaiting_;
    return port_.ReadByte();
}

// ReadByteTimed for the collecting loops: a link that has gone down counts as
// a time-out, so those loops always end.
uint8_t ModbusLink::ReadByteOrEnd(int timeoutMs, int bytesToCome) {
    if (!LinkUsable()) {
        rxTimedOut_ = true;
        knownWaiting_ = 0;
        return 0;
    }
    return ReadByteTimed(timeoutMs, bytesToCome);
}

void ModbusLink::DrainInput() {
    if (busy_) return;  // the line belongs to the transaction that is running
    BusyGuard guard(busy_);
    Drain();
}

int ModbusLink::Drain() {
    if (!LinkUsable()) return 0;
    rxTimedOut_ = false;
    int drained = 0;
    while (!rxTimedOut_) {
        ReadByteOrEnd(DrainQuietMs);
        if (!rxTimedOut_) ++drained;
    }
    rxTimedOut_ = false;
    rxLen_ = 0;
    return drained;
}

// Sends the request in tx_ with its CRC and collects the reply; returns its
// length, 0 for none. attemptSent_ tells whether the request went out.
uint16_t ModbusLink::SendRequest(uint8_t length) {
    attemptSent_ = false;
    // The CRC goes right after the request in wire order; every attempt
    // therefore sends the same frame.
    tx_.TxLen = length;
    tx_.TxAppendWord(ModbusCrc16(tx_.TxBuf.data(), length));
    if (!LinkUsable()) return 0;
    strayBytes_ = port_.InputCount() > 0 ? Drain() : 0;
    if (!LinkUsable()) return 0;  // the port went away while stray input was drained
    if (silentAttemptOwed_) TellSilentAttempt();
    const int sentLength = std::min<int>(tx_.TxLen, static_cast<int>(tx_.TxBuf.size()));
    port_.Write(tx_.TxBuf.data(), sentLength);
    attemptSent_ = true;
    lastResult_.sent = true;
    if (lastSent_ != current_) {
        sentBefore_ = lastSent_;
        lastSent_ = current_;
    }
    Tell(FrameKind::Request, tx_.TxBuf.data(), sentLength);

    CollectReply();
    // A reply that stopped short counts as none; an exception reply is one of
    // those, but it is remembered.
    if (rxTimedOut_) {
        if (rxLen_ == 0) {
            NoteAttempt({LinkOutcome::NoReply});
            silentAttemptOwed_ = true;
            silentAttemptTick_ = clock_.TickCount();
        } else if (!RememberException(functionCode_)) {
            NoteAttempt({LinkOutcome::Damaged, DamageReason::CutShort});
            Tell(FrameKind::DamagedReply, rxBuf_.data(), rxLen_, 0, DamageReason::CutShort);
        }
        rxLen_ = 0;
    }
    return rxLen_;
}

// Collects bytes until the reply's length, framed by its third byte, is in,
// or until the first byte is later than the reply time-out or another byte
// 100 ms late. An adapter that hears its own sending hands the request back
// first: bytes that repeat the whole request are dropped, and the collection
// goes on for the unit's reply. So is the whole answer to the request before,
// come after that request timed out: the reply to this one may follow it.
void ModbusLink::CollectReply() {
    rxTimedOut_ = false;
    rxLen_ = 0;
    uint16_t expectedLength = kUnframedLength;
    bool maybeEcho = true;  // every byte so far repeats the request
    while (!rxTimedOut_ && rxLen_ < expectedLength) {
        const int timeoutMs = rxLen_ == 0 ? replyTimeoutMs_ : ByteTimeoutMs;
        const uint8_t byte = ReadByteOrEnd(timeoutMs, BytesOnTheirWay(expectedLength));
        if (rxTimedOut_) break;
        rxBuf_[rxLen_++] = byte;
        NoteByteTiming();
        if (maybeEcho && byte != tx_.TxBuf[rxLen_ - 1]) maybeEcho = false;
        if (!maybeEcho) replyBytesArrived_ = true;
        if (maybeEcho && rxLen_ == tx_.TxLen) {
            Tell(FrameKind::EchoSkipped, rxBuf_.data(), rxLen_);
            rxLen_ = 0;
            maybeEcho = false;
            expectedLength = kUnframedLength;
            continue;
        }
        if (rxLen_ == 3) expectedLength = ExpectedReplyLength(rxBuf_);
        if (!maybeEcho && rxLen_ == expectedLength && LateAnswerCollected()) {
            Tell(FrameKind::LateReply, rxBuf_.data(), rxLen_);
            rxLen_ = 0;
            expectedLength = kUnframedLength;
            continue;
        }
        // The start of the echo of a longer request frames like a reply, but
        // its CRC does not hold: it is the echo under way.
        if (maybeEcho && rxLen_ >= expectedLength &&
            ModbusCrc16(rxBuf_.data(), static_cast<uint8_t>(rxLen_)) != 0) {
            expectedLength = tx_.TxLen;
        }
    }
}

bool ModbusLink::LateAnswerCollected() const {
    if (!sentBefore_ || rxLen_ < 3) return false;
    if (ModbusCrc16(rxBuf_.data(), static_cast<uint8_t>(rxLen_)) != 0) return false;
    return Mismatch(current_) != DamageReason::None &&
           Mismatch(*sentBefore_) == DamageReason::None;
}

// How the frame being collected comes: when its first byte was read, and the
// longest wait for one of the bytes after it.
void ModbusLink::NoteByteTiming() {
    if (rxLen_ == 1) {
        firstByteTickMs_ = clock_.TickCount();
        longestGapMs_ = 0;
    } else {
        longestGapMs_ = std::max(longestGapMs_, lastWaitMs_);
    }
}

// When the unit starts to answer is its own affair; once it has, a reply is
// no shorter than an exception reply until its third byte frames it.
int ModbusLink::BytesOnTheirWay(uint16_t expectedLength) const {
    if (rxLen_ == 0) return 1;
    const int framedLength = rxLen_ < 3 ? kExceptionReplyLength : expectedLength;
    return std::max(framedLength - rxLen_, 1);
}

bool ModbusLink::RememberException(uint8_t functionCode) {
    const bool exception = rxLen_ == kExceptionReplyLength &&
                           rxBuf_[1] == (functionCode | kExceptionFlag) &&
                           ModbusCrc16(rxBuf_.data(), kExceptionReplyLength) == 0;
    if (!exception) return false;
    lastResult_.outcome = LinkOutcome::Exception;
    lastResult_.exceptionCode = rxBuf_[2];
    NoteAttempt({LinkOutcome::Exception, DamageReason::None, rxBuf_[2]});
    Tell(FrameKind::ExceptionReply, rxBuf_.data(), rxLen_, rxBuf_[2]);
    return true;
}

bool ModbusLink::WriteRefused(uint8_t functionCode) const {
    return functionCode == kFnWriteMultiple && lastResult_.outcome == LinkOutcome::Exception;
}

bool ModbusLink::ModbusTransact(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                                uint32_t value) {
    if (busy_) return false;  // asked from inside a running transaction
    BusyGuard guard(busy_);
    current_ = {functionCode, startRegister, count};
    silentAttemptOwed_ = false;

    BuildRequest(tx_, UnitAddress, functionCode, startRegister, count, value);
    const auto length = static_cast<uint8_t>(tx_.TxLen);
    rxBuf_.fill(0);
    rxLen_ = 0;
    replyBytesArrived_ = false;
    functionCode_ = functionCode;
    lastResult_ = {};
    lastResult_.functionCode = functionCode;
    lastResult_.startRegister = startRegister;
    lastResult_.count = count;
    try {
        RunAttempts(functionCode, startRegister, count, length);
    } catch (...) {
        // A failure of the port passes on; the link stays marked good only
        // if the unit had started to answer.
        commsOk_ = replyBytesArrived_;
        throw;
    }
    return true;
}

// Only silence (an exception reply included) is repeated: a damaged reply
// shows that the unit answers. A write the unit refused is not: any request
// ends the unlock the one before gave, so the same write would be refused
// again, and a refused write goes out again only behind an unlock of its own.
void ModbusLink::RunAttempts(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                             uint8_t length) {
    bool replied = false;
    for (uint16_t attempt = 0; attempt < RetryLimit && !replied; ++attempt) {
        if (attempt > 0 && giveWay_ && giveWay_()) break;
        replied = SendRequest(length) > 0;
        if (!attemptSent_ || WriteRefused(functionCode)) break;
        if (!replied) Drain();
    }
    commsOk_ = replied;
    if (!replied) {
        EndWithoutReply();
        return;
    }
    const DamageReason damage = ReplyDamage(functionCode, startRegister, count);
    const bool good = damage == DamageReason::None;
    const LinkOutcome outcome = good ? LinkOutcome::Good : LinkOutcome::Damaged;
    NoteAttempt({outcome, damage});
    Tell(good ? FrameKind::Reply : FrameKind::DamagedReply, rxBuf_.data(), rxLen_, 0, damage);
    lastResult_.outcome = outcome;
    lastResult_.exceptionCode = 0;
    lastResult_.damage = damage;
    if (!good) return;
    replyAddress_ = rxBuf_[0];  // the unit's own address
    lastResult_.replyAddress = rxBuf_[0];
    lastResult_.reply = rxBuf_;
    lastResult_.replyLength = rxLen_;
}

// A good reply carries its correct CRC (0 when the CRC runs over all of it)
// and matches its request: the same function (noise ahead of a reply can make
// a frame of another shape whose CRC holds by chance), a read's byte count
// for the registers asked, a write's echo of register and count. Returns why
// it is not good, DamageReason::None for a good one.
DamageReason ModbusLink::ReplyDamage(uint8_t functionCode, uint16_t startRegister,
                                     uint16_t count) const {
    if (ReplyOutgrowsBuffer(rxBuf_)) return DamageReason::TooLong;
    if (ModbusCrc16(rxBuf_.data(), static_cast<uint8_t>(rxLen_)) != 0) return DamageReason::Crc;
    return Mismatch({functionCode, startRegister, count});
}

DamageReason ModbusLink::Mismatch(const RequestShape& request) const {
    if (rxBuf_[1] != request.functionCode) return DamageReason::WrongFunction;
    if (request.functionCode == kFnReadHolding && rxBuf_[2] != 2 * request.count) {
        return DamageReason::WrongByteCount;
    }
    if (request.functionCode == kFnWriteMultiple &&
        (WordAt(rxBuf_, 2) != request.startRegister || WordAt(rxBuf_, 4) != request.count)) {
        return DamageReason::WrongEcho;
    }
    return DamageReason::None;
}

// An attempt that got no byte has a row of its own, stamped when it timed
// out; the last one's row is the transaction's end.
void ModbusLink::TellSilentAttempt() {
    silentAttemptOwed_ = false;
    if (observer_ == nullptr) return;
    LinkFrame frame;
    frame.kind = FrameKind::SilentAttempt;
    frame.tickMs = silentAttemptTick_;
    observer_->FrameSeen(frame);
}

// The end's row says how many attempts went unanswered; a transaction that
// ended on an exception reply has that reply as its end. A request that did
// not go out says why, and made no attempt.
void ModbusLink::EndWithoutReply() {
    silentAttemptOwed_ = false;
    const NotSentReason whyNotSent = attemptSent_ ? NotSentReason::None : WhyNotUsable();
    if (lastResult_.attemptCount > 0) downReason_ = NotSentReason::AfterNoReply;
    if (lastResult_.outcome == LinkOutcome::NoReply && lastResult_.attemptCount > 0) {
        LinkFrame end;
        end.kind = FrameKind::NoReply;
        end.attempts = lastResult_.attemptCount;
        TellFrame(std::move(end));
    }
    if (whyNotSent != NotSentReason::None) {
        LinkFrame notSent;
        notSent.kind = FrameKind::NotSent;
        notSent.bytes.assign(tx_.TxBuf.data(), tx_.TxBuf.data() + tx_.TxLen);
        notSent.notSent = whyNotSent;
        TellFrame(std::move(notSent));
    }
}

void ModbusLink::NoteAttempt(const AttemptResult& attempt) {
    if (lastResult_.attemptCount < lastResult_.attempts.size()) {
        lastResult_.attempts[lastResult_.attemptCount++] = attempt;
    }
}

TransactionResult ModbusLink::Transact(uint8_t functionCode, uint16_t startRegister,
                                       uint16_t count, uint32_t value) {
    if (!ModbusTransact(functionCode, startRegister, count, value)) {
        TransactionResult refused;
        refused.functionCode = functionCode;
        refused.startRegister = startRegister;
        refused.count = count;
        return refused;
    }
    return lastResult_;
}

void ModbusLink::Tell(FrameKind kind, const uint8_t* bytes, int length, uint8_t exceptionCode,
                      DamageReason damage) {
    if (observer_ == nullptr) {
        lastResult_.endTickMs = clock_.TickCount();
        return;
    }
    LinkFrame frame{kind, 0, std::vector<uint8_t>(bytes, bytes + length), exceptionCode, damage};
    if (kind == FrameKind::Request) {
        frame.strayBytes = static_cast<uint16_t>(std::min(strayBytes_, 0xFFFF));
        frame.replyTimeoutMs = static_cast<uint16_t>(replyTimeoutMs_);
    } else if (length > 0) {
        frame.firstByteTickMs = firstByteTickMs_;
        frame.longestGapMs = static_cast<uint16_t>(std::min(longestGapMs_, 0xFFFF));
    }
    TellFrame(std::move(frame));
}

void ModbusLink::TellFrame(LinkFrame frame) {
    lastResult_.endTickMs = clock_.TickCount();
    if (observer_ == nullptr) return;
    frame.tickMs = lastResult_.endTickMs;
    observer_->FrameSeen(frame);
}

void ModbusLink::Pause(uint32_t ms) {
    clock_.Sleep(ms);
}
