// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

#include "modbus/frames.h"
#include "modbus/transaction.h"

class Clock;
class SerialPort;

// The one Modbus RTU link to the unit, master side. Owns the request and reply
// buffers and the link flags; talks to the port and a clock, and waits on the
// port for the bytes of a reply. A transaction's outcome is one value, never an
// exception; only failures of the port itself are thrown (PortError).
class ModbusLink final : public Transactor {
public:
    static constexpr uint8_t UnitAddress = 0;  // every request goes to 0
    static constexpr uint16_t RetryLimit = kMaxAttempts;
    static constexpr int ByteTimeoutMs = 100;
    static constexpr int DrainQuietMs = 50;

    // The link's results are decoded elsewhere: the poll cycle hands them to
    // the window's thread.
    ModbusLink(SerialPort& port, Clock& clock);

    // One whole transaction; its outcome is LastResult(). A call made while
    // another transaction is running (from an observer) is refused: it
    // returns false and changes nothing.
    bool ModbusTransact(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                        uint32_t value);
    const TransactionResult& LastResult() const { return lastResult_; }

    // Transactor: one whole transaction and its outcome as one value; a
    // transaction the link refused to start counts as no reply.
    TransactionResult Transact(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                               uint32_t value) override;
    void Pause(uint32_t ms) override;
    // Discards input until the line has been quiet for 50 ms. Does nothing
    // while a transaction is running.
    void DrainInput() override;

    // The port is open and the link may send: the poll tick once it found
    // the port, the baud-rate detection before each attempt.
    void MarkUsable();
    // The port has gone: nothing is sent until MarkUsable.
    void MarkDown();
    // The port is in use and the last transaction got reply bytes (a damaged
    // reply included); while false a transaction sends nothing.
    bool CommsOk() const { return commsOk_; }
    // The unit's own slave address, from the latest good reply; 0 before one.
    uint8_t ReplyAddress() const { return replyAddress_; }
    bool InTransaction() const { return busy_; }

    // Told of every frame from now on; nullptr for none. The observer must
    // outlive the link or be taken off first.
    void SetObserver(LinkObserver* observer) { observer_ = observer; }
    // Asked before each repeated attempt: true ends the transaction there as
    // no reply, so that a command someone waits for need not sit out the
    // attempts of a poll that gets no answer. Asked on the link's thread.
    void SetGiveWay(std::function<bool()> giveWay) { giveWay_ = std::move(giveWay); }

private:
    bool LinkUsable() const;
    uint8_t ReadByteTimed(int timeoutMs, int bytesToCome = 1);
    uint8_t ReadByteOrEnd(int timeoutMs, int bytesToCome = 1);
    // Returns how many bytes it discarded.
    int Drain();
    void NoteByteTiming();
    uint16_t SendRequest(uint8_t length);
    void CollectReply();
    int BytesOnTheirWay(uint16_t expectedLength) const;
    bool RememberException(uint8_t functionCode);
    bool WriteRefused(uint8_t functionCode) const;
    void RunAttempts(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                     uint8_t length);
    DamageReason ReplyDamage(uint8_t functionCode, uint16_t startRegister, uint16_t count) const;
    // Adds one attempt's end to the running transaction's result.
    void NoteAttempt(const AttemptResult& attempt);
    // Notes when the frame was seen, as the transaction's end so far, and
    // hands it to the observer, if there is one.
    void Tell(FrameKind kind, const uint8_t* bytes, int length, uint8_t exceptionCode = 0,
              DamageReason damage = DamageReason::None);

    SerialPort& port_;
    Clock& clock_;

    TxFrame tx_;
    FrameBuffer rxBuf_{};
    uint16_t rxLen_ = 0;
    bool commsOk_ = false;
    bool rxTimedOut_ = false;
    int knownWaiting_ = 0;  // bytes the port said were waiting, not yet read
    // How the frame being collected comes, for the observer: how long the read of the last byte
    // waited, when the first byte was read, the longest wait after it; and the bytes discarded
    // before the request went.
    int lastWaitMs_ = 0;
    uint32_t firstByteTickMs_ = 0;
    int longestGapMs_ = 0;
    int strayBytes_ = 0;
    uint8_t replyAddress_ = 0;
    bool busy_ = false;
    bool replyBytesArrived_ = false;  // in the running transaction, echoes not counted
    uint8_t functionCode_ = 0;        // of the running transaction
    TransactionResult lastResult_;    // of the last transaction that ran
    LinkObserver* observer_ = nullptr;
    std::function<bool()> giveWay_;
};
