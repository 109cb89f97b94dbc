// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "modbus/transaction.h"

// Keeps the result of every transaction the link ends; what the poll cycle
// would decode are the good ones.
class ResultLog final : public LinkObserver {
public:
    // The request a good result answers.
    struct Answered {
        uint16_t start;
        uint8_t functionCode;
        uint16_t count;
        bool operator==(const Answered&) const = default;
    };

    void FrameSeen(const LinkFrame&) override {}
    void TransactionEnded(const TransactionResult& result) override { results.push_back(result); }

    std::vector<Answered> GoodAnswers() const {
        std::vector<Answered> answered;
        for (const auto& r : results)
            if (r.Good()) answered.push_back({r.startRegister, r.functionCode, r.count});
        return answered;
    }
    size_t GoodCount() const { return GoodAnswers().size(); }

    std::vector<TransactionResult> results;
};
