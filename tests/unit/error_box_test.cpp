// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/error_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "support/message_box_probe.h"

TEST(ApplicationTitle, FileNameUpToFirstFullStopWithLaterLettersLowerCase) {
    const struct {
        const char* exeFileName;
        const char* title;
    } cases[] = {
        {"Vantrel-Tool.exe", "Vantrel-tool"},
        {"vantrel-tool", "vantrel-tool"},
        {"TOOL.OLD.EXE", "Tool"},
        {"ÉCOLE.exe", "École"},
        {".hidden", ""},
    };
    // The first letter keeps its case and only the later ones are lowered, also beyond ASCII, as
    // "École" shows. Everything from the first full stop on goes, so "TOOL.OLD.EXE" gives "Tool"
    // and a leading stop leaves an empty title.
    for (const auto& c : cases) {
        EXPECT_EQ(ApplicationTitle(c.exeFileName), c.title) << c.exeFileName;
    }
}

TEST(BoxText, ShowsEveryKindOfLineBreakAsOne) {
    // Each lone carriage return is a break of its own, so two in a row leave an empty line, while
    // a return followed by a line feed makes a single break.
    EXPECT_EQ(BoxText("cause\rto close:\r\rDigOut1\r"), "cause\nto close:\n\nDigOut1\n");
    EXPECT_EQ(BoxText("one\r\ntwo\nthree"), "one\ntwo\nthree");
    EXPECT_EQ(BoxText("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9"));
}

TEST(ErrorBoxText, AddsAFullStopAfterCharactersAboveTheFullStop) {
    const struct {
        const char* message;
        const char* text;
    } cases[] = {
        {"Unable to write to /opt/t/tool.ini", "Unable to write to /opt/t/tool.ini."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"(see above)", "(see above)"},
        {"ends in a comma,", "ends in a comma,"},   // ',' is 0x2C
        {"ends in a slash/", "ends in a slash/."},  // '/' is 0x2F
        {"code 42", "code 42."},
        {"café", "café."},
        {"", ""},
    };
    // The last character is compared by its code with the full stop, 0x2E, and not by whether it
    // is punctuation: '!' and ')' lie below it and add nothing, '/' lies just above and does. An
    // empty message stays empty.
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorBoxText(c.message), c.text) << "'" << c.message << "'";
    }
}

TEST(QtDialogs, ShowErrorIsTheStandardErrorBox) {
    QtDialogs dialogs("vantrel-tool");
    MessageBoxSeen seen;
    // The answer has to be arranged first, because ShowError does not return until its box is
    // closed.
    WhenMessageBoxOpens(seen, QMessageBox::Ok);
    dialogs.ShowError("'x' is not a valid integer value");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.title, "vantrel-tool");
    EXPECT_EQ(seen.text, "'x' is not a valid integer value.");
    EXPECT_EQ(seen.buttons, (std::vector<QString>{"OK"}));
}

TEST(QtDialogs, ConfirmWarningIsTrueOnlyForYes) {
    QtDialogs dialogs("vantrel-tool");
    for (const auto& [answer, expected] :
         {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
        MessageBoxSeen seen;
        WhenMessageBoxOpens(seen, answer);
        // No full stop is added to a warning, unlike an error. No is the default button, so
        // pressing Enter without reading does not confirm.
        EXPECT_EQ(dialogs.ConfirmWarning("Output contacts will close"), expected);
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.title, "Warning");
        EXPECT_EQ(seen.text, "Output contacts will close");
        EXPECT_EQ(seen.buttons, (std::vector<QString>{"&Yes", "&No"}));
        EXPECT_EQ(seen.defaultButton, "&No");
    }
}

TEST(QtDialogs, ShowWarningHasOneOkButton) {
    QtDialogs dialogs("vantrel-tool");
    MessageBoxSeen seen;
    WhenMessageBoxOpens(seen, QMessageBox::Ok);
    dialogs.ShowWarning("No unit answered at any rate");
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.title, "Warning");
    EXPECT_EQ(seen.text, "No unit answered at any rate");
    EXPECT_EQ(seen.buttons, (std::vector<QString>{"OK"}));
}

// The warning that leaves the window working returns at once, its box open
// and not modal, until the operator closes it.
TEST(QtDialogs, ShowWarningBesideReturnsAtOnceAndLeavesTheBoxOpen) {
    QtDialogs dialogs("vantrel-tool");
    dialogs.ShowWarningBeside("No unit answered at any rate");
    QMessageBox* box = nullptr;
    // The box is not modal, so activeModalWidget() cannot find it; the search goes through the
    // visible top-level windows instead.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QMessageBox*>(top); found != nullptr && found->isVisible())
            box = found;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "No unit answered at any rate");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Nothing else closes this box, and left open it would still be among the top-level windows
    // for later tests.
    box->close();
}

// A box whose news has stopped being true closes without a click; the one
// beneath it stays until it too is closed.
TEST(QtDialogs, CloseErrorBoxClosesTheInnermostOpenBox) {
    QtDialogs dialogs("vantrel-tool");
    dialogs.CloseErrorBox();  // none open: nothing happens
    std::vector<QString> closedByTheTool;
    // This can only run inside the event loop of ShowError("outer") below. It queues the second
    // timer and opens the inner box, whose own loop runs that timer. Closing the inner box lets
    // ShowError("inner") return here, where the outer box is the active one again and is closed in
    // its turn.
    QTimer::singleShot(0, [&] {
        // The outer box is open now; open a second one on top of it.
        QTimer::singleShot(0, [&] {
            auto* inner = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (inner != nullptr) closedByTheTool.push_back(inner->text());
            dialogs.CloseErrorBox();
        });
        dialogs.ShowError("inner");
        auto* outer = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The text is noted before the box is closed, so the list gives the order of closing:
        // "inner." and then "outer.", each with the full stop that ShowError adds.
        if (outer != nullptr) closedByTheTool.push_back(outer->text());
        dialogs.CloseErrorBox();
    });
    // Should a box stay, it is closed here after a while, so the test fails
    // rather than waits.
    QTimer rescue;
    int rescued = 0;
    QObject::connect(&rescue, &QTimer::timeout, [&rescued] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
        ++rescued;
    });
    // The timer repeats and closes one box each time it fires, so even two stuck boxes are
    // cleared, after about three and six seconds. The count must stay 0, or it was not
    // CloseErrorBox that closed them.
    rescue.start(3000);
    dialogs.ShowError("outer");
    EXPECT_EQ(closedByTheTool, (std::vector<QString>{"inner.", "outer."}));
    EXPECT_EQ(rescued, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
