// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <QDebug>
#include <QIcon>

#include "widgets/window_fit.h"

void UseHighDpiScaling() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

VantrelApplication::VantrelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/vantrel-tool-48.png"));
    icon.addFile(QStringLiteral(":/icons/vantrel-tool-256.png"));
    setWindowIcon(icon);
    // So that a Wayland compositor matches the windows to the desktop entry
    // and its icon.
    setDesktopFileName(QStringLiteral("vantrel-tool"));
    // Every window and dialog opens inside the screen's free area.
    installEventFilter(new WindowFitFilter(this));
}

bool VantrelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (dialogs_ != nullptr) {
            dialogs_->ShowError(e.what());
        } else {
            qCritical("%s", e.what());
        }
        return false;  // the handler did not finish
    }
}
