// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_version.h"

// The four numbers come from the project's version in CMake, compiled in. A
// build without them reports 0.0.0.0, as an executable without a version
// resource does.
std::string FileVersionText() {
#if defined(VANTREL_VERSION_MAJOR) && defined(VANTREL_VERSION_MINOR) && \
    defined(VANTREL_VERSION_PATCH) && defined(VANTREL_VERSION_TWEAK)
    return FileVersionFromHalves(
        (uint32_t{VANTREL_VERSION_MAJOR} << 16) | uint32_t{VANTREL_VERSION_MINOR},
        (uint32_t{VANTREL_VERSION_PATCH} << 16) | uint32_t{VANTREL_VERSION_TWEAK});
#else
    return FileVersionFromHalves(0, 0);
#endif
}
