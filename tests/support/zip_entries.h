// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

// The files of a zip in their order, name and bytes, read by libarchive;
// std::runtime_error when it is not a whole zip.
std::vector<std::pair<std::string, std::string>> ZipEntries(const std::string& path);
