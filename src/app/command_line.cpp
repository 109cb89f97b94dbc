// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QFileInfo>

namespace {

constexpr const char* kReportOption = "--report";

bool Is(const std::string& arg, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (arg == name) return true;
    return false;
}

CommandLine Problem(const std::string& problem) {
    return {CommandLine::Action::UsageError, {}, problem};
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (Is(arg, {"--help", "-h"})) return {CommandLine::Action::Help, {}, {}};
        if (arg == "--version") return {CommandLine::Action::Version, {}, {}};
    }
    const std::string reportEquals = std::string(kReportOption) + "=";
    CommandLine command;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string file;
        if (arg == kReportOption) {
            if (i + 1 == args.size()) return Problem("--report needs a file name");
            file = args[++i];
        } else if (arg.rfind(reportEquals, 0) == 0) {
            file = arg.substr(reportEquals.size());
        } else if (!arg.empty() && arg[0] == '-') {
            return Problem("unknown option '" + arg + "'");
        } else {
            return Problem("unexpected argument '" + arg + "'");
        }
        if (file.empty()) return Problem("--report needs a file name");
        if (command.action == CommandLine::Action::Report)
            return Problem("--report given more than once");
        command.action = CommandLine::Action::Report;
        command.reportFile = file;
    }
    return command;
}

std::string UsageText(const std::string& exe) {
    return "Usage: " + exe +
           " [--report FILE | --help | --version]\n"
           "\n"
           "Without options the tool opens its window and polls the unit on the port of\n"
           "its settings file (" +
           exe +
           ".ini beside the executable).\n"
           "\n"
           "  --report FILE  read the unit on the configured port once and write its\n"
           "                 report, without a window: FILE.txt for people, FILE.json\n"
           "                 for programs (a .txt or .json ending of FILE is dropped\n"
           "                 first). FILE may name a folder: the report then goes there\n"
           "                 as <serial>-<date>-<time>.txt and .json.\n"
           "  --help, -h     print this text and exit\n"
           "  --version      print the version and exit\n"
           "\n"
           "Exit status: 0 done; 1 no unit answered, or the port or the file failed;\n"
           "2 the command line was not understood; 3 the report was written but some\n"
           "values could not be read (the report names them); 4 the unit on the line\n"
           "changed during the read (nothing written); 5 the port is not there;\n"
           "6 another program holds the port; 7 the user may not open the port.\n";
}

std::string VersionLine(const std::string& exeBaseName, const std::string& version) {
    return exeBaseName + " " + version + "\n";
}

std::optional<std::string> ReportTargetProblem(const std::string& reportFile) {
    const QFileInfo target(QString::fromLocal8Bit(reportFile));
    const QFileInfo folder(target.isDir() ? target.absoluteFilePath() : target.absolutePath());
    if (!folder.isDir())
        return "no folder " + folder.absoluteFilePath().toLocal8Bit().toStdString();
    if (!folder.isWritable())
        return "cannot write in " + folder.absoluteFilePath().toLocal8Bit().toStdString();
    return std::nullopt;
}
