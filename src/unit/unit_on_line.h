// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "modbus/transaction.h"
#include "unit/unit_state.h"

// Whether the unit an action is for is the one on the line now, asked of the
// unit itself right before a write goes out: a cable moved to the next
// prover's unit answers as readily as the unit it left.
enum class OnLine {
    ThatUnit,     // the unit answered with the serial number and type expected
    AnotherUnit,  // another unit answered
    NoAnswer,     // no good reply: nothing is known of who is there
};

struct UnitCheck {
    OnLine verdict = OnLine::NoAnswer;
    std::optional<UnitKey> found;  // the unit that answered
    TransactionResult read;        // the identity read itself

    bool ThatUnit() const { return verdict == OnLine::ThatUnit; }
};

// Reads the info block, the same read the poll makes, so the unit state takes
// its reply like any other; and says whether `expected` answered it. A damaged
// reply is asked again, up to three reads. A failure of the port is thrown as
// the link throws it.
UnitCheck CheckUnitOnLine(Transactor& link, const UnitKey& expected);

// The serial number and type of a good reply to the info-block read.
UnitKey UnitKeyOfInfo(const FrameBuffer& rx);

// Why a write did not go out, for messages: "another unit (001234-56789B) is
// on the line" or "the unit did not answer when asked who it is".
std::string NotThatUnitText(const UnitCheck& check);
