// SPDX-License-Identifier: GPL-3.0-or-later
#include "rtu_slave.h"

#include <algorithm>

#include "modbus/frames.h"
#include "unit/register_map.h"

namespace {

// Plays a Modbus RTU unit: collects line bytes into requests, serves them from the unit model and
// dresses the replies with the configured faults. Receive cuts the byte stream into frames,
// AnswerFrame filters and serves each one, and PutFaults adds the CRC and the damage by chance.
// Damage aimed at one reply comes last. The fault decisions share one seeded generator, so the
// order of the rolls is part of what makes a run repeatable.
uint16_t Word(const std::vector<uint8_t>& frame, size_t at) {
    return static_cast<uint16_t>(frame[at] << 8 | frame[at + 1]);
}

// High byte first, as Modbus sends its registers: 0x1234 goes out as 12 34.
void AppendWord(std::vector<uint8_t>& bytes, uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v));
}

// The CRC goes low byte first; ModbusCrc16 packs that byte high. A frame
// longer than 255 bytes (only the oversize fault makes one) carries the CRC
// of its first 255 bytes, which no receiver can check anyway.
void AppendCrc(std::vector<uint8_t>& bytes) {
    const auto length = static_cast<uint8_t>(std::min<size_t>(bytes.size(), 255));
    AppendWord(bytes, ModbusCrc16(bytes.data(), length));
}

// A CRC run over a frame with its own CRC at the end comes to 0. The size is tested first because
// a longer one would not fit the uint8_t length.
bool CrcIsGood(const std::vector<uint8_t>& frame) {
    return frame.size() <= 255 &&
           ModbusCrc16(frame.data(), static_cast<uint8_t>(frame.size())) == 0;
}

std::vector<uint8_t> ExceptionReply(uint8_t address, uint8_t functionCode, ExceptionCode code) {
    return {address, static_cast<uint8_t>(functionCode | 0x80), static_cast<uint8_t>(code)};
}

}  // namespace

// Gives 0 while the length is still open, which never equals the size of a buffer that holds a
// byte. A write of two registers has byte count 4, so 7 + 4 + 2 CRC bytes = 13.
size_t RequestLength(const std::vector<uint8_t>& head) {
    if (head.size() < 2) return 0;
    if (head[1] != kFnWriteMultiple) return 8;
    return head.size() < 7 ? 0 : 9 + head[6];
}

// Ten bits per byte on the wire: start, eight data, stop. At 9600 baud that is about 1.04 ms.
double ByteTimeMs(uint32_t bitsPerSecond) {
    return 10.0 * 1000.0 / bitsPerSecond;
}

// Times add up from the start of the reply. Unpaced, only pauses count: 0, 0, 150 gives 0, 0, 150.
// It needs one pause per byte.
std::vector<double> ReplyByteTimesMs(const Reply& reply, uint32_t bitsPerSecond, bool paced) {
    const double byteMs = paced ? ByteTimeMs(bitsPerSecond) : 0;
    std::vector<double> times(reply.bytes.size());
    double t = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        t += reply.pauseBeforeMs[i] + byteMs;
        times[i] = t;
    }
    return times;
}

RtuSlave::RtuSlave(UnitModel& model, uint32_t seed)
    : model_(model), dice_(seed), lineRate_(model.LineRate()) {}

std::vector<Reply> RtuSlave::Receive(const uint8_t* data, size_t count, uint32_t nowMs) {
    // Unsigned subtraction keeps the gap right when the tick counter wraps.
    if (!pending_.empty() && nowMs - lastByteMs_ > kFrameGapMs) pending_.clear();
    lastByteMs_ = nowMs;
    std::vector<Reply> replies;
    for (size_t i = 0; i < count; ++i) {
        pending_.push_back(data[i]);
        if (pending_.size() != RequestLength(pending_)) continue;
        const std::vector<uint8_t> frame = std::move(pending_);
        pending_.clear();
        if (auto reply = AnswerFrame(frame)) {
            replies.push_back(std::move(*reply));
        } else {
            // No last byte will leave the line for this frame, so the rate is taken over here.
            ReplyGone();
        }
    }
    return replies;
}

// Until this call lineRate_ keeps the old rate, so the reply to a request that changes the rate
// still goes out at the old one.
void RtuSlave::ReplyGone() {
    lineRate_ = model_.LineRate();
}

std::optional<Reply> RtuSlave::AnswerFrame(const std::vector<uint8_t>& frame) {
    if (!CrcIsGood(frame)) return std::nullopt;
    // The reply carries the address the unit had when the request came in,
    // also when that request changes it.
    const uint8_t own = model_.SlaveAddress();
    if (frame[0] != 0 && frame[0] != own) return std::nullopt;
    // Rolled before the model is touched: a lost request must change nothing.
    if (dice_.Roll(faults_.silence)) return std::nullopt;

    std::vector<uint8_t> reply;
    const bool exception = dice_.Roll(faults_.exception);
    if (exception) {
        model_.Refuse();
        reply = ExceptionReply(own, frame[1], ExceptionCode::DeviceFailure);
    } else {
        reply = Serve(frame, own);
    }
    // An exception reply has the top bit set in its function code, so it never counts as a read
    // reply.
    const bool isReadReply = reply[1] == kFnReadHolding;
    // Counted before AimedAt compares, so the first reply is number 1.
    ++repliesSent_;
    const bool aimed = AimedAt(frame);
    Reply put = PutFaults(std::move(reply), isReadReply, exception);
    const FaultSettings::AimedDamage& damage = faults_.aimed;
    // The index counts bytes as they go out, stray ones in front included; past the end, nothing
    // is damaged.
    if (aimed && damage.byteIndex < put.bytes.size()) {
        put.bytes[damage.byteIndex] ^= damage.mask;
        put.faults.aimed = true;
    }
    return put;
}

