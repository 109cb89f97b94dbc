// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <optional>

#include "support/message_box_probe.h"

// Runs the guard against a process list that holds `running` copies and
// returns whether it let the tool start, with the message it showed.
struct GuardOutcome {
    bool starts;
    // Stays empty when the guard shows nothing, which a plain string could not tell from an empty
    // message.
    std::optional<std::string> message;
    std::string countedName;
};

// Both callbacks write into the local outcome by reference, so the result is complete only because
// the guard calls them before it returns.
GuardOutcome RunGuard(int running) {
    GuardOutcome outcome{};
    outcome.starts = EnsureSingleInstance(
        "tool.exe",
        [&](const std::string& name) {
            outcome.countedName = name;
            return running;
        },
        [&](const std::string& message) { outcome.message = message; });
    return outcome;
}

TEST(EnsureSingleInstance, TheOnlyCopyStartsSilently) {
    // The count includes the copy that asks, so 1 means it is alone; a count of 0 must let it
    // start too.
    for (int running : {0, 1}) {
        const GuardOutcome outcome = RunGuard(running);
        EXPECT_TRUE(outcome.starts) << running;
        EXPECT_FALSE(outcome.message.has_value()) << running;
        EXPECT_EQ(outcome.countedName, "tool.exe");
    }
}

TEST(EnsureSingleInstance, ASecondCopyShowsItsMessageAndEnds) {
    for (int running : {2, 3}) {
        const GuardOutcome outcome = RunGuard(running);
        EXPECT_FALSE(outcome.starts) << running;
        EXPECT_EQ(outcome.message, "Application tool.exe is already running!") << running;
    }
}

TEST(ShowAlreadyRunningBox, IsAnErrorBoxCentredOnTheScreen) {
    MessageBoxSeen seen;
    // The probe is set up before the call, and seen is read only afterwards.
    WhenMessageBoxOpens(seen, QMessageBox::Ok);
    ShowAlreadyRunningBox(AlreadyRunningMessage("vantrel-tool"));
    // Without a box the fields below hold nothing worth comparing, so the test ends here.
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.title, "Error");
    EXPECT_EQ(seen.text, "Application vantrel-tool is already running!");
    EXPECT_EQ(seen.buttons, (std::vector<QString>{"OK"}));
    const QPoint offCentre =
        seen.frame.center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    // The Manhattan length is |x| + |y|: an offset of (2,-2) gives 4 and passes, (3,2) gives 5 and
    // fails.
    EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << "," << offCentre.y();
}
