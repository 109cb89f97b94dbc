// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <QMessageBox>
#include <QString>

std::string AlreadyRunningMessage(const std::string& exeFileName) {
    return "Application " + exeFileName + " is already running!";
}

void ShowAlreadyRunningBox(const std::string& message) {
    // A box without a parent window opens centred on the screen.
    QMessageBox box(QMessageBox::Critical, "Error", QString::fromLocal8Bit(message),
                    QMessageBox::Ok);
    // Blocks in its own event loop until the operator closes the box.
    box.exec();
}

bool EnsureSingleInstance(const std::string& exeFileName, const ProcessCounter& countProcesses,
                          const AlreadyRunningBox& showMessage) {
    // A lone copy counts 1 and passes, as would 0. From 2 upwards the message is shown, and false
    // is returned only after showMessage comes back.
    if (countProcesses(exeFileName) < 2) return true;
    showMessage(AlreadyRunningMessage(exeFileName));
    return false;
}
