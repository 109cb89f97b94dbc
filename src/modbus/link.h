#pragma once

#include <cstdint>

#include "modbus/frames.h"
#include "modbus/transaction.h"
#include "platform/port_exists.h"

class Clock;
class EventPump;
class SerialPort;

// What the link tells the rest of the tool about a good reply.
class LinkListener {
public:
    virtual ~LinkListener() = default;
    // Called after every reply that passed its checks, before the poll phase
    // is looked at.
    virtual void DecodeBlock(uint16_t blockStart, uint8_t functionCode, uint16_t count) = 0;
    // The last two reads of the info block gave the same serial number.
    virtual bool SerialConfirmed() const = 0;
};

// The one Modbus RTU link to the unit, master side. Owns the request and reply
// buffers and the link flags; talks to the port, a clock and an event pump.
// A transaction's outcome is its flags and the poll phase, never an exception;
// only failures of the port itself are thrown (PortError).
class ModbusLink final : public Transactor {
public:
    static constexpr uint8_t UnitAddress = 0;  // every request goes to 0
    static constexpr uint16_t RetryLimit = 3;
    static constexpr int ByteTimeoutMs = 100;
    static constexpr int DrainQuietMs = 50;

    // pollPhase is the poll timer's phase, which every transaction moves.
    ModbusLink(SerialPort& port, Clock& clock, EventPump& pump, LinkListener& listener,
               int& pollPhase);

    // One whole transaction. A call made while another transaction is still
    // waiting for bytes is refused: it returns false and changes nothing.
    // Returns true when it ran; its outcome is in the flags and the phase.
    bool ModbusTransact(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                        uint32_t value);
    // One byte, or 0 with RxTimedOut set when none came within timeoutMs of
    // the call. Returns 0 at once while the link is down or RxTimedOut is set.
    uint8_t ReadByteTimed(int timeoutMs);
    // Discards input until the line has been quiet for 50 ms. Does nothing
    // while a transaction is running.
    void DrainInput() override;
    // Sends the first `length` bytes of TxBuf (plus its CRC when asked) and
    // collects the reply; returns its length, 0 for none. A step of
    // ModbusTransact: handlers call ModbusTransact, never this.
    uint16_t SendRequest(uint8_t length, bool appendCrc);

    bool InTransaction() const { return busy_; }

    // Transactor: one whole transaction and its outcome as one value; a
    // transaction the link refused to start counts as no reply.
    TransactionResult Transact(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                               uint32_t value) override;
    void Pause(uint32_t ms) override;

    // Told of every frame and every transaction's end from now on; nullptr
    // for none. The observer must outlive the link or be taken off first.
    void SetObserver(LinkObserver* observer) { observer_ = observer; }

    // Link state, shared with the handlers that drive the link.
    TxFrame Tx;
    FrameBuffer RxBuf{};
    uint16_t RxLen = 0;
    uint16_t BlockStart = 0;
    bool CommsOk = false;
    bool RxTimedOut = false;
    uint16_t ReplyAddress = 0;

private:
    bool LinkUsable() const;
    uint8_t ReadByteOrEnd(int timeoutMs);
    void Drain();
    void RunAttempts(uint8_t functionCode, uint16_t count, uint8_t length);
    bool IsGoodReply(uint8_t functionCode) const;
    // Hands one frame to the observer, if there is one.
    void Tell(FrameKind kind, const uint8_t* bytes, int length);

    SerialPort& port_;
    Clock& clock_;
    EventPump& pump_;
    LinkListener& listener_;
    int& pollPhase_;
    bool busy_ = false;
    bool replyBytesArrived_ = false;  // in the running transaction
    TransactionResult lastResult_;    // of the last transaction that ran
    LinkObserver* observer_ = nullptr;
};
