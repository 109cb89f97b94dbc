// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/application.h"

// Every test program runs with the tool's own application object, on the
// offscreen platform unless a display is asked for. Its screen is a full-HD
// one that holds the main window, unless the test names a screen of its own.
int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VANTREL_TEST_SCREENS "/screen_full_hd.json");
    UseHighDpiScaling();
    VantrelApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
