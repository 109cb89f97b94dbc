// SPDX-License-Identifier: GPL-3.0-or-later
// What the operator can put into the network dialog's fields, typed, pasted
// or set by the program: empty, letters, a minus sign, control characters,
// other scripts, very long text and numbers beyond an address's range. For
// each: the text the field shows, and whether leaving it brings the masked
// edit's error box. The dialog has no link to the unit, so nothing of it can
// ever be written there.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "config/ip_config.h"
#include "config/masked_edit.h"
#include "support/fake_dialogs.h"
#include "support/widget_helpers.h"

namespace {

struct NetworkCase {
    const char* field;
    Entry entry;
    QString text;
    QString shown;
    bool error;  // leaving the field shows the masked edit's message
};

void PrintTo(const NetworkCase& c, std::ostream* out) {
    *out << c.field << " " << EntryName(c.entry) << " '" << c.text.left(20).toStdString() << "'";
}

const QString kBlank = QString::fromLatin1(TFconfig::BlankAddress);
const char* const kAddressFields[] = {"MEip1", "MEnetmask1", "MEgateway1", "MEip2", "MEnetmask2"};

std::vector<NetworkCase> NetworkCases() {
    std::vector<NetworkCase> cases;
    for (const char* field : kAddressFields) {
        cases.insert(cases.end(),
                     {
                         // Delete in a blank field marks it changed: its check fails.
                         {field, Entry::Typed, "", kBlank, true},
                         {field, Entry::Typed, "abc", kBlank, false},
                         {field, Entry::Pasted, "abc", kBlank, false},
                         {field, Entry::SetText, "abc", kBlank, false},
                         // Digits of other scripts are no address digits.
                         {field, Entry::Typed, kOtherScript, kBlank, false},
                         {field, Entry::Pasted, kOtherScript, kBlank, false},
                         {field, Entry::Pasted, kControl, "1  .   .   .   ", true},
                         // Text the program sets is no change of the operator: no check.
                         {field, Entry::SetText, kControl, "1  .   .   .   ", false},
                         // The minus is refused, the digit after it taken: one field of four.
                         {field, Entry::Typed, "-5", "5  .   .   .   ", true},
                         {field, Entry::Typed, kTypedLong, "777.777.777.777", false},
                         {field, Entry::Pasted, kLongDigits, "777.777.777.777", false},
                         {field, Entry::SetText, kLongJunk, kBlank, false},
                         // The mask has no range: every field takes three digits.
                         {field, Entry::Typed, "999999999999", "999.999.999.999", false},
                         {field, Entry::Typed, "10", "10 .   .   .   ", true},
                     });
    }
    for (const char* field : {"Ecomment", "Epwd"}) {
        for (Entry entry : {Entry::Typed, Entry::Pasted, Entry::SetText}) {
            cases.insert(cases.end(), {
                                          {field, entry, "abc", "abc", false},
                                          {field, entry, "-5", "-5", false},
                                          {field, entry, kOtherScript, kOtherScript, false},
                                      });
        }
        cases.insert(cases.end(),
                     {
                         {field, Entry::Typed, "", "", false},
                         {field, Entry::SetText, kControl, kControl, false},
                         {field, Entry::Typed, kTypedLong, kTypedLong, false},
                         // An edit holds at most 32767 characters.
                         {field, Entry::Pasted, kLongJunk, kLongJunk.left(32767), false},
                         {field, Entry::SetText, kLongJunk, kLongJunk.left(32767), false},
                     });
    }
    return cases;
}

class BadNetworkInputTest : public ::testing::TestWithParam<NetworkCase> {
protected:
    void Enter(QLineEdit* edit, Entry entry, const QString& text) {
        switch (entry) {
            case Entry::Typed:
                edit->setCursorPosition(0);
                if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
                TypeText(edit, text);
                break;
            case Entry::Pasted:
                QGuiApplication::clipboard()->setText(text);
                edit->setCursorPosition(0);
                edit->paste();
                break;
            case Entry::SetText:
                edit->setText(text);
                break;
        }
    }

    FakeDialogs dialogs_;
    TFconfig dialog_{dialogs_};
};

TEST_P(BadNetworkInputTest, ShowsWhatTheFieldTakesAndChecksItOnLeaving) {
    const NetworkCase& c = GetParam();
    dialog_.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
    auto* edit = dialog_.findChild<QLineEdit*>(c.field);
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(edit->hasFocus());

    Enter(edit, c.entry, c.text);
    if (auto* masked = qobject_cast<MaskedEdit*>(edit))
        EXPECT_EQ(masked->EditText(), c.shown) << "at most the 15 characters of the mask";
    else
        EXPECT_EQ(edit->text(), c.shown);

    QTest::keyClick(edit, Qt::Key_Tab);
    if (c.error) {
        EXPECT_EQ(dialogs_.errors, std::vector<std::string>{MaskedEdit::InvalidInputMessage});
        EXPECT_TRUE(edit->hasFocus()) << "the focus stays for the operator to correct";
    } else {
        EXPECT_TRUE(dialogs_.errors.empty());
        EXPECT_FALSE(edit->hasFocus());
    }
    EXPECT_TRUE(dialog_.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Fields, BadNetworkInputTest, ::testing::ValuesIn(NetworkCases()),
                         [](const ::testing::TestParamInfo<NetworkCase>& info) {
                             return std::string(info.param.field) + "_" +
                                    EntryName(info.param.entry) + "_" + std::to_string(info.index);
                         });

}  // namespace
