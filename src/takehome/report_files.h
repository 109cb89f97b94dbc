// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "unit/unit_report.h"

// The two files of one report.
struct ReportFiles {
    std::string text;  // for people
    std::string json;  // its machine-readable twin
};

// Where the report asked for as FILE goes: FILE with a ".txt" or ".json"
// ending dropped, then ".txt" and ".json"; FILE naming a folder (or ending in
// a separator) puts defaultName there, with a suffix when a report of that
// name is there already.
ReportFiles ReportFilesFor(const std::string& reportFile, const std::string& defaultName);

// Writes the text and the JSON; std::runtime_error naming the file that
// could not be written.
void WriteReportFiles(const UnitReport& report, const ReportFiles& files);
