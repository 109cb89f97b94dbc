// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "modbus/link.h"
#include "modbus/transaction.h"

// Whole transactions on a link, each result kept; what the poll cycle would
// decode are the good ones. Hand it to a job in place of the link to see the
// results of the transactions the job makes.
class ResultLog final : public Transactor {
public:
    // The request a good result answers.
    struct Answered {
        uint16_t start;
        uint8_t functionCode;
        uint16_t count;
        bool operator==(const Answered&) const = default;
    };

    explicit ResultLog(ModbusLink& link) : link_(link) {}

    TransactionResult Transact(uint8_t functionCode, uint16_t startRegister, uint16_t count,
                               uint32_t value) override {
        results.push_back(link_.Transact(functionCode, startRegister, count, value));
        return results.back();
    }
    void Pause(uint32_t ms) override { link_.Pause(ms); }
    void DrainInput() override { link_.DrainInput(); }

    std::vector<Answered> GoodAnswers() const {
        std::vector<Answered> answered;
        for (const auto& r : results)
            if (r.Good()) answered.push_back({r.startRegister, r.functionCode, r.count});
        return answered;
    }
    size_t GoodCount() const { return GoodAnswers().size(); }

    std::vector<TransactionResult> results;

private:
    ModbusLink& link_;
};
