// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/frames.h"

#include <gtest/gtest.h>

#include <random>

#include "support/frame_bytes.h"

namespace {

// Checks the bytes of Modbus frames in both directions: requests as built, the CRC, the wrapping
// transmit buffer, the length expected of a reply and the register values taken from one. Request
// joins BuildRequest and ModbusCrc16 into a whole frame, which is compared with literal bytes.
// BitwiseCrcInWireOrder works out the CRC a second way, so a wrong table entry cannot hide behind
// itself. BufferOf puts the first bytes of a reply into a receive buffer for the framing tests.
Bytes Request(uint8_t functionCode, uint16_t start, uint16_t count, uint32_t value) {
    TxFrame tx;
    BuildRequest(tx, 0, functionCode, start, count, value);
    // The CRC goes on as the link sends it: appended as a word.
    tx.TxAppendWord(ModbusCrc16(tx.TxBuf.data(), static_cast<uint8_t>(tx.TxLen)));
    return Bytes(tx.TxBuf.begin(), tx.TxBuf.begin() + tx.TxLen);
}

// The CRC bit by bit, independent of the tables.
uint16_t BitwiseCrcInWireOrder(const Bytes& data) {
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : data) {
        crc ^= byte;
        // 0xA001 is the CRC-16 polynomial 0x8005 with its bits reversed, which goes with shifting
        // right and taking the lowest bit first.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return static_cast<uint16_t>((crc & 0xFF) << 8 | crc >> 8);  // low byte travels first
}

FrameBuffer BufferOf(const Bytes& bytes) {
    // The braces zero the buffer, so the bytes after the copied ones are 0 and not left to chance.
    FrameBuffer rx{};
    std::copy(bytes.begin(), bytes.end(), rx.begin());
    return rx;
}

}  // namespace

TEST(Frames, RequestsGoOnTheWireAsTheUnitExpects) {
    struct Case {
        const char* what;
        uint8_t fn;
        uint16_t start, count;
        uint32_t value;
        Bytes wire;
    };
    const Case cases[] = {
        {"read 18 from 1000", 3, 1000, 18, 0, {0x00, 0x03, 0x03, 0xE8, 0x00, 0x12, 0x44, 0x66}},
        {"read 1 from 1098", 3, 1098, 1, 0, {0x00, 0x03, 0x04, 0x4A, 0x00, 0x01, 0xA5, 0x3D}},
        {"write 5 to 1003",
         16,
         1003,
         1,
         5,
         {0x00, 0x10, 0x03, 0xEB, 0x00, 0x01, 0x02, 0x00, 0x05, 0x4F, 0xD8}},
        {"write float 4.0 to 1230/1231",
         16,
         1230,
         2,
         0x40800000,
         {0x00, 0x10, 0x04, 0xCE, 0x00, 0x02, 0x04, 0x40, 0x80, 0x00, 0x00, 0x5C, 0x67}},
        {"one register keeps the low 16 bits",
         16,
         1003,
         1,
         0x12340005,
         {0x00, 0x10, 0x03, 0xEB, 0x00, 0x01, 0x02, 0x00, 0x05, 0x4F, 0xD8}},
    };
    // Register 1230 is 0x04CE, and 4.0 as a 32-bit float is 0x40800000, hence 04 CE and later 40
    // 80 00 00 in the float case.
    for (const auto& c : cases)
        EXPECT_EQ(Request(c.fn, c.start, c.count, c.value), c.wire) << c.what;
}

TEST(Frames, TwoRegisterWriteSendsTheHighWordFirst) {
    const Bytes wire = Request(16, 1230, 2, 0x12345678);
    // 13 is address, function, two bytes each of start and count, the byte count, four data bytes
    // and two of CRC. The slice below runs from the byte count to the last data byte.
    ASSERT_EQ(wire.size(), 13u);
    EXPECT_EQ(Bytes(wire.begin() + 6, wire.begin() + 11), (Bytes{0x04, 0x12, 0x34, 0x56, 0x78}));
}

TEST(Crc, KnownValues) {
    struct Case {
        Bytes data;
        uint16_t crc;
    };
    const Case cases[] = {
        {{}, 0xFFFF},
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xC5CD},
        {{0x00, 0x03, 0x03, 0xE8, 0x00, 0x12}, 0x4466},
    };
    for (const auto& c : cases) {
        // The result has the byte sent first in its upper half: 0x4466 travels as 44 66. With no
        // data the starting value 0xFFFF comes back unchanged.
        EXPECT_EQ(ModbusCrc16(c.data.data(), static_cast<uint8_t>(c.data.size())), c.crc)
            << c.data.size() << " bytes";
    }
}

TEST(Crc, TablesStartAsTheTableDrivenMethodGivesThem) {
    const CrcTable& high = kCrcTables.highOrder;
    const CrcTable& low = kCrcTables.lowOrder;
    // Entry 1 is 0xC0C1 when worked out bit by bit; its low byte C1 stands in highOrder and its
    // high byte C0 in lowOrder.
    EXPECT_EQ((Bytes{high[0], high[1], high[2], high[3]}), (Bytes{0x00, 0xC1, 0x81, 0x40}));
    EXPECT_EQ((Bytes{low[0], low[1], low[2], low[3]}), (Bytes{0x00, 0xC0, 0xC1, 0x01}));
    EXPECT_EQ((Bytes{low[252], low[253], low[254], low[255]}), (Bytes{0x41, 0x81, 0x80, 0x40}));
}

