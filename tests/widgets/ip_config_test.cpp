// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ip_config.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "config/masked_edit.h"
#include "support/fake_dialogs.h"
#include "support/widget_helpers.h"

namespace {

// Checks the network configuration dialog through its own widgets: layout, tab order, password
// colour, DHCP switch, ways of closing, and the checking of addresses. Each test gets a new dialog
// built on fake message boxes; the fakes are declared first because the dialog is constructed with
// them and is destroyed before them. Tests find controls by object name, send them key, mouse or
// focus events, and read the outcome from the widgets or the recorded errors. The derived fixture
// further down starts with the dialog active and the first address focused, because the address
// check and Esc depend on when a field gains and loses the focus.
class IpConfigTest : public ::testing::Test {
protected:
    // Focus only moves for real in an active window, so tests that rely on it call this first. A
    // failed ASSERT here returns from this helper only, not from the test that called it.
    void ShowActive() {
        dialog_.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
    }
    // Matches by type and object name, so the QLineEdit default also finds the masked edits
    // derived from it. A missing control is reported by name, but null is still returned, and
    // callers use the result unchecked.
    template <typename T = QLineEdit>
    T* Get(const char* name) {
        T* control = dialog_.findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QColor PasswordColour() { return Get("Epwd")->palette().color(QPalette::Base); }
    // Puts the given digits at the start of each field of an address edit.
    void TypeAddress(QLineEdit* edit, const std::vector<const char*>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            // A field is three digits plus its dot, so field i starts at 4 * i: the third one at
            // 8. The cursor is placed for each field because a short entry such as "1" does not
            // carry it to the next; an empty string leaves its field blank.
            edit->setCursorPosition(static_cast<int>(4 * i));
            QTest::keyClicks(edit, fields[i]);
        }
    }

    FakeDialogs dialogs_;
    TFconfig dialog_{dialogs_};
};

TEST_F(IpConfigTest, IsCreatedHiddenWithItsCaptionSizeAndTitleBar) {
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.windowTitle(), "Configure Machine");
    EXPECT_EQ(dialog_.size(), QSize(499, 324));
    const Qt::WindowFlags flags = dialog_.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dialog_.font().pixelSize(), 13);
}

TEST_F(IpConfigTest, ControlsSitWhereTheLayoutPutsThem) {
    // The rectangles are relative to each control's parent, which is how MEip1 and MEip2 can both
    // sit at 92, 57.
    const std::pair<const char*, QRect> places[] = {
        {"GBif1", {8, 8, 238, 169}},        {"CBdhcp", {14, 28, 66, 17}},
        {"MEip1", {92, 57, 133, 21}},       {"MEnetmask1", {92, 95, 133, 21}},
        {"MEgateway1", {92, 133, 133, 21}}, {"GBif2", {252, 8, 239, 169}},
        {"MEip2", {92, 57, 135, 21}},       {"MEnetmask2", {92, 95, 134, 21}},
        {"GroupBox3", {8, 188, 483, 89}},   {"Ecomment", {92, 22, 381, 24}},
        {"Epwd", {327, 57, 146, 24}},       {"Bok", {333, 290, 75, 25}},
        {"Bcancel", {416, 288, 75, 25}}};
    for (const auto& [name, rect] : places) {
        auto* control = dialog_.findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->geometry(), rect) << name;
    }
    EXPECT_EQ(Get<QPushButton>("Bok")->text(), "&Ok");
    EXPECT_EQ(Get<QPushButton>("Bcancel")->text(), "&Cancel");
    const QStringList order = {"MEip1", "MEnetmask1", "MEgateway1", "CBdhcp", "Ecomment",
                               "Epwd",  "Bok",        "Bcancel",    "MEip2",  "MEnetmask2"};
    EXPECT_EQ(TabFocusOrder(&dialog_), order);
}

TEST_F(IpConfigTest, AddressFieldsStartBlankWithTheAddressMask) {
    for (const char* name : {"MEip1", "MEnetmask1", "MEgateway1", "MEip2", "MEnetmask2"}) {
        auto* edit = Get<MaskedEdit>(name);
        EXPECT_EQ(edit->EditText(), "   .   .   .   ") << name;
        EXPECT_EQ(edit->maxLength(), 15);
        EXPECT_TRUE(edit->font().fixedPitch());
        EXPECT_EQ(edit->font().pixelSize(), 13);
        EXPECT_TRUE(edit->isEnabled());
    }
    auto* ip = Get("MEip1");
    // The letters are dropped, 1, 2 and 3 fill the first field, the typed dot takes up no digit's
    // place, and 4 begins the second field.
    QTest::keyClicks(ip, "1a2b3.4");
    EXPECT_EQ(ip->displayText(), "123.4  .   .   ");
}

