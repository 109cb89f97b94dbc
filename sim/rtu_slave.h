// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "faults.h"
#include "line_responder.h"
#include "unit_model.h"

// The faults that were put on one reply.
struct ReplyFaults {
    bool exception = false;  // "device failure" in place of the answer (a true frame)
    bool oversize = false;
    bool badCrc = false;
    bool shortReply = false;
    bool gap = false;  // only the timing: the bytes are the unit's
    bool stray = false;
    bool aimed = false;  // the aimed damage struck this reply

    // The bytes on the line differ from the frame the unit built.
    bool BytesAltered() const { return oversize || badCrc || shortReply || stray || aimed; }
};

// One reply as it goes onto the line.
struct Reply {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> pauseBeforeMs;  // extra quiet before each byte; same length as bytes
    ReplyFaults faults;
};

// Milliseconds a byte takes on the line: start bit, 8 data bits, stop bit.
// 9600 baud, 10 bits a byte -> 1.04 ms a byte.
double ByteTimeMs(uint32_t bitsPerSecond);

// When each byte of the reply has fully arrived, in milliseconds from the
// moment the reply starts: paced at the line rate, or all at once (pauses kept).
std::vector<double> ReplyByteTimesMs(const Reply& reply, uint32_t bitsPerSecond, bool paced);

// The unit's Modbus RTU slave: frames the bytes that come off the line, answers
// function 3 and 16 requests addressed to 0 or to its own slave address (always
// with its own address in the reply), and stays silent on a bad CRC or another
// address. The faults switched on in Faults() are put on the replies.
class RtuSlave final : public LineResponder {
public:
    explicit RtuSlave(UnitModel& model, uint32_t seed = 1);

    // Bytes that came off the line at tick nowMs; the replies of the frames
    // they complete, in order. A partial frame followed by more than
    // kFrameGapMs of quiet is dropped.
    std::vector<Reply> Receive(const uint8_t* data, size_t count, uint32_t nowMs) override;

    // The rate the unit's line runs at. A new rate written to register 1017
    // takes effect once the reply to that write has gone: call ReplyGone().
    uint32_t LineRate() const override { return lineRate_; }
    void ReplyGone() override;
    void Advance(uint32_t ms) override { model_.Advance(ms); }
    bool Echoes() const override { return faults_.echo; }

    FaultSettings& Faults() { return faults_; }
    UnitModel& Model() { return model_; }

    static constexpr uint32_t kFrameGapMs = 20;  // well above 3.5 bytes at 2400 baud

private:
    std::optional<Reply> AnswerFrame(const std::vector<uint8_t>& frame);
    std::vector<uint8_t> Serve(const std::vector<uint8_t>& frame, uint8_t address);
    Reply PutFaults(std::vector<uint8_t> reply, bool isReadReply, bool isException);
    bool AimedAt(const std::vector<uint8_t>& frame);
    ExceptionCode WriteRegisters(uint16_t start, const std::vector<uint16_t>& values);

    UnitModel& model_;
    FaultSettings faults_;
    FaultDice dice_;
    uint32_t lineRate_;
    std::vector<uint8_t> pending_;  // bytes of a frame not yet complete
    uint32_t lastByteMs_ = 0;
    uint32_t repliesSent_ = 0;    // counted for the aimed damage
    bool readBackDue_ = false;  // a configuration write was stored; no read since
};

// Length of the request frame whose first bytes are in `head`, 0 while that
// cannot be told yet. Other functions than 16 are taken as 8-byte frames.
size_t RequestLength(const std::vector<uint8_t>& head);

// The request's own bytes as an echoing line hands them back: at once, whole.
Reply EchoOf(const uint8_t* data, size_t count);