bool RtuSlave::AimedAt(const std::vector<uint8_t>& frame) {
    const FaultSettings::AimedDamage& damage = faults_.aimed;
    if (damage.nthReply != 0 && damage.nthReply == repliesSent_) return true;
    // The master asking who the unit is between the write and its read-back
    // reads the info block: that is no read-back.
    if (damage.readBack && frame[1] == kFnReadHolding && readBackDue_ &&
        Word(frame, 2) != reg::kInfoBlock) {
        // Used up by one read, so later reads come back whole until the next stored write.
        readBackDue_ = false;
        return true;
    }
    return damage.registerNumber != 0 && Word(frame, 2) == damage.registerNumber;
}

// Writes of the unlock and of the output command always go through; the
// faults of a unit that will not take its configuration strike the others.
ExceptionCode RtuSlave::WriteRegisters(uint16_t start, const std::vector<uint16_t>& values) {
    const bool configuration = start != reg::kWriteUnlock && start != reg::kOutputCommand;
    if (configuration && faults_.refuseWrites) {
        model_.Refuse();
        return ExceptionCode::DeviceFailure;
    }
    if (configuration && faults_.ignoreWrites) {
        model_.Refuse();
        return ExceptionCode::None;
    }
    std::vector<uint16_t> stored = values;
    if (configuration && faults_.storeOther) stored.back() ^= 1;  // the low word of a pair
    const ExceptionCode code = model_.Write(start, stored);
    if (configuration && code == ExceptionCode::None) readBackDue_ = true;
    return code;
}

Reply EchoOf(const uint8_t* data, size_t count) {
    Reply echo{std::vector<uint8_t>(data, data + count), {}, {}};
    echo.pauseBeforeMs.assign(count, 0);
    return echo;
}

// The reply without its CRC.
std::vector<uint8_t> RtuSlave::Serve(const std::vector<uint8_t>& frame, uint8_t address) {
    const uint8_t function = frame[1];
    const uint16_t start = Word(frame, 2);
    const uint16_t count = Word(frame, 4);
    ExceptionCode code;
    std::vector<uint16_t> values;
    if (function == kFnReadHolding) {
        code = model_.Read(start, count, values);
    } else if (function == kFnWriteMultiple) {
        // 123 registers make a 255-byte frame, the longest CrcIsGood takes. The byte count must
        // agree, since it set the frame's length and the loop below reads by count.
        if (count < 1 || count > 123 || frame[6] != 2 * count) {
            model_.Refuse();
            code = ExceptionCode::IllegalDataValue;
        } else {
            for (uint16_t i = 0; i < count; ++i) values.push_back(Word(frame, 7 + 2 * i));
            code = WriteRegisters(start, values);
        }
    } else {
        model_.Refuse();
        code = ExceptionCode::IllegalFunction;
    }
    if (code != ExceptionCode::None) return ExceptionReply(address, function, code);

    std::vector<uint8_t> reply = {address, function};
    if (function == kFnReadHolding) {
        reply.push_back(static_cast<uint8_t>(2 * count));
        for (uint16_t v : values) AppendWord(reply, v);
    } else {
        AppendWord(reply, start);
        AppendWord(reply, count);
    }
    return reply;
}

Reply RtuSlave::PutFaults(std::vector<uint8_t> bytes, bool isReadReply, bool isException) {
    ReplyFaults put;
    put.exception = isException;
    put.oversize = isReadReply && dice_.Roll(faults_.oversize);
    if (put.oversize) {
        const auto byteCount = static_cast<uint8_t>(251 + dice_.Below(5));
        bytes[2] = byteCount;
        bytes.resize(3 + byteCount, 0);
    }
    // After the oversize padding, so the CRC is computed over it, and before the damage, so that
    // the CRC no longer fits.
    AppendCrc(bytes);
    put.badCrc = dice_.Roll(faults_.badCrc);
    if (put.badCrc) {
        // The mask is 1..255, never 0, so the chosen byte always changes.
        bytes[dice_.Below(static_cast<uint32_t>(bytes.size()))] ^= 1 + dice_.Below(255);
    }
    put.shortReply = dice_.Roll(faults_.shortReply);
    if (put.shortReply) {
        // Keeps at least one byte and drops at least one: of 8 bytes, 1..7 remain.
        bytes.resize(1 + dice_.Below(static_cast<uint32_t>(bytes.size() - 1)));
    }
    Reply reply{std::move(bytes), {}, {}};
    reply.pauseBeforeMs.assign(reply.bytes.size(), 0);
    put.gap = dice_.Roll(faults_.gap);
    // Set before stray bytes go in front, so the pause stays with the last byte left after any
    // cut.
    if (put.gap) reply.pauseBeforeMs.back() = faults_.gapMs;
    put.stray = dice_.Roll(faults_.stray);
    if (put.stray) {
        const uint32_t n = 1 + dice_.Below(4);
        for (uint32_t i = 0; i < n; ++i) {
            reply.bytes.insert(reply.bytes.begin(), dice_.Byte());
            reply.pauseBeforeMs.insert(reply.pauseBeforeMs.begin(), 0);
        }
    }
    reply.faults = put;
    return reply;
}
