// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// `base` (a path without its ending) as it is when no file of it exists with
// any of `endings`, else with "-2", "-3" ... added, the first that is free:
// two reports taken in the same second each keep their own files.
std::string UnusedBase(const std::string& base, const std::vector<std::string>& endings);
