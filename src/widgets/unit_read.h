// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "session/link_jobs.h"
#include "session/unit_report_read.h"
#include "unit/unit_report.h"
#include "widgets/dialogs.h"

// The unit read afresh for a report, as a job after whatever needs the link
// before it, with a busy cursor meanwhile. `done` runs on the window's thread
// inside the error box's handling, with the report filled in and how the read
// ended; an error of the job reaches the error box instead.
using UnitReadDone = std::function<void(const UnitReport& unit, UnitRead read)>;
void ReadUnitForReportAsJob(LinkJobs& jobs, Dialogs& dialogs, char16_t tempUnit, UnitReport start,
                            UnitReadDone done);
