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
#include "monitor/thread_link_worker.h"
#include "platform/clock.h"

int main(int argc, char** argv) {
    // The layout is in pixels at 96 dots per inch and is not scaled.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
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
    TFmain mainWindow(paths, ReadStartupSettings(paths.IniPath), std::move(port), dialogs,
                      environment);
    mainWindow.setWindowTitle(
        QString::fromLocal8Bit(paths.ExeBaseName + " - v" + FileVersionText()));
    TFconfig networkDialog(dialogs);  // created hidden; nothing opens it

    mainWindow.show();
    return app.exec();
}
