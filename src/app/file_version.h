// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// Four-part version of the running executable, "major.minor.release.build".
// Windows reads it from the executable's version resource (0.0.0.0 without
// one); Linux executables carry no such resource, so there it is the
// project's version, compiled in.
std::string FileVersionText();

// The text of a file version held, as a version resource holds it, in two
// 32-bit halves: major and minor in the high and low 16 bits of the most
// significant half, release and build in those of the least significant one.
std::string FileVersionFromHalves(uint32_t mostSignificant, uint32_t leastSignificant);
