// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_checks.h"

#include "app/command_line.h"
#include "app/exe_paths.h"
#include "app/single_instance.h"
#include "platform/process_list.h"

// Checks the target first and the running copies second; the first problem found is written to
// `err` as one line and returned as kFailed, while an empty result lets the command go on.
std::optional<int> RefusedCommand(const std::string& target, const std::string& what,
                                  const std::string& exePath, std::ostream& err) {
    if (const auto problem = ReportTargetProblem(target)) {
        err << "Cannot write the " << what << ": " << *problem << ".\n";
        return exit_code::kFailed;
    }
    // Two copies on one port would talk over each other.
    const std::string exeFileName = ExeFileName(exePath);
    // This process is in the count itself, so a second copy shows as 2.
    if (CountProcessesNamed(exeFileName) >= 2) {
        err << AlreadyRunningMessage(exeFileName) << "\n";
        return exit_code::kFailed;
    }
    return std::nullopt;
}
