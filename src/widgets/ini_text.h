// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Sets one key of the text of an INI file and changes nothing else: the key's
// line gets the new value after its own "KEY =" spelling; a missing key is
// added after the last line of its section, a missing section at the end.
// Sections and keys are recognised as SimpleIni reads them (blanks around
// names ignored, letters a to z in either case, ';' and '#' start comments,
// the last of duplicate keys counts, nothing after a NUL byte is read, a
// line of only "[" takes its section name from the next line, a '[' line
// without ']' ends the section it is in), so what is written is what is read.
// The value is written as it stands, on one line.
std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);
