// SPDX-License-Identifier: GPL-3.0-or-later
// Process entry: the command line first, then one copy per executable file
// name, the main window and the hidden network settings dialog, then the
// message loop.

#include <QCoreApplication>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/bundle_command.h"
#include "app/command_line.h"
#include "app/exe_paths.h"
#include "app/file_version.h"
#include "app/main_window.h"
#include "app/report_command.h"
#include "app/single_instance.h"
#include "app/startup_settings.h"
#include "config/ip_config.h"
#include "modbus/com_port.h"
#include "platform/clock.h"
#include "session/thread_link_worker.h"
#include "widgets/error_box.h"

namespace {

// --help, --version and a command line not understood are answered before any
// application object exists: they need no display and count as no running copy.
// Returns the exit code, or nothing when the tool goes on.
std::optional<int> AnswerWithoutApplication(const CommandLine& command, const char* argv0) {
    const std::string exe = DeriveExePaths(argv0 != nullptr ? argv0 : "vantrel-tool").ExeBaseName;
    switch (command.action) {
        case CommandLine::Action::Help:
            std::cout << UsageText(exe);
            return exit_code::kOk;
        case CommandLine::Action::Version:
            std::cout << VersionLine(exe, FileVersionText());
            return exit_code::kOk;
        case CommandLine::Action::UsageError:
            std::cerr << exe << ": " << command.problem << "\n\n" << UsageText(exe);
            return exit_code::kUsage;
        case CommandLine::Action::Report:
        case CommandLine::Action::Bundle:
        case CommandLine::Action::RunWindow:
            break;
    }
    return std::nullopt;
}

// The report needs the event machinery of Qt's serial port, not a window.
int RunReport(int argc, char** argv, const std::string& reportFile) {
    QCoreApplication app(argc, argv);
    const std::string exePath = QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
    return RunReportCommand(reportFile, exePath, std::cout, std::cerr);
}

// The bundle, like the report, needs no window.
int RunBundle(int argc, char** argv, const std::string& bundleFile) {
    QCoreApplication app(argc, argv);
    const std::string exePath = QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
    return RunBundleCommand(bundleFile, exePath, std::cout, std::cerr);
}

// The settings file's, and --capture over its CAPTURE.
StartupSettings SettingsOfTheRun(const std::string& iniPath, const CommandLine& command) {
    StartupSettings settings = ReadStartupSettings(iniPath);
    if (!command.captureFile.empty()) settings.captureTarget = command.captureFile;
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto code = AnswerWithoutApplication(command, argv[0])) return *code;
    if (command.action == CommandLine::Action::Report)
        return RunReport(argc, argv, command.reportFile);
    if (command.action == CommandLine::Action::Bundle)
        return RunBundle(argc, argv, command.bundleFile);

    UseHighDpiScaling();
    VantrelApplication app(argc, argv);

    const std::string exePath = QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
    const std::string exeFileName = ExeFileName(exePath);
    if (!EnsureSingleInstance(exeFileName)) return 0;

    QtDialogs dialogs(ApplicationTitle(exeFileName));
    app.SetDialogs(&dialogs);

    const ExePaths paths = DeriveExePaths(exePath);
    SystemClock clock;
    auto port = std::make_unique<ComPort>();
    LinkEnvironment environment{clock};
    // The link and its port live on a thread of their own, so the window
    // never waits on the port; the port comes back to this thread at the end.
    environment.makeWorker = [comPort = port.get()](QObject* window) {
        return std::make_unique<ThreadLinkWorker>(
            window, [comPort](QThread* thread) { comPort->MoveToThread(thread); },
            [comPort] {
                comPort->Close();
                comPort->MoveToThread(QCoreApplication::instance()->thread());
            });
    };
    TFmain mainWindow(paths, SettingsOfTheRun(paths.IniPath, command), std::move(port), dialogs,
                      environment);
    mainWindow.setWindowTitle(
        QString::fromLocal8Bit(paths.ExeBaseName + " - v" + FileVersionText()));
    TFconfig networkDialog(dialogs);  // created hidden; nothing opens it

    mainWindow.show();
    return app.exec();
}
