#include "modbus/link.h"

#include <algorithm>

#include "modbus/serial_port.h"
#include "platform/clock.h"
#include "platform/event_pump.h"

namespace {

// Waits are measured on the low 30 bits of the tick count; a wait that spans
// the wrap of those 30 bits is still measured correctly.
constexpr uint32_t kTickMask = (1u << 30) - 1;

int ElapsedMs(uint32_t startTick, uint32_t nowTick) {
    int elapsed = static_cast<int>(nowTick & kTickMask) - static_cast<int>(startTick & kTickMask);
    if (elapsed < 0) elapsed += 1 << 30;
    return elapsed;
}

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

}  // namespace

ModbusLink::ModbusLink(SerialPort& port, Clock& clock, EventPump& pump, LinkListener& listener,
                       int& pollPhase)
    : port_(port), clock_(clock), pump_(pump), listener_(listener), pollPhase_(pollPhase) {}

bool ModbusLink::LinkUsable() const {
    return CommsOk && port_.Connected();
}

uint8_t ModbusLink::ReadByteTimed(int timeoutMs) {
    if (!LinkUsable() || RxTimedOut) return 0;
    const uint32_t start = clock_.TickCount();
    while (port_.InputCount() <= 0) {
        pump_.ProcessMessages();
        clock_.Sleep(1);
        // A handler run by the pump may have closed the port: the wait is over.
        if (!LinkUsable() || ElapsedMs(start, clock_.TickCount()) >= timeoutMs) {
            RxTimedOut = true;
            return 0;
        }
    }
    return port_.ReadByte();
}

// ReadByteTimed for the collecting loops: a link that has gone down counts as
// a time-out, so those loops always end.
uint8_t ModbusLink::ReadByteOrEnd(int timeoutMs) {
    if (!LinkUsable()) {
        RxTimedOut = true;
        return 0;
    }
    return ReadByteTimed(timeoutMs);
}

void ModbusLink::DrainInput() {
    if (busy_) return;  // the line belongs to the transaction that is waiting
    BusyGuard guard(busy_);
    Drain();
}

void ModbusLink::Drain() {
    if (!LinkUsable()) return;
    RxTimedOut = false;
    while (!RxTimedOut) ReadByteOrEnd(DrainQuietMs);
    RxTimedOut = false;
    RxLen = 0;
}

uint16_t ModbusLink::SendRequest(uint8_t length, bool appendCrc) {
    if (!LinkUsable()) return 0;
    if (appendCrc) {
        // The CRC goes right after the request in wire order; the same length
        // therefore always sends the same frame.
        Tx.TxLen = length;
        Tx.TxAppendWord(ModbusCrc16(Tx.TxBuf.data(), length));
    }
    if (port_.InputCount() > 0) Drain();
    if (!LinkUsable()) return 0;  // the port went away while stray input was drained
    const int sentLength = std::min<int>(Tx.TxLen, static_cast<int>(Tx.TxBuf.size()));
    port_.Write(Tx.TxBuf.data(), sentLength);
    Tell(FrameKind::Request, Tx.TxBuf.data(), sentLength);

    RxTimedOut = false;
    RxLen = 0;
    uint16_t expectedLength = kUnframedLength;
    while (!RxTimedOut && RxLen < expectedLength) {
        const uint8_t byte = ReadByteOrEnd(ByteTimeoutMs);
        if (RxTimedOut) break;
        RxBuf[RxLen++] = byte;
        replyBytesArrived_ = true;
        if (RxLen == 3) expectedLength = ExpectedReplyLength(RxBuf);
    }
    // A reply that stopped short counts as none; its bytes stay in RxBuf.
    if (RxTimedOut) {
        if (RxLen > 0) Tell(FrameKind::DamagedReply, RxBuf.data(), RxLen);
        RxLen = 0;
    }
    return RxLen;
}

bool ModbusLink::ModbusTransact(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                                uint32_t value) {
    if (busy_) return false;  // called by a handler while a transaction waits
    BusyGuard guard(busy_);

    BuildRequest(Tx, UnitAddress, functionCode, startRegister, count, value);
    BlockStart = startRegister;
    const auto length = static_cast<uint8_t>(Tx.TxLen);
    RxBuf.fill(0);
    RxLen = 0;
    replyBytesArrived_ = false;
    lastResult_ = {};
    try {
        RunAttempts(functionCode, count, length);
    } catch (...) {
        // A failure of the port (or of a handler) passes on; the link stays
        // marked good only if the unit had started to answer.
        CommsOk = replyBytesArrived_;
        throw;
    }
    if (observer_ != nullptr) observer_->TransactionEnded(lastResult_);
    return true;
}

// Only silence is repeated: a damaged reply shows that the unit answers.
void ModbusLink::RunAttempts(uint8_t functionCode, uint16_t count, uint8_t length) {
    bool replied = false;
    for (uint16_t attempt = 0; attempt < RetryLimit && !replied; ++attempt) {
        replied = SendRequest(length, true) > 0;
        if (!replied) Drain();
    }
    if (!replied) Tell(FrameKind::NoReply, nullptr, 0);
    if (replied) {
        ReplyAddress = RxBuf[0];  // the unit's own address, also from a damaged reply
        const bool good = IsGoodReply(functionCode);
        Tell(good ? FrameKind::Reply : FrameKind::DamagedReply, RxBuf.data(), RxLen);
        lastResult_.outcome = good ? LinkOutcome::Good : LinkOutcome::Damaged;
        if (good) {
            lastResult_.replyAddress = RxBuf[0];
            lastResult_.reply = RxBuf;
            lastResult_.replyLength = RxLen;
            listener_.DecodeBlock(BlockStart, functionCode, count);
            if (listener_.SerialConfirmed()) ++pollPhase_;
            CommsOk = true;
            return;
        }
    }
    CommsOk = replied;
    pollPhase_ = 0;
}

// A frame that carries its correct CRC gives 0 when the CRC runs over all of
// it. It must also carry the function code of the request: noise ahead of a
// reply makes a frame of the wrong shape whose CRC holds by chance (one in
// 65536), and the unit itself always answers with the function it was asked.
bool ModbusLink::IsGoodReply(uint8_t functionCode) const {
    return RxBuf[1] == functionCode &&
           ModbusCrc16(RxBuf.data(), static_cast<uint8_t>(RxLen)) == 0 &&
           !ReplyOutgrowsBuffer(RxBuf);
}

TransactionResult ModbusLink::Transact(uint8_t functionCode, uint16_t startRegister,
                                       uint16_t count, uint32_t value) {
    if (!ModbusTransact(functionCode, startRegister, count, value)) return {};
    return lastResult_;
}

void ModbusLink::Tell(FrameKind kind, const uint8_t* bytes, int length) {
    if (observer_ == nullptr) return;
    LinkFrame frame{kind, clock_.TickCount(), std::vector<uint8_t>(bytes, bytes + length)};
    observer_->FrameSeen(frame);
}

void ModbusLink::Pause(uint32_t ms) {
    clock_.Sleep(ms);
}
