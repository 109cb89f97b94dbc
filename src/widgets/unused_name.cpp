// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/unused_name.h"

#include <QFileInfo>

namespace {

bool AnyExists(const std::string& base, const std::vector<std::string>& endings) {
    for (const std::string& ending : endings)
        if (QFileInfo::exists(QString::fromLocal8Bit(base + ending))) return true;
    return false;
}

}  // namespace

std::string UnusedBase(const std::string& base, const std::vector<std::string>& endings) {
    std::string candidate = base;
    // The number goes on `base`, not on the last candidate: "run" leads to "run-2", then "run-3".
    // One existing ending is enough to pass a candidate over.
    for (int n = 2; AnyExists(candidate, endings); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}
