// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// Byte level of the Modbus RTU exchange with the unit: request building, the
// CRC-16 that ends every frame, the length rule of replies, register values.

inline constexpr uint8_t kFnReadHolding = 3;
inline constexpr uint8_t kFnWriteMultiple = 16;
inline constexpr uint16_t kUnframedLength = 255;  // expected length before the 3rd byte

using FrameBuffer = std::array<uint8_t, 256>;
using CrcTable = std::array<uint8_t, 256>;

// The two byte tables of the table-driven CRC-16 (reflected polynomial A001).
// Entry i of the 16-bit table is i shifted through the polynomial eight times;
// the high-order table holds its low bytes (the byte that travels first), the
// low-order table its high bytes. Worked out at compile time.
struct CrcTables {
    CrcTable highOrder{};  // starts 00 C1 81 40
    CrcTable lowOrder{};   // starts 00 C0 C1 01
};

constexpr CrcTables MakeCrcTables() {
    CrcTables tables;
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i;
        for (int bit = 0; bit < 8; ++bit) r = (r & 1u) ? (r >> 1) ^ 0xA001u : r >> 1;
        tables.highOrder[i] = static_cast<uint8_t>(r & 0xFFu);
        tables.lowOrder[i] = static_cast<uint8_t>(r >> 8);
    }
    return tables;
}

inline constexpr CrcTables kCrcTables = MakeCrcTables();

// CRC of the first `length` bytes, packed so that its high byte is the CRC
// byte that travels first: appending it with TxAppendWord puts it in wire order.
uint16_t ModbusCrc16(const uint8_t* data, uint8_t length);

// Expected length of a reply once its 3rd byte is in: byte count + 5 for a
// read reply, 8 for anything else. Bounded so a reply never outgrows RxBuf.
uint16_t ExpectedReplyLength(const FrameBuffer& rx);

// A read reply whose byte count (above 250) makes it longer than 255 bytes:
// it cannot be collected whole, so it never counts as a good reply.
bool ReplyOutgrowsBuffer(const FrameBuffer& rx);

// Value of `count` (1 or 2) registers from a read reply whose first register
// is blockStart, joined big-endian.
uint32_t RegValue(const FrameBuffer& rx, uint16_t blockStart, uint16_t reg, uint8_t count);

// The request being built. Appends wrap TxLen to 0 when it reaches 256.
struct TxFrame {
    FrameBuffer TxBuf{};
    uint16_t TxLen = 0;

    void TxAppendByte(uint8_t b);
    void TxAppendWord(uint16_t v);  // high byte first
    void TxAppendLong(uint32_t v);  // high word first
};

// Builds a function 3 or 16 request (without its CRC) addressed to unitAddress.
void BuildRequest(TxFrame& tx, uint8_t unitAddress, uint8_t functionCode, uint16_t startRegister,
                  uint16_t count, uint32_t value);
