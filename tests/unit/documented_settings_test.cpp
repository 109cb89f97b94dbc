// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file installed under /usr/share/doc lists every key at its
// default: read by the tool, it must give exactly what no file gives.

#include <gtest/gtest.h>

#include "app/startup_settings.h"
#include "support/temp_folder.h"
#include "widgets/settings_file.h"

namespace {

TEST(DocumentedSettings, EveryKeyAtItsDefault) {
    const StartupSettings documented = ReadStartupSettings(VANTREL_DEFAULTS_INI);
    TempFolder folder;
    const StartupSettings none = ReadStartupSettings(folder.PathOf("missing.ini"));
    EXPECT_EQ(documented, none);

    // Present, not merely defaulted: each key stands in the file.
    const SettingsSnapshot file(VANTREL_DEFAULTS_INI);
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"COMMS", "RTUPORT"},
        {"COMMS", "RTUBAUD"},
        {"COMMS", "INTERVAL"},
        {"COMMS", "UNLOCKCODE"},
        {"COMMS", "DTR"},
        {"COMMS", "RTS"},
        {"COMMS", "LOWLATENCY"},
        {"COMMS", "REPLYTIMEOUT"},
        {"SETTINGS", "TEMP"},
        {"OPTIONS", "OUTPUT_CYCLE"},
        {"OPTIONS", "PRESSURE_SOURCE"},
        {"OPTIONS", "PRESSURE_SLAVE"},
        {"OPTIONS", "PRESSURE_CORRECTION"},
        {"OPTIONS", "PRESSURE_RANGE"},
        {"TREND", "VALUES"},
        {"TREND", "SPAN"},
        {"FOLDERS", "REPORTS"},
        {"FOLDERS", "LOGS"},
        {"FOLDERS", "EXPORTS"},
        {"TRAFFIC", "CAPTURE"},
    };
    for (const auto& [section, key] : keys)
        EXPECT_NE(file.IniReadString(section, key, "<absent>"), "<absent>") << key;
}

}  // namespace
