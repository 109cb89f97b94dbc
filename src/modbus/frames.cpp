// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/frames.h"

#include <algorithm>

namespace {

// A read reply is its data plus address, function code, byte count and 2 CRC bytes.
constexpr int kReadReplyOverhead = 5;
constexpr uint16_t kWriteReplyLength = 8;

// The sum is an int, so a byte count of 255 gives 260 instead of wrapping, and both callers can
// compare it with 255.
int AnnouncedReadReplyLength(const FrameBuffer& rx) {
    return rx[2] + kReadReplyOverhead;
}

}  // namespace

void TxFrame::TxAppendByte(uint8_t b) {
    // The modulo keeps the index inside TxBuf even when TxLen was set from outside to 256 or more.
    TxBuf[TxLen % TxBuf.size()] = b;
    ++TxLen;
    if (TxLen >= TxBuf.size()) TxLen = 0;
}

void TxFrame::TxAppendWord(uint16_t v) {
    TxAppendByte(static_cast<uint8_t>(v >> 8));
    TxAppendByte(static_cast<uint8_t>(v & 0xFFu));
}

void TxFrame::TxAppendLong(uint32_t v) {
    TxAppendWord(static_cast<uint16_t>(v >> 16));
    TxAppendWord(static_cast<uint16_t>(v & 0xFFFFu));
}

void BuildRequest(TxFrame& tx, uint8_t unitAddress, uint8_t functionCode, uint16_t startRegister,
                  uint16_t count, uint32_t value) {
    tx.TxLen = 0;
    tx.TxAppendByte(unitAddress);
    tx.TxAppendByte(functionCode);
    tx.TxAppendWord(startRegister);
    if (functionCode == kFnReadHolding) {
        tx.TxAppendWord(count);
    } else if (functionCode == kFnWriteMultiple) {
        tx.TxAppendWord(count);
        tx.TxAppendByte(static_cast<uint8_t>(2 * count));
        if (count == 1) tx.TxAppendWord(static_cast<uint16_t>(value & 0xFFFFu));
        if (count == 2) tx.TxAppendLong(value);
    }
}

uint16_t ModbusCrc16(const uint8_t* data, uint8_t length) {
    uint8_t hi = 0xFF;
    uint8_t lo = 0xFF;
    for (unsigned n = 0; n < length; ++n) {
        // hi meets the next data byte and ends up first on the wire: the single byte 00 looks up
        // entry FF (40 in both tables) and gives BF40.
        const uint8_t i = hi ^ data[n];
        hi = lo ^ kCrcTables.highOrder[i];
        lo = kCrcTables.lowOrder[i];
    }
    return static_cast<uint16_t>(hi << 8 | lo);
}

uint16_t ExpectedReplyLength(const FrameBuffer& rx) {
    // An exception reply gets 8 here too, so its 5 bytes end in a time-out, after which
    // SendRequest recognises them.
    if (rx[1] != kFnReadHolding) return kWriteReplyLength;
    return static_cast<uint16_t>(std::min<int>(AnnouncedReadReplyLength(rx), kUnframedLength));
}

bool ReplyOutgrowsBuffer(const FrameBuffer& rx) {
    // Tests the uncapped sum, since ExpectedReplyLength hides the excess: 250 data bytes make 255
    // and fit, 251 make 256 and do not.
    return rx[1] == kFnReadHolding && AnnouncedReadReplyLength(rx) > kUnframedLength;
}

// Data starts after three header bytes, two bytes to a register: with blockStart 100, register 102
// is read from indexes 7 and 8.
uint32_t RegValue(const FrameBuffer& rx, uint16_t blockStart, uint16_t reg, uint8_t count) {
    // Registers before the block or past the buffer's end read as 0 rather
    // than reaching outside RxBuf.
    const int first = 3 + 2 * (static_cast<int>(reg) - static_cast<int>(blockStart));
    uint32_t value = 0;
    for (int index = first; index < first + 2 * count; ++index) {
        const bool inside = index >= 0 && index < static_cast<int>(rx.size());
        value = (value << 8) + (inside ? rx[index] : 0u);
    }
    return value;
}