TEST_F(IpConfigTest, PasswordColourShowsWhetherSomethingWasTyped) {
    auto* password = Get("Epwd");
    EXPECT_EQ(PasswordColour(), QColor(192, 96, 96)) << "before the first showing";
    ShowActive();
    EXPECT_EQ(PasswordColour(), QColor(224, 128, 128));
    QTest::keyClick(password, Qt::Key_S);
    EXPECT_EQ(PasswordColour(), QColor(255, 255, 255));
    QTest::keyClicks(password, "ec");
    EXPECT_EQ(password->displayText(), "***");
    QTest::keyClick(password, Qt::Key_Backspace);
    // Two of the three characters are gone now, and the one left still keeps the field white; only
    // the next Backspace empties it.
    QTest::keyClick(password, Qt::Key_Backspace);
    EXPECT_EQ(PasswordColour(), QColor(255, 255, 255));
    QTest::keyClick(password, Qt::Key_Backspace);
    EXPECT_EQ(password->text(), "");
    EXPECT_EQ(PasswordColour(), QColor(224, 128, 128));

    // Every showing starts light red, even with text left from before.
    QTest::keyClick(password, Qt::Key_X);
    dialog_.hide();
    ShowActive();
    EXPECT_EQ(password->text(), "x");
    EXPECT_EQ(PasswordColour(), QColor(224, 128, 128));
}

TEST_F(IpConfigTest, ShowingCentresItAndPutsTheFocusIntoTheFirstInterface) {
    ShowActive();
    EXPECT_EQ(dialog_.frameGeometry().center(), dialog_.screen()->availableGeometry().center());
    EXPECT_EQ(QApplication::focusWidget(), Get("MEip1"));
}

TEST_F(IpConfigTest, DhcpDisablesOnlyTheFirstInterfaceFields) {
    Get("MEip1")->setText("10.0.0.1");
    // Read back rather than spelled out, so the later comparison holds whatever the mask makes of
    // the text that was set.
    const QString kept = Get("MEip1")->displayText();
    auto* dhcp = Get<QCheckBox>("CBdhcp");
    QTest::mouseClick(dhcp, Qt::LeftButton);
    ASSERT_TRUE(dhcp->isChecked());
    for (const char* name : {"MEip1", "MEnetmask1", "MEgateway1"})
        EXPECT_FALSE(Get(name)->isEnabled()) << name;
    for (const char* name : {"MEip2", "MEnetmask2"}) EXPECT_TRUE(Get(name)->isEnabled()) << name;
    QTest::keyClicks(Get("MEip2"), "172");
    EXPECT_EQ(Get("MEip2")->displayText(), "172.   .   .   ");
    EXPECT_EQ(Get("MEip1")->displayText(), kept);

    QTest::mouseClick(dhcp, Qt::LeftButton);
    for (const char* name : {"MEip1", "MEnetmask1", "MEgateway1"})
        EXPECT_TRUE(Get(name)->isEnabled()) << name;
}

TEST_F(IpConfigTest, OkLeavesItOpenWhileCancelAndTitleBarHideIt) {
    // Becomes null if the dialog is ever deleted. Closing must only hide it, because it is a
    // member of the fixture and is shown again after Cancel.
    QPointer<TFconfig> alive(&dialog_);
    ShowActive();
    QTest::mouseClick(Get<QPushButton>("Bok"), Qt::LeftButton);
    EXPECT_TRUE(dialog_.isVisible());
    QTest::mouseClick(Get<QPushButton>("Bcancel"), Qt::LeftButton);
    EXPECT_FALSE(dialog_.isVisible());
    ShowActive();
    dialog_.close();
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_FALSE(alive.isNull());
}

TEST_F(IpConfigTest, EnterAndEscDoNotCloseTheDialog) {
    ShowActive();
    // A plain QDialog closes on Esc and lets Enter press its default button, so both keys are
    // tried from inside the edits.
    QTest::keyClick(Get("MEip1"), Qt::Key_Escape);
    QTest::keyClick(Get("Ecomment"), Qt::Key_Escape);
    QTest::keyClick(Get("Ecomment"), Qt::Key_Return);
    EXPECT_TRUE(dialog_.isVisible());
}

// --- address validation ------------------------------------------------------

