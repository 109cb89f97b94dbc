// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Where the running executable lives and the settings file that belongs to it.
struct ExePaths {
    std::string ExeFolder;    // with its trailing separator
    std::string ExeBaseName;  // file name cut at its last full stop
    std::string IniPath;      // ExeFolder + ExeBaseName + ".ini"
};

ExePaths DeriveExePaths(const std::string& exeFullPath);

// File name of the executable with its extension, without its folder.
std::string ExeFileName(const std::string& exeFullPath);
