// SPDX-License-Identifier: GPL-3.0-or-later
// Built without a version resource: the version text falls back to 0.0.0.0.

#include <cstdio>

#include "app/file_version.h"

int main() {
    const std::string version = FileVersionText();
    std::printf("FileVersionText of an executable without a version resource: %s\n",
                version.c_str());
    return version == "0.0.0.0" ? 0 : 1;
}
