// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <ostream>
#include <string>

// What a command without a window checks before it opens the port: that
// `target` (its file, or the folder for it) can be written, and that no other
// copy of the tool works the port. When it may not run, says why on `err`
// ("Cannot write the `what`: ...") and gives the exit code.
std::optional<int> RefusedCommand(const std::string& target, const std::string& what,
                                  const std::string& exePath, std::ostream& err);