class AddressValidationTest : public IpConfigTest {
protected:
    // A fatal failure in here, or in ShowActive, makes GoogleTest skip the test body, so no test
    // runs without the focus on ip_.
    void SetUp() override {
        ShowActive();
        ip_ = Get("MEip1");
        ASSERT_TRUE(ip_->hasFocus());
    }
    // The key goes to ip_ wherever the focus is, so ip_ must have it for this to count as leaving
    // the field.
    void Leave() { QTest::keyClick(ip_, Qt::Key_Tab); }

    QLineEdit* ip_ = nullptr;
};

TEST_F(AddressValidationTest, AnAddressWithEveryFieldBegunPasses) {
    TypeAddress(ip_, {"192", "168", "1", "20"});
    Leave();
    EXPECT_TRUE(dialogs_.errors.empty());
    EXPECT_TRUE(Get("MEnetmask1")->hasFocus());
    EXPECT_EQ(ip_->displayText(), "192.168.1  .20 ");
}

TEST_F(AddressValidationTest, AnUnchangedBlankFieldPasses) {
    // Every field is blank here, which would fail the check after an edit; it passes because the
    // text is the same as on entry.
    Leave();
    EXPECT_TRUE(dialogs_.errors.empty());
    EXPECT_TRUE(Get("MEnetmask1")->hasFocus());
}

TEST_F(AddressValidationTest, ABlankFirstDigitKeepsTheFocusAndShowsTheError) {
    TypeAddress(ip_, {"192", "168", "1", "20"});
    Leave();
    ip_->setFocus(Qt::MouseFocusReason);
    // Position 8 is the first digit of the third field, the lone "1". The error must later put the
    // cursor back on this same place.
    ip_->setCursorPosition(8);
    QTest::keyClick(ip_, Qt::Key_Delete);
    ASSERT_EQ(ip_->displayText(), "192.168.   .20 ");
    bool focusBackWhenShown = false;
    // Samples the focus at the moment the error is shown, to prove it returned before the box and
    // not merely by the end of the test.
    dialogs_.onError = [&](const std::string&) { focusBackWhenShown = ip_->hasFocus(); };

    Leave();
    EXPECT_EQ(dialogs_.errors,
              std::vector<std::string>{"Invalid input value.  Use escape key to abandon changes"});
    EXPECT_TRUE(focusBackWhenShown);
    EXPECT_TRUE(ip_->hasFocus());
    EXPECT_EQ(ip_->cursorPosition(), 8);
}

TEST_F(AddressValidationTest, EnterChecksAChangedField) {
    // The second and third fields are both blank; the cursor must land on the first of them, at
    // position 4, not 8.
    TypeAddress(ip_, {"10", "", "", "1"});
    QTest::keyClick(ip_, Qt::Key_Return);
    ASSERT_EQ(dialogs_.errors.size(), 1u);
    EXPECT_EQ(ip_->cursorPosition(), 4);
    EXPECT_TRUE(dialog_.isVisible());
}

TEST_F(AddressValidationTest, EscRestoresTheTextFromWhenTheFieldGotTheFocus) {
    TypeAddress(ip_, {"10", "0", "0", "1"});
    Leave();
    ip_->setFocus(Qt::MouseFocusReason);
    ip_->setCursorPosition(0);
    QTest::keyClick(ip_, Qt::Key_Delete);
    Leave();  // fails: the focus comes back
    ASSERT_EQ(dialogs_.errors.size(), 1u);
    ASSERT_TRUE(ip_->hasFocus());

    // The focus that came back with the error was no new entry. Had it been one, Esc would bring
    // back the broken text instead of the address that was there before the deletion.
    QTest::keyClick(ip_, Qt::Key_Escape);
    EXPECT_EQ(ip_->displayText(), "10 .0  .0  .1  ");
    Leave();
    EXPECT_EQ(dialogs_.errors.size(), 1u) << "the restored text is unchanged";
}

TEST_F(AddressValidationTest, LosingTheWindowsActivationChecksNothing) {
    TypeAddress(ip_, {"10"});
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(ip_, &out);
    }
    // With only "10" typed, three fields are blank and a check would have raised an error, so an
    // empty list means that none was made.
    EXPECT_TRUE(dialogs_.errors.empty());
    // Coming back is no new entry: Esc still restores the blank address.
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(ip_, &in);
    QTest::keyClick(ip_, Qt::Key_Escape);
    EXPECT_EQ(ip_->displayText(), "   .   .   .   ");
}

}  // namespace