// Every entry of both tables takes part: random frames of every length agree
// with the bitwise CRC, and each frame followed by its CRC gives 0.
TEST(Crc, AgreesWithTheBitwiseCrcAndAFramePlusItsCrcGivesZero) {
    // A fixed seed gives the same frames on every run, so a failure can be repeated.
    std::mt19937 random(2024);
    // 253 bytes and the CRC make 255, the largest length that still fits the uint8_t argument; 256
    // would be cast to 0.
    for (int length = 0; length <= 253; ++length) {
        Bytes frame(length);
        for (auto& byte : frame) byte = static_cast<uint8_t>(random());
        ASSERT_EQ(ModbusCrc16(frame.data(), static_cast<uint8_t>(length)),
                  BitwiseCrcInWireOrder(frame))
            << length;
        const Bytes whole = WithCrc(frame);
        EXPECT_EQ(ModbusCrc16(whole.data(), static_cast<uint8_t>(whole.size())), 0) << length;
    }
}

TEST(Crc, FramesOfTheLinkWithTheirCrcGiveZero) {
    const Bytes frames[] = {
        {0x00, 0x03, 0x03, 0xE8, 0x00, 0x12, 0x44, 0x66},
        {0x00, 0x10, 0x04, 0xCE, 0x00, 0x02, 0x04, 0x40, 0x80, 0x00, 0x00, 0x5C, 0x67},
        ReadReply(7, {0x1234, 0xFFFF, 0}),
        WithCrc({0x00, 0x10, 0x03, 0xEB, 0x00, 0x01}),
        WithCrc({0x00, 0x83, 0x02}),
    };
    for (const auto& f : frames)
        EXPECT_EQ(ModbusCrc16(f.data(), static_cast<uint8_t>(f.size())), 0);
}

TEST(TxFrame, AppendsWrapTxLenAt256) {
    TxFrame tx;
    tx.TxLen = 255;
    tx.TxAppendByte(0xAB);
    EXPECT_EQ(tx.TxBuf[255], 0xAB);
    EXPECT_EQ(tx.TxLen, 0);

    tx.TxLen = 255;
    tx.TxAppendWord(0x1234);
    EXPECT_EQ(tx.TxBuf[255], 0x12);
    EXPECT_EQ(tx.TxBuf[0], 0x34);
    EXPECT_EQ(tx.TxLen, 1);
}

TEST(ReplyFraming, LengthIsKnownFromTheThirdByte) {
    struct Case {
        const char* what;
        Bytes head;
        uint16_t expected;
        bool outgrows;
    };
    const Case cases[] = {
        {"read of 2 registers", {0x00, 0x03, 0x04}, 9, false},
        {"write reply", {0x00, 0x10, 0x03}, 8, false},
        {"exception reply (5 bytes) never completes", {0x00, 0x83, 0x02}, 8, false},
        {"read of 86 registers", {0x07, 0x03, 172}, 177, false},
        {"byte count 250 just fits", {0x00, 0x03, 250}, 255, false},
        {"byte count 251 is bounded", {0x00, 0x03, 251}, 255, true},
        {"byte count 255 is bounded", {0x00, 0x03, 255}, 255, true},
        {"write reply ignores a large third byte", {0x00, 0x10, 255}, 8, false},
    };
    // A read reply is its byte count plus 5: three bytes before the data and two of CRC, so 4
    // gives 9 and 172 gives 177. 250 reaches the limit of 255 exactly; from 251 on the length
    // stays there and ReplyOutgrowsBuffer reports it. Function codes 0x10 and 0x83 get 8 whatever
    // the third byte is.
    for (const auto& c : cases) {
        const FrameBuffer rx = BufferOf(c.head);
        EXPECT_EQ(ExpectedReplyLength(rx), c.expected) << c.what;
        EXPECT_EQ(ReplyOutgrowsBuffer(rx), c.outgrows) << c.what;
    }
}

TEST(RegValue, TakesBigEndianBytesCountedFromTheBlockStart) {
    FrameBuffer rx{};
    // Each byte holds its own index, so a value shows which bytes it was read from.
    for (size_t i = 0; i < rx.size(); ++i) rx[i] = static_cast<uint8_t>(i);
    struct Case {
        uint16_t blockStart, reg;
        uint8_t count;
        uint32_t value;
    };
    const Case cases[] = {
        {1000, 1000, 1, 0x0304},
        {1000, 1007, 1, 17u << 8 | 18u},
        {1100, 1142, 2, 87u << 24 | 88u << 16 | 89u << 8 | 90u},
        {1200, 1201, 2, 0x05060708},
        // The last register byte of RxBuf; past its end nothing is read.
        {1000, 1126, 1, 0xFF00},
        {1000, 1300, 2, 0},
    };
    for (const auto& c : cases) {
        // The first byte of a register is at 3 + 2 * (reg - blockStart): 1142 in the block at 1100
        // starts at 87. Register 1126 of block 1000 starts at 255, so its low byte lies past the
        // end and counts as 0.
        EXPECT_EQ(RegValue(rx, c.blockStart, c.reg, c.count), c.value)
            << c.blockStart << '/' << c.reg << '/' << int(c.count);
    }
}
