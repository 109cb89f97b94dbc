// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "modbus/transaction.h"
#include "unit/unit_report.h"

// Reads the unit afresh for a report, with the requests the poll cycle and the
// configuration tab send: the info block, the live block, the timeout, the
// debounce and the pressure range where the unit type has them. Fills the
// identity, the settings and the information tab of `report`, each value from
// a good reply only; a value whose reply was not good stays empty. tempUnit is
// the settings file's temperature letter, as the window shows temperatures.
// The unit's identity is read again at the end: a report holds one unit's
// values, and a cable moved while they were read would mix two.
enum class UnitRead {
    NoUnitAnswered,  // not one request got a good reply
    Read,
    // The unit that answered at the end is not the one that answered at the
    // start, or did not say who it is: the report must not be written.
    UnitChanged,
};
UnitRead ReadUnitForReport(Transactor& link, char16_t tempUnit, UnitReport& report);

// Why a report read as UnitChanged was not written, for the operator.
std::string UnitChangedText(const UnitReport& report);
