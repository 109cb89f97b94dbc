// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

// What the tool was asked to do on its command line. Read before anything
// else, so that --help and --version need no window, no display and no check
// for another running copy.
struct CommandLine {
    enum class Action {
        RunWindow,   // no options: the tool as usual
        Help,        // --help, -h: print the usage, exit 0
        Version,     // --version: print the version, exit 0
        Report,      // --report FILE: read the unit once, write the report, no window
        Bundle,      // --bundle FILE: read the unit once, write a support bundle, no window
        UsageError,  // anything else: print the problem and the usage, exit 2
    };

    Action action = Action::RunWindow;
    std::string reportFile;  // with Action::Report
    std::string bundleFile;  // with Action::Bundle
    // --capture FILE: the window records the line from start-up into FILE
    // (a folder gets line-<date>-<time>.jsonl); empty: as the settings say.
    std::string captureFile;
    std::string problem;     // with Action::UsageError
};

// Exit codes of the tool.
namespace exit_code {
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;      // no unit answered, the port or the file failed
inline constexpr int kUsage = 2;       // the command line was not understood
inline constexpr int kIncomplete = 3;  // written, but the report lacks values, or is missing
inline constexpr int kUnitChanged = 4;  // the unit changed while it was read: nothing written
inline constexpr int kPortNotFound = 5;  // no serial device by the configured name
inline constexpr int kPortBusy = 6;      // another program holds the port
inline constexpr int kPortNoRight = 7;   // the user may not open the port
}  // namespace exit_code

// args: the arguments after the program name. --help and --version win over
// whatever else stands there; --report, --bundle and --capture take their file
// as the next argument or after "=". --capture goes with the window only.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text, naming the executable as it was started.
std::string UsageText(const std::string& exeBaseName);
// "vantrel-tool 1.0.0.0"
std::string VersionLine(const std::string& exeBaseName, const std::string& version);

// Why a report cannot be written where asked, checked before the unit is
// read: the folder does not exist or cannot be written. Empty when it can.
std::optional<std::string> ReportTargetProblem(const std::string& reportFile);
