#pragma once

#include <array>
#include <cstdint>

// Byte level of the Modbus RTU exchange with the unit: request building, the
// CRC-16 that ends every frame, the length rule of replies, register values.

inline constexpr uint8_t kFnReadHolding = 3;
inline constexpr uint8_t kFnWriteMultiple = 16;
inline constexpr uint16_t kUnframedLength = 255;  // expected length before the 3rd byte

using FrameBuffer = std::array<uint8_t, 256>;

// CRC of the first `length` bytes, packed so that its high byte is the CRC
// byte that travels first: appending it with TxAppendWord puts it in wire order.
uint16_t ModbusCrc16(const uint8_t* data, uint8_t length);

// Expected length of a reply once its 3rd byte is in: byte count + 5 for a
// read reply, 8 for anything else. Bounded so a reply never outgrows RxBuf.
uint16_t ExpectedReplyLength(const FrameBuffer& rx);

// Value of `count` (1 or 2) registers from a read reply whose first register
// is blockStart, joined big-endian.
uint32_t RegValue(const FrameBuffer& rx, uint16_t blockStart, uint16_t reg, uint8_t count);

// The request being built. Appends wrap TxLen to 0 when it reaches 256.
struct TxFrame {
    FrameBuffer TxBuf{};
    uint16_t TxLen = 0;

    void TxAppendByte(uint8_t b);
    void TxAppendWord(uint16_t v);   // high byte first
    void TxAppendLong(uint32_t v);   // high word first
};

// Builds a function 3 or 16 request (without its CRC) addressed to unitAddress.
void BuildRequest(TxFrame& tx, uint8_t unitAddress, uint8_t functionCode, uint16_t startRegister,
                  uint16_t count, uint32_t value);
