// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/report_command.h"
#include "support/temp_folder.h"

namespace {

using Action = CommandLine::Action;

// One row of the parser table. The action decides what fileOrProblem is compared with: the report,
// bundle or capture file for those three forms, and the problem text for the rest, so a Help or
// Version row with "" also requires that no problem was recorded.
struct ParseCase {
    std::vector<std::string> args;
    Action action;
    std::string fileOrProblem;
};

TEST(CommandLine, ParsesEachFormAndNamesWhatItCannot) {
    // Some rows fix precedence rather than syntax. "--help" wins after a complete "--report x",
    // and "--version" wins although the unknown "--bogus" stands before it, so the parser may not
    // settle on a usage error at the first bad argument.
    const std::vector<ParseCase> cases = {
        {{}, Action::RunWindow, ""},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"--report", "/tmp/r"}, Action::Report, "/tmp/r"},
        {{"--report=/tmp/r.txt"}, Action::Report, "/tmp/r.txt"},
        {{"--report", "x", "--help"}, Action::Help, ""},
        {{"--bogus", "--version"}, Action::Version, ""},
        {{"--bogus"}, Action::UsageError, "unknown option '--bogus'"},
        {{"-platform"}, Action::UsageError, "unknown option '-platform'"},
        {{"report.txt"}, Action::UsageError, "unexpected argument 'report.txt'"},
        {{"--report"}, Action::UsageError, "--report needs a file name"},
        {{"--report="}, Action::UsageError, "--report needs a file name"},
        {{"--report", "a", "--report", "b"}, Action::UsageError, "--report given more than once"},
        {{"--bundle", "/tmp/b.zip"}, Action::Bundle, "/tmp/b.zip"},
        {{"--bundle=/tmp/b"}, Action::Bundle, "/tmp/b"},
        {{"--bundle"}, Action::UsageError, "--bundle needs a file name"},
        {{"--bundle", "a", "--report", "b"},
         Action::UsageError,
         "--report and --bundle do not go together"},
        {{"--capture", "/tmp/c.jsonl"}, Action::RunWindow, "/tmp/c.jsonl"},
        {{"--capture=/tmp/"}, Action::RunWindow, "/tmp/"},
        {{"--capture", "c", "--capture", "d"},
         Action::UsageError,
         "--capture given more than once"},
        {{"--capture", "c", "--bundle", "b"},
         Action::UsageError,
         "--capture goes with the window only"},
    };
    for (const ParseCase& c : cases) {
        const CommandLine command = ParseCommandLine(c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(command.action, c.action) << shown;
        const std::string& said = c.action == Action::Report      ? command.reportFile
                                  : c.action == Action::Bundle    ? command.bundleFile
                                  : c.action == Action::RunWindow ? command.captureFile
                                                                  : command.problem;
        EXPECT_EQ(said, c.fileOrProblem) << shown;
    }
}

TEST(CommandLine, UsageNamesEveryOptionAndTheExitCodes) {
    const std::string usage = UsageText("vantrel-tool");
    for (const char* part :
         {"Usage: vantrel-tool [", "--report FILE", "--bundle FILE", "--capture FILE", "--help",
          "--version", "vantrel-tool.ini", "Exit status: 0"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    EXPECT_EQ(VersionLine("vantrel-tool", "1.2.3.4"), "vantrel-tool 1.2.3.4\n");
}

TEST(ReportTarget, TheFolderMustExistAndTakeFiles) {
    TempFolder folder;
    // The target "report" does not exist yet, and that is no problem: only the folder that will
    // hold it has to be there.
    EXPECT_EQ(ReportTargetProblem(folder.PathOf("report")), std::nullopt);
    EXPECT_EQ(ReportTargetProblem(folder.Path()), std::nullopt);
    const auto missing = ReportTargetProblem(folder.PathOf("no-such/report"));
    ASSERT_TRUE(missing.has_value());
    // The message names the missing folder, not the file asked for inside it.
    EXPECT_EQ(*missing, "no folder " + folder.PathOf("no-such"));
}

TEST(ReportTarget, FilesBesideEachOtherOrUnderTheDefaultName) {
    TempFolder folder;
    const std::string name = "001234-56789A-20240517-143205";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/srv/r", "/srv/r"},
        {"/srv/r.txt", "/srv/r"},
        {"/srv/r.json", "/srv/r"},
        {"/srv/r.csv", "/srv/r.csv"},
        {"/srv/reports/", "/srv/reports/" + name},
        {folder.Path(), folder.Path() + "/" + name},
    };
    for (const auto& [file, base] : cases) {
        // A .txt or .json ending is dropped before both endings are added, while any other stays:
        // "/srv/r.csv" gives "/srv/r.csv.txt" and "/srv/r.csv.json". A trailing slash or an
        // existing folder takes the default name instead.
        const ReportFiles files = ReportFilesFor(file, name);
        EXPECT_EQ(files.text, base + ".txt") << file;
        EXPECT_EQ(files.json, base + ".json") << file;
    }
}

}  // namespace
