// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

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
    // The longest wait between two bytes of a reply.
    static constexpr int ByteTimeoutMs = 100;
    // The wait for a reply's first byte: the reply time-out, within its range.
    static constexpr int DefaultReplyTimeoutMs = 100;
    static constexpr int MinReplyTimeoutMs = 10;
    static constexpr int MaxReplyTimeoutMs = 10'000;
    static constexpr int DrainQuietMs = 50;

    // The link's results are decoded elsewhere: the poll cycle hands them to
    // the window's thread.
    ModbusLink(SerialPort& port, Clock& clock);

    // How long a request waits for the first byte of its reply, brought into
    // the range above. Set while no transaction runs.
    void SetReplyTimeoutMs(int ms);
    int ReplyTimeoutMs() const { return replyTimeoutMs_; }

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
    // A request as its reply must answer it.
    struct RequestShape {
        uint8_t functionCode = 0;
        uint16_t startRegister = 0;
        uint16_t count = 0;
        friend bool operator==(const RequestShape&, const RequestShape&) = default;
    };

    bool LinkUsable() const;
    NotSentReason WhyNotUsable() const;
    uint8_t ReadByteTimed(int timeoutMs, int bytesToCome = 1);
    uint8_t ReadByteOrEnd(int timeoutMs, int bytesToCome = 1);
    // Returns how many bytes it discarded.
    int Drain();
    void NoteByteTiming();
    uint16_t SendRequest(uint8_t length);
    void CollectReply();
    // The frame collected so far is whole, sound and answers the request
    // sent before the running one, not the running one.
    bool LateAnswerCollected() const;
    int BytesOnTheirWay(uint16_t expectedLength) const;
    bool RememberException(uint8_t functionCode);
    bool WriteRefused(uint8_t functionCode) const;
    void RunAttempts(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                     uint8_t length);
    DamageReason ReplyDamage(uint8_t functionCode, uint16_t startRegister, uint16_t count) const;
    // How rxBuf_'s reply fails to answer `request`; DamageReason::None when it answers it.
    DamageReason Mismatch(const RequestShape& request) const;
    // The row of an attempt that got no byte, once the request goes again.
    void TellSilentAttempt();
    // How a transaction that got no good reply ends.
    void EndWithoutReply();
    // Adds one attempt's end to the running transaction's result.
    void NoteAttempt(const AttemptResult& attempt);
    // Notes when the frame was seen, as the transaction's end so far, and
    // hands it to the observer, if there is one.
    void Tell(FrameKind kind, const uint8_t* bytes, int length, uint8_t exceptionCode = 0,
              DamageReason damage = DamageReason::None);
    // The same for a frame made whole by the caller, stamped now.
    void TellFrame(LinkFrame frame);

    SerialPort& port_;
    Clock& clock_;
    int replyTimeoutMs_ = DefaultReplyTimeoutMs;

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
    bool attemptSent_ = false;        // the last attempt's request went out
    // The last attempt got no byte; its row waits to know whether the request goes again.
    bool silentAttemptOwed_ = false;
    uint32_t silentAttemptTick_ = 0;  // when that attempt timed out
    // Why commsOk_ is false.
    NotSentReason downReason_ = NotSentReason::PortClosed;
    // The running transaction's request, and the one that went out before it,
    // if another: a reply to that one may still come.
    RequestShape current_;
    std::optional<RequestShape> sentBefore_;
    std::optional<RequestShape> lastSent_;
    uint8_t functionCode_ = 0;        // of the running transaction
    TransactionResult lastResult_;    // of the last transaction that ran
    LinkObserver* observer_ = nullptr;
    std::function<bool()> giveWay_;
};
