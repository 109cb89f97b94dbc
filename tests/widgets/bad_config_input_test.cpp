// SPDX-License-Identifier: GPL-3.0-or-later
// What the operator can put into the configuration tab's fields, typed key by
// key, pasted, or set as the program sets texts: empty, letters, a minus sign,
// control characters, other scripts, very long text and numbers out of range.
// For each: what the field shows, the error box, and what the unit holds after
// Apply: the value entered when it is one, otherwise what it held before.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTabBar>
#include <QTest>
#include <bit>
#include <map>
#include <optional>

#include "config/apply_rules.h"
#include "support/temp_folder.h"
#include "support/widget_helpers.h"
#include "support/window_fixture.h"
#include "unit/register_map.h"

namespace {

struct Field {
    const char* name;  // the edit's object name
    uint16_t reg;
    bool isFloat = false;
};

const Field kTimeout{"LEfwdrevtout", reg::kFwdRevTimeout};
const Field kSlaveAddr{"LEslave_addr", reg::kSlaveAddress};
const Field kDebounce{"LEdebounce", reg::kDebounce};
const Field kPcorSlave{"Epcorslave", reg::kPcorSlave};
const Field kPcorReg{"Epcorreg", reg::kPcorRegister};
const Field kPcorMa4{"Epcorma4", reg::kPressureAt4mA, true};
const Field kPcorMa20{"Epcorma20", reg::kPressureAt20mA, true};

// Marks what the field showed before the entry: the unit's own value, loaded
// into it or put there by the poll.
const QString kBefore = QStringLiteral("<before>");

struct InputCase {
    Field field;
    Entry entry;
    QString text;
    QString shown;                  // kBefore: the entry was refused
    std::string error;              // empty: none
    std::optional<uint32_t> value;  // written; none: the unit keeps its value
};

void PrintTo(const InputCase& c, std::ostream* out) {
    *out << c.field.name << " " << EntryName(c.entry) << " '" << c.text.left(20).toStdString()
         << (c.text.size() > 20 ? "...'" : "'");
}


std::string NotInteger(const QString& text) {
    return "'" + text.toStdString() + "' is not a valid integer value";
}
std::string NotFloat(const QString& text) {
    return "'" + text.toStdString() + "' is not a valid floating point value";
}
const std::string kTimeoutRange = "Fwd/Rev Timeout must be between 0 and 655 seconds";

// The rows common to the four digits-only fields: a refused entry leaves
// what was there, and Apply takes that again.
void AddRefusedByValidator(std::vector<InputCase>& cases, const Field& field) {
    for (Entry entry : {Entry::Typed, Entry::Pasted}) {
        cases.push_back({field, entry, "abc", kBefore, "", {}});
        cases.push_back({field, entry, kOtherScript, kBefore, "", {}});
    }
    cases.push_back({field, Entry::Pasted, "-5", kBefore, "", {}});
    cases.push_back({field, Entry::Pasted, kControl, kBefore, "", {}});
    cases.push_back({field, Entry::Pasted, "12a", kBefore, "", {}});
}

std::vector<InputCase> InputCases() {
    std::vector<InputCase> cases;
    // Forward/reverse timeout: at most 3 digits, 0..655 seconds.
    AddRefusedByValidator(cases, kTimeout);
    cases.insert(
        cases.end(),
        {
            {kTimeout, Entry::Typed, "", "", NotInteger(""), {}},
            {kTimeout, Entry::SetText, "", "", NotInteger(""), {}},
            {kTimeout, Entry::Typed, "-5", "5", "", 500},  // the minus is refused, the 5 taken
            {kTimeout, Entry::SetText, "-5", "-5", kTimeoutRange, {}},
            {kTimeout, Entry::SetText, "abc", "abc", NotInteger("abc"), {}},
            {kTimeout,
             Entry::SetText,
             kControl,
             kControl.left(3),
             NotInteger(kControl.left(3)),
             {}},
            {kTimeout, Entry::SetText, kOtherScript, kOtherScript, NotInteger(kOtherScript), {}},
            {kTimeout, Entry::Typed, kTypedLong, "777", kTimeoutRange, {}},
            {kTimeout, Entry::Pasted, kLongDigits, "777", kTimeoutRange, {}},
            {kTimeout, Entry::SetText, kLongDigits, "777", kTimeoutRange, {}},
            {kTimeout, Entry::Typed, "656", "656", kTimeoutRange, {}},
            {kTimeout, Entry::Typed, "655", "655", "", 65500},
            {kTimeout, Entry::Pasted, "9", "9", "", 900},
        });
    // Slave address: at most 3 digits; only 1..254 shows Apply, and only a
    // new one is written.
    AddRefusedByValidator(cases, kSlaveAddr);
    cases.insert(cases.end(),
                 {
                     {kSlaveAddr, Entry::Typed, "", "", NotInteger(""), {}},
                     {kSlaveAddr, Entry::SetText, "abc", "abc", NotInteger("abc"), {}},
                     {kSlaveAddr,
                      Entry::SetText,
                      kControl,
                      kControl.left(3),
                      NotInteger(kControl.left(3)),
                      {}},
                     {kSlaveAddr, Entry::SetText, "-5", "-5", "", {}},
                     {kSlaveAddr, Entry::Typed, "0", "0", "", {}},
                     {kSlaveAddr, Entry::Typed, "255", "255", "", {}},
                     {kSlaveAddr, Entry::Typed, kTypedLong, "777", "", {}},
                     {kSlaveAddr, Entry::Pasted, kLongDigits, "777", "", {}},
                     // The program's text is cut to 3 characters too, so no number beyond
                     // 16 bits reaches the address, whose low bits could make one.
                     {kSlaveAddr, Entry::SetText, "65538", "655", "", {}},
                     {kSlaveAddr, Entry::SetText, "-65534", "-65", "", {}},
                     {kSlaveAddr, Entry::Typed, "254", "254", "", 254},
                 });
    // Debounce: at most 5 digits; 0 and 65535 up write the default 300.
    AddRefusedByValidator(cases, kDebounce);
    cases.insert(cases.end(),
                 {
                     {kDebounce, Entry::Typed, "", "", NotInteger(""), {}},
                     {kDebounce, Entry::SetText, "abc", "abc", NotInteger("abc"), {}},
                     {kDebounce, Entry::SetText, kControl, kControl, NotInteger(kControl), {}},
                     {kDebounce, Entry::SetText, "-5", "-5", "", 300},
                     {kDebounce, Entry::Typed, kTypedLong, "77777", "", 300},
                     {kDebounce, Entry::Pasted, kLongDigits, "77777", "", 300},
                     {kDebounce, Entry::Typed, "0", "0", "", 300},
                     {kDebounce, Entry::Typed, "65534", "65534", "", 65534},
                     {kDebounce, Entry::Typed, "120", "120", "", 120},
                 });
    // Pressure source slave and register: digits without a length limit,
    // 0..65535.
    for (const auto& [field, label] : {std::pair{kPcorSlave, "Pressure Compensation Slave Addr"},
                                       std::pair{kPcorReg, "Pressure Compensation Register"}}) {
        const std::string range = std::string(label) + " must be between 0 and 65535";
        AddRefusedByValidator(cases, field);
        cases.insert(cases.end(),
                     {
                         {field, Entry::Typed, "", "", NotInteger(""), {}},
                         {field, Entry::SetText, "abc", "abc", NotInteger("abc"), {}},
                         {field, Entry::SetText, kControl, kControl, NotInteger(kControl), {}},
                         {field, Entry::SetText, "-5", "-5", range, {}},
                         {field, Entry::Typed, "65536", "65536", range, {}},
                         {field, Entry::Typed, kTypedLong, kTypedLong, NotInteger(kTypedLong), {}},
                         {field,
                          Entry::Pasted,
                          kLongDigits,
                          kLongDigits.left(32767),
                          NotInteger(kLongDigits.left(32767)),
                          {}},
                         {field, Entry::Typed, "65535", "65535", "", 65535},
                     });
    }
    // Pressures: any text; only a real number in the display's form converts.
    for (const Field& field : {kPcorMa4, kPcorMa20}) {
        for (Entry entry : {Entry::Typed, Entry::Pasted, Entry::SetText}) {
            cases.insert(cases.end(),
                         {
                             {field, entry, "abc", "abc", NotFloat("abc"), {}},
                             {field, entry, "-", "-", NotFloat("-"), {}},
                             {field, entry, kOtherScript, kOtherScript, NotFloat(kOtherScript), {}},
                             {field, entry, "1e39", "1e39", NotFloat("1e39"), {}},
                             {field, entry, "1,5", "1,5", NotFloat("1,5"), {}},
                             {field, entry, "-12.5", "-12.5", "", SingleBits(-12.5f)},
                         });
        }
        cases.insert(cases.end(),
                     {
                         {field, Entry::Typed, "", "", NotFloat(""), {}},
                         {field, Entry::SetText, kControl, kControl, NotFloat(kControl), {}},
                         {field,
                          Entry::Pasted,
                          kLongJunk,
                          kLongJunk.left(32767),
                          NotFloat(kLongJunk.left(32767)),
                          {}},
                         {field, Entry::SetText, "Nan", "Nan", NotFloat("Nan"), {}},
                         {field, Entry::SetText, "+Inf", "+Inf", NotFloat("+Inf"), {}},
                     });
    }
    // Text the program puts into a field is what the unit holds, not an entry
    // of the operator's: Apply neither converts nor writes it. The slave
    // address is still checked as its text changes, whoever changed it.
    for (InputCase& c : cases) {
        if (c.entry != Entry::SetText || c.field.reg == reg::kSlaveAddress) continue;
        c.error.clear();
        c.value.reset();
    }
    return cases;
}

class BadConfigInputTest : public ::testing::TestWithParam<InputCase> {
protected:
    // A window on the configuration tab, loaded from a unit that has the
    // debounce, with the pressure group shown and filled as the poll fills it.
    TFmain& OnConfigTab() {
        f_.paths = DeriveExePaths(folder_.PathOf("tool"));
        StartupSettings settings;
        settings.rtuBaud = 57600;
        TFmain& window = f_.CreateOnSimulatedUnit(settings);
        f_.Ticks(4);
        QTabBar* tabs = window.PageControl1()->tabBar();
        QTest::mouseClick(
            tabs, Qt::LeftButton, {},
            tabs->tabRect(window.PageControl1()->indexOf(window.TSconfig())).center());
        const ConfigTabControls& c = window.Config();
        c.GBprescomp->show();
        for (const Field& field : {kPcorSlave, kPcorReg})
            Edit(field)->setText(QString::number(f_.Unit().Register(field.reg)));
        for (const Field& field : {kPcorMa4, kPcorMa20}) {
            const float held = std::bit_cast<float>(f_.Unit().Pair(field.reg));
            Edit(field)->setText(QString::number(held, 'g', 9));
        }
        return window;
    }

