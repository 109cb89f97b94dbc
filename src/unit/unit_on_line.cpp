// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/unit_on_line.h"

#include "modbus/frames.h"
#include "unit/register_map.h"

namespace {

// Asks the unit on the line for its info block and compares serial number and type with the unit
// expected, then words the outcome for messages.
constexpr int kCheckReads = 3;

}  // namespace

UnitKey UnitKeyOfInfo(const FrameBuffer& rx) {
    const auto unitType =
        static_cast<uint16_t>(RegValue(rx, reg::kInfoBlock, reg::kUnitType, 1));
    return {SerialNumberText(rx), unitType};
}

UnitCheck CheckUnitOnLine(Transactor& link, const UnitKey& expected) {
    UnitCheck check;
    // Silence the link has tried again already; a damaged reply says that
    // something answered, so it is asked again.
    for (int read = 0; read < kCheckReads; ++read) {
        check.read = link.Transact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount, 0);
        if (check.read.outcome != LinkOutcome::Damaged) break;
    }
    // Returns with the verdict still at NoAnswer and `found` empty; the read goes along, so
    // NotThatUnitText can tell a closed port from silence.
    if (!check.read.Good()) return check;
    check.found = UnitKeyOfInfo(check.read.reply);
    check.verdict = *check.found == expected ? OnLine::ThatUnit : OnLine::AnotherUnit;
    return check;
}

std::string NotThatUnitText(const UnitCheck& check) {
    switch (check.verdict) {
        case OnLine::AnotherUnit:
            // Relies on `found` being set whenever the verdict is AnotherUnit, as CheckUnitOnLine
            // leaves it.
            return "another unit (" + check.found->serial + ") is on the line";
        case OnLine::NoAnswer:
            if (!check.read.sent) return "the port is not open";
            return "the unit did not answer when asked who it is";
        case OnLine::ThatUnit:
            break;
    }
    return {};
}
