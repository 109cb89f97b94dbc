// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "platform/process_list.h"

// How many running processes have the given executable file name.
using ProcessCounter = std::function<int(const std::string& exeFileName)>;
// Shows the message of a second copy and returns when the operator closes it.
using AlreadyRunningBox = std::function<void(const std::string& message)>;

// "Application tool.exe is already running!"
std::string AlreadyRunningMessage(const std::string& exeFileName);

// The real box: centred on the screen, title "Error", error icon, one OK
// button. Needs the application object.
void ShowAlreadyRunningBox(const std::string& message);

// True when this is the only running copy under its executable file name (the
// running tool counts itself). Otherwise shows the message and returns false;
// the caller then ends without creating any window.
bool EnsureSingleInstance(const std::string& exeFileName,
                          const ProcessCounter& countProcesses = CountProcessesNamed,
                          const AlreadyRunningBox& showMessage = ShowAlreadyRunningBox);
