// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "forwarding_port.h"

// Passes every operation to another serial port and counts the ones the link
// makes while it talks (bytes waiting asked, a byte read, a frame written).
// A port that acts at a given operation derives from it and overrides
// BeforeOperation.
class CountingPort : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;

    // Since the count last started again.
    uint64_t Operations() const { return operations_; }
    uint64_t Writes() const { return writes_; }
    void StartCountAgain() {
        operations_ = 0;
        writes_ = 0;
    }

    int InputCount() override {
        Count();
        return ForwardingPort::InputCount();
    }
    uint8_t ReadByte() override {
        Count();
        return ForwardingPort::ReadByte();
    }
    void Write(const uint8_t* data, int count) override {
        ++writes_;
        Count();
        ForwardingPort::Write(data, count);
    }

protected:
    // Runs before each counted operation; `operation` is its number, from 0.
    virtual void BeforeOperation(uint64_t /*operation*/) {}

private:
    void Count() { BeforeOperation(operations_++); }

    uint64_t operations_ = 0;
    uint64_t writes_ = 0;
};
