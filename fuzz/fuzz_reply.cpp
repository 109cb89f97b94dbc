// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever the line brings, through the link's reply collection and checks
// and on into the status decoding: the fuzzer makes the bytes and their timing.
// Fails on anything the sanitizers see, on a wait that never ends (the fake
// clock throws) and on a decode of a reply that did not pass its checks.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "modbus/link.h"
#include "modbus/serial_port.h"
#include "session/output_cycle.h"
#include "session/poll_phase.h"
#include "session/status_decoder.h"
#include "support/fake_clock.h"
#include "support/fake_status_view.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The far end of the cable as the fuzzer plays it: every write is answered by
// the next bursts of the input, each after its own pause. A burst can carry
// its correct CRC, so the fuzzer reaches the decoding without guessing it.
class FuzzedLine final : public SerialPort {
public:
    FuzzedLine(FuzzedDataProvider& data, FakeClock& clock) : data_(data), clock_(clock) {}

    std::string Port() const override { return "ttyFUZZ"; }
    void SetPort(const std::string&) override {}
    BaudRate GetBaudRate() const override { return BaudRate::br57600; }
    void SetBaudRate(BaudRate) override {}
    LineSettings GetLineSettings() const override { return {}; }
    void SetLineSettings(const LineSettings&) override {}
    void Open() override {}
    void Close() override {}
    bool Connected() const override { return true; }

    int InputCount() override {
        int count = 0;
        for (const Timed& t : input_) {
            if (static_cast<int32_t>(clock_.Now() - t.tick) < 0) break;
            ++count;
        }
        return count;
    }
    uint8_t ReadByte() override {
        Require(InputCount() > 0);  // the link reads only what is waiting
        const uint8_t byte = input_.front().byte;
        input_.pop_front();
        return byte;
    }
    void Write(const uint8_t* /*data*/, int count) override {
        Require(count > 0 && count <= 13);  // the longest request, CRC included
        uint32_t at = clock_.Now();
        if (!input_.empty()) at = input_.back().tick;
        const int bursts = data_.ConsumeIntegralInRange(0, 3);
        for (int b = 0; b < bursts; ++b) {
            at += data_.ConsumeIntegralInRange<uint32_t>(0, 160);
            std::vector<uint8_t> bytes =
                data_.ConsumeBytes<uint8_t>(data_.ConsumeIntegralInRange(0, 300));
            if (data_.ConsumeBool()) AppendCrc(bytes);
            for (uint8_t byte : bytes) input_.push_back({at, byte});
        }
    }

private:
    struct Timed {
        uint32_t tick;
        uint8_t byte;
    };

    static void AppendCrc(std::vector<uint8_t>& bytes) {
        if (bytes.size() > 253) bytes.resize(253);
        const uint16_t crc = ModbusCrc16(bytes.data(), static_cast<uint8_t>(bytes.size()));
        bytes.push_back(static_cast<uint8_t>(crc >> 8));
        bytes.push_back(static_cast<uint8_t>(crc));
    }

    FuzzedDataProvider& data_;
    FakeClock& clock_;
    std::deque<Timed> input_;
};

// Decodes as the poll cycle does, after checking that what the link handed
// over as good is a reply that passed: whole, with its CRC, within RxBuf.
void DecodeChecked(StatusDecoder& decoder, const TransactionResult& result) {
    if (!result.Good()) return;
    const FrameBuffer& rx = result.reply;
    const uint16_t length = ExpectedReplyLength(rx);
    Require(length > 0 && length <= 255);
    Require(length == result.replyLength);
    Require(ModbusCrc16(rx.data(), static_cast<uint8_t>(length)) == 0);
    Require(rx[1] == result.functionCode);
    decoder.DecodeBlock(rx, result.startRegister, result.functionCode, result.count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    FakeClock clock(data.ConsumeIntegral<uint32_t>());  // any start tick, wraps included
    FuzzedLine line(data, clock);
    FakeStatusView view;
    OutputTest outputTest;
    StatusDecoder decoder(view, outputTest, data.PickValueInArray({'F', 'C', 'K'}));
    ModbusLink link(line, clock);

    for (int tick = 0; tick < 8 && data.remaining_bytes() > 0; ++tick) {
        link.MarkUsable();
        const auto phase = static_cast<PollPhase>(data.ConsumeIntegralInRange(0, 4));
        const bool cycleTicked = data.ConsumeBool();
        if (data.ConsumeBool()) outputTest.CBcycleClick();
        PollAction request = NextRequest(phase, data.ConsumeBool());
        const bool output = phase == PollPhase::OutputCommand;
        if (output && !outputTest.OutputWordDue(cycleTicked)) request.send = false;
        if (request.send) {
            const uint32_t value = output ? outputTest.TakeOutputWord() : 0;
            Require(link.ModbusTransact(request.functionCode, request.start, request.count, value));
            DecodeChecked(decoder, link.LastResult());
        }
        Require(!link.InTransaction());
        const PollPhase next = WrapPhase(phase, outputTest.WritePhaseKept(cycleTicked));
        Require(next != PollPhase::PastTheCycle);
    }
    return 0;
}
