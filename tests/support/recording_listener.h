#pragma once

#include <cstdint>
#include <vector>

#include "modbus/link.h"

// A listener that keeps every DecodeBlock call and says whatever `confirmed` holds when the link
// asks whether the serial number has been read alike twice.
class RecordingListener final : public LinkListener {
public:
    struct Call {
        uint16_t blockStart;
        uint8_t functionCode;
        uint16_t count;
        bool operator==(const Call&) const = default;
    };
    void DecodeBlock(const FrameBuffer& rx, uint16_t blockStart, uint8_t functionCode,
                     uint16_t count) override {
        calls.push_back({blockStart, functionCode, count});
        replies.push_back(rx);
    }
    bool SerialConfirmed() const override { return confirmed; }

    std::vector<Call> calls;
    std::vector<FrameBuffer> replies;  // the reply of each call
    bool confirmed = false;
};
