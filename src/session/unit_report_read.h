// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "modbus/transaction.h"
#include "unit/unit_report.h"

// Reads the unit afresh for a report, with the requests the poll cycle and the
// configuration tab send: the info block, the live block, the timeout, the
// debounce and the pressure range where the unit type has them. Fills the
// identity, the settings and the information tab of `report`, each value from
// a good reply only; a value whose reply was not good stays empty. tempUnit is
// the settings file's temperature letter, as the window shows temperatures.
// Returns false when not one request got a good reply: no unit answered.
bool ReadUnitForReport(Transactor& link, char16_t tempUnit, UnitReport& report);
