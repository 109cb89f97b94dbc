// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "modbus/link.h"

// The link marked usable before each request, as the poll tick marks it
// while the port is open: one request that went unanswered does not keep the
// ones after it from being sent. For the commands that read the unit without
// a window.
class LinkKeptReady final : public Transactor {
public:
    explicit LinkKeptReady(ModbusLink& link) : link_(link) {}
    TransactionResult Transact(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                               uint32_t value) override {
        link_.MarkUsable();
        return link_.Transact(functionCode, startRegister, count, value);
    }
    void Pause(uint32_t ms) override { link_.Pause(ms); }
    void DrainInput() override {
        link_.MarkUsable();
        link_.DrainInput();
    }

private:
    ModbusLink& link_;
};
