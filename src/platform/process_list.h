// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// How many running processes have an executable file name equal to `name`
// (the running tool counts itself). 0 when the process list cannot be read.
int CountProcessesNamed(const std::string& name);

// The counting rule: either the file-name part of exeName (after its last
// path separator) or the whole of it equals `name`, letters a to z compared
// without regard to case and every other character exactly.
bool ProcessNameMatches(const std::string& exeName, const std::string& name);