    QLineEdit* Edit(const Field& field) const {
        return f_.Window().TSconfig()->findChild<QLineEdit*>(field.name);
    }

    void Enter(QLineEdit* edit, Entry entry, const QString& text) {
        switch (entry) {
            case Entry::Typed:
                edit->setFocus();
                edit->selectAll();
                if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
                TypeText(edit, text);
                break;
            case Entry::Pasted:
                QGuiApplication::clipboard()->setText(text);
                edit->selectAll();
                edit->paste();
                break;
            case Entry::SetText:
                edit->setText(text);
                break;
        }
    }

    uint32_t Held(const Field& field) const {
        return field.isFloat ? f_.Unit().Pair(field.reg) : f_.Unit().Register(field.reg);
    }

    TempFolder folder_;
    WindowFixture f_;
};

const uint16_t kConfigRegisters[] = {reg::kDigInInvert,
                                     reg::kDigOutInvert,
                                     reg::kFwdRevTimeout,
                                     reg::kSlaveAddress,
                                     reg::kPcorSource,
                                     reg::kPcorSlave,
                                     reg::kPcorRegister,
                                     reg::kBaud422,
                                     reg::kDebounce,
                                     1230,
                                     1231,
                                     1232,
                                     1233};

TEST_P(BadConfigInputTest, ShowsTheRuleAndWritesOnlyWhatWasEntered) {
    const InputCase& c = GetParam();
    TFmain& window = OnConfigTab();
    QLineEdit* edit = Edit(c.field);
    const QString before = edit->text();
    const uint32_t heldBefore = Held(c.field);
    std::map<uint16_t, uint16_t> unitBefore;
    for (uint16_t r : kConfigRegisters) unitBefore[r] = f_.Unit().Register(r);
    f_.dialogs.errors.clear();

    Enter(edit, c.entry, c.text);
    EXPECT_EQ(edit->text(), c.shown == kBefore ? before : c.shown);
    // Apply only when the operator can see it.
    if (!window.Config().Bapply->isHidden())
        QTest::mouseClick(window.Config().Bapply, Qt::LeftButton);

    if (c.error.empty()) {
        EXPECT_TRUE(f_.dialogs.errors.empty()) << f_.dialogs.errors.front().substr(0, 80);
    } else {
        ASSERT_EQ(f_.dialogs.errors.size(), 1u);
        EXPECT_EQ(f_.dialogs.errors.front(), c.error);
        // The slave address is checked as it changes, not by Apply.
        if (c.field.reg != reg::kSlaveAddress) {
            EXPECT_FALSE(window.Tmodbus().isActive()) << "an error leaves the tab to correct";
        }
    }
    EXPECT_EQ(Held(c.field), c.value.value_or(heldBefore));
    for (uint16_t r : kConfigRegisters) {
        const bool own = r == c.field.reg || (c.field.isFloat && r == c.field.reg + 1);
        if (!own) {
            EXPECT_EQ(f_.Unit().Register(r), unitBefore[r]) << "register " << r;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, BadConfigInputTest, ::testing::ValuesIn(InputCases()),
                         [](const ::testing::TestParamInfo<InputCase>& info) {
                             return std::string(info.param.field.name) + "_" +
                                    EntryName(info.param.entry) + "_" + std::to_string(info.index);
                         });

}  // namespace
