// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QFileInfo>

namespace {

// True when `arg` equals one of the names exactly, upper and lower case told apart.
bool Is(const std::string& arg, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (arg == name) return true;
    return false;
}

// Builds a fresh CommandLine, so an answer such as Help or a usage error carries no file name from
// options parsed before it.
CommandLine Answer(CommandLine::Action action, const std::string& problem = {}) {
    CommandLine command;
    command.action = action;
    command.problem = problem;
    return command;
}

CommandLine Problem(const std::string& problem) {
    return Answer(CommandLine::Action::UsageError, problem);
}

// The options that take a file, and where each puts it.
struct FileOption {
    const char* name;
    // A pointer to the member, so one loop in ParseCommandLine can fill whichever field the option
    // belongs to.
    std::string CommandLine::*file;
};
// A new file option needs an entry here and a field in CommandLine; the action it leads to is
// chosen separately at the end of ParseCommandLine.
constexpr FileOption kFileOptions[] = {
    {"--report", &CommandLine::reportFile},
    {"--bundle", &CommandLine::bundleFile},
    {"--capture", &CommandLine::captureFile},
};

// The option `arg` names, with its file from "=" or the next argument.
// Returns false when arg is no file option.
bool TakeFileOption(const std::vector<std::string>& args, size_t& i, const FileOption*& option,
                    std::string& file, bool& missing) {
    const std::string& arg = args[i];
    for (const FileOption& known : kFileOptions) {
        const std::string equals = std::string(known.name) + "=";
        if (arg == known.name) {
            option = &known;
            missing = i + 1 == args.size();
            // Takes the next argument whatever it looks like: "--report --bundle" gives a file
            // named "--bundle". Moving `i` on keeps the caller's loop from parsing the file name
            // as an option.
            if (!missing) file = args[++i];
            return true;
        }
        // True only when `arg` starts with the name and "=". The rest is kept whole, so
        // "--report=a=b" gives "a=b", and "--report=" gives an empty name that the caller turns
        // down.
        if (arg.rfind(equals, 0) == 0) {
            option = &known;
            file = arg.substr(equals.size());
            missing = false;
            return true;
        }
    }
    return false;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    // A pass of its own over all arguments, so "--report --help" prints the help instead of taking
    // "--help" as a file. If both are given, the one that stands first wins.
    for (const std::string& arg : args) {
        if (Is(arg, {"--help", "-h"})) return Answer(CommandLine::Action::Help);
        if (arg == "--version") return Answer(CommandLine::Action::Version);
    }
    CommandLine command;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const FileOption* option = nullptr;
        std::string file;
        bool missing = false;
        if (!TakeFileOption(args, i, option, file, missing)) {
            if (!arg.empty() && arg[0] == '-') return Problem("unknown option '" + arg + "'");
            return Problem("unexpected argument '" + arg + "'");
        }
        const std::string name = option->name;
        // Covers both an option at the end of the line and an empty name. As no empty name gets
        // past this, a filled field in the next check proves that the option was given before.
        if (missing || file.empty()) return Problem(name + " needs a file name");
        if (!(command.*option->file).empty()) return Problem(name + " given more than once");
        command.*option->file = file;
    }
    // Each comparison counts as 0 or 1, so the sum is the number of options that run without a
    // window.
    const int withoutWindow = !command.reportFile.empty() + !command.bundleFile.empty();
    if (withoutWindow > 1) return Problem("--report and --bundle do not go together");
    if (withoutWindow == 1 && !command.captureFile.empty())
        return Problem("--capture goes with the window only");
    // At most one of these two applies after the checks above. With neither, also with --capture
    // alone, the action stays RunWindow.
    if (!command.reportFile.empty()) command.action = CommandLine::Action::Report;
    if (!command.bundleFile.empty()) command.action = CommandLine::Action::Bundle;
    return command;
}

std::string UsageText(const std::string& exe) {
    // `exe` also stands before ".ini" in the text, so it has to come without its extension: "tool"
    // gives "tool.ini".
    return "Usage: " + exe +
           " [--capture FILE | --report FILE | --bundle FILE | --help | --version]\n"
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
           "  --bundle FILE  read the unit once as --report does and write a support\n"
           "                 bundle, without a window: one zip with the report, the\n"
           "                 capture of that read, the settings file with UNLOCKCODE\n"
           "                 masked, the adapter's facts, the link's summary and the\n"
           "                 versions. FILE may name a folder (then\n"
           "                 <serial>-<date>-<time>-support.zip).\n"
           "  --capture FILE record every frame on the line from start-up into FILE\n"
           "                 (JSON Lines; a folder gets line-<date>-<time>.jsonl), as\n"
           "                 CAPTURE under [TRAFFIC] in the settings file does.\n"
           "  --help, -h     print this text and exit\n"
           "  --version      print the version and exit\n"
           "\n"
           "Exit status: 0 done; 1 no unit answered, or the port or the file failed;\n"
           "2 the command line was not understood; 3 the report was written but some\n"
           "values could not be read (the report names them), or the bundle was written\n"
           "without a complete report (its README.txt says why); 4 the unit on the line\n"
           "changed during the read (nothing written); 5 the port is not there;\n"
           "6 another program holds the port; 7 the user may not open the port.\n";
}

// The line break is part of the result.
std::string VersionLine(const std::string& exeBaseName, const std::string& version) {
    return exeBaseName + " " + version + "\n";
}

// The text has no full stop, as RefusedCommand puts it inside a sentence and adds one.
std::optional<std::string> ReportTargetProblem(const std::string& reportFile) {
    const QFileInfo target(QString::fromLocal8Bit(reportFile));
    // An existing folder is checked itself, as absolutePath would give its parent. For a file it
    // is the folder around it: "out/unit.zip" checks "out", and a bare "unit.zip" the current
    // folder.
    const QFileInfo folder(target.isDir() ? target.absoluteFilePath() : target.absolutePath());
    if (!folder.isDir())
        return "no folder " + folder.absoluteFilePath().toLocal8Bit().toStdString();
    // Only the folder's rights are looked at, not those of a file already there, so writing can
    // still fail later.
    if (!folder.isWritable())
        return "cannot write in " + folder.absoluteFilePath().toLocal8Bit().toStdString();
    return std::nullopt;
}
