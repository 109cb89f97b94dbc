// Process entry: one copy per executable file name, then the main window and
// the hidden network settings dialog, then the message loop.

#include <QCoreApplication>
#include <memory>

#include "app/application.h"
#include "app/error_box.h"
#include "app/exe_paths.h"
#include "app/file_version.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/startup_settings.h"
#include "config/ip_config.h"
#include "modbus/com_port.h"
#include "platform/clock.h"
#include "platform/event_pump.h"

int main(int argc, char** argv) {
    UseHighDpiScaling();
    VantrelApplication app(argc, argv);

    const std::string exePath = QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
    const std::string exeFileName = ExeFileName(exePath);
    if (!EnsureSingleInstance(exeFileName)) return 0;

    QtDialogs dialogs(ApplicationTitle(exeFileName));
    app.SetDialogs(&dialogs);

    const ExePaths paths = DeriveExePaths(exePath);
    SystemClock clock;
    QtEventPump pump;
    TFmain mainWindow(paths, ReadStartupSettings(paths.IniPath), std::make_unique<ComPort>(),
                      dialogs, LinkEnvironment{clock, pump});
    mainWindow.setWindowTitle(
        QString::fromLocal8Bit(paths.ExeBaseName + " - v" + FileVersionText()));
    TFconfig networkDialog(dialogs);  // created hidden; nothing opens it

    mainWindow.show();
    return app.exec();
}
