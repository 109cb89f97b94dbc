// SPDX-License-Identifier: GPL-3.0-or-later
// Apply against a simulated unit that misbehaves as real lines and units do:
// one case for each way the configuration flow once wrote what nobody asked
// for, took values from replies that failed their checks, or kept quiet about
// a write the unit did not take. The operator drives the tab by keyboard and
// mouse; the unit's requests are captured on the wire.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/apply_rig.h"

namespace {

// Drives the configuration tab against a simulated unit under a chosen fault or odd state, and
// compares what went out on the wire, what the unit then holds and what the operator is told. Two
// tables feed two parameterized tests: a fault case prepares the unit, polls, shows the tab,
// edits, applies and checks, while a visit case has one more step between the poll and the showing
// of the tab. The steps of a case share one ApplyRig built for it alone, so a fault set in an
// early step lasts until a later one lifts it.
struct FaultCase {
    const char* name;
    uint16_t unitType;
    std::function<void(ApplyRig&)> before;  // the unit, the line, the settings file
    std::function<void(ApplyRig&)> edit;    // the operator, on the shown tab
    std::function<void(ApplyRig&)> check;   // after Apply
};

// GoogleTest finds this overload by the argument's type and prints the case by its name; without
// it a failure would show the struct as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<FaultCase> FaultCases() {
    return {
        {"one ticked box: one unlock, one write, whatever the unit holds and the file locks",
         10008,
         [](ApplyRig& r) {
             // The register counts hundredths of a second, so 1050 is 10.5 s. Writing the shown 10
             // back would store 1000, which is why the register is compared again after Apply.
             r.UnitHolds(reg::kFwdRevTimeout, {1050});                    // shown as 10
             // A pressure is a 32-bit float in two registers, high word first: these two make the
             // pair 0x3C4A4533. A value this small would not survive being rewritten from a text
             // with few decimals.
             r.UnitHolds(reg::kPressureAt4mA, {0x3C4A, 0x4533});          // 0.0123456
             r.UnitHolds(reg::kPressureAt20mA, {0x3727, 0xC5AC});         // 1e-5
             r.rig.LockInFile(FileLock::PressureRange);
         },
         [](ApplyRig& r) { ClickBox(r.rig.controls.CBinvdigin(3)); },
         [](ApplyRig& r) {
             // DigIn 3 is bit 2 of the mask, so ticking it alone gives 4. Guarded is the unlock
             // write followed by the write of the setting, and the whole list is compared, so one
             // write too many fails as well.
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {4}));
             // The mask as the unit holds it, then its read-back; the unit is
             // asked who it is before the mask is read, before the write and
             // before the read-back.
             constexpr uint16_t who = reg::kInfoBlock;
             EXPECT_EQ(r.Reads(), (std::vector<uint16_t>{who, reg::kDigInInvertRead, who, who,
                                                        reg::kDigInInvertRead}));
             EXPECT_EQ(r.unit.Register(reg::kFwdRevTimeout), 1050);
             EXPECT_EQ(r.unit.Pair(reg::kPressureAt4mA), 0x3C4A4533u);
             EXPECT_TRUE(r.OnInfoTab());
             EXPECT_EQ(r.rig.notices,
                       std::vector<std::string>{"Written and confirmed: Digital Input Inversion."});
         }},
        {"a type 10006 unit gets none of the settings it does not have",
         10006,
         Nothing,
         [](ApplyRig& r) {
             // The entry goes straight into the control although this type lacks the setting.
             // Apply has to judge by the unit's type and not by what a field holds, so just the
             // mask with DigIn 2, bit 1, goes out.
             TypeInto(r.rig.controls.Epcorslave, "7");  // typed while the group was shown
             ClickBox(r.rig.controls.CBinvdigin(2));
         },
         [](ApplyRig& r) { EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {2})); }},
        {"a damaged address byte neither shows nor writes another slave address",
         10008,
         [](ApplyRig& r) {
             // A reply that seems to come from address 65 does not answer a request to address 1.
             // It has to be dropped whole: neither its address nor the timeout it carries may
             // reach the tab.
             r.slave.Faults().aimed.registerNumber = reg::kFwdRevTimeout;  // 1 XOR 0x40 = 65
         },
         [](ApplyRig& r) {
             EXPECT_NE(r.rig.controls.LEslave_addr->text(), "65");
             // A failed read leaves the field empty with a placeholder. A 0 or an older value
             // there could be taken for the unit's own and be written back.
             EXPECT_EQ(r.rig.controls.LEfwdrevtout->text(), "");
             EXPECT_EQ(r.rig.controls.LEfwdrevtout->placeholderText(), "not read");
             ClickBox(r.rig.controls.CBinvdigin(1));
         },
         [](ApplyRig& r) {
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {1}));
             EXPECT_EQ(r.unit.SlaveAddress(), 1);
         }},
        {"a damaged data byte gives no timeout and no debounce to write back",
         10008,
         [](ApplyRig& r) {
             r.slave.Faults().aimed.registerNumber = reg::kDebounce;
             // The bytes of a read reply count from 0: address, function code, byte count, then
             // the data. Index 3 is thus the first data byte, and with address and length intact
             // it is the checksum that gives the damage away.
             r.slave.Faults().aimed.byteIndex = 3;  // the high byte of 1018
         },
         [](ApplyRig& r) {
             EXPECT_EQ(r.rig.controls.LEdebounce->text(), "");
             ClickBox(r.rig.controls.CBinvdigin(1));
         },
         [](ApplyRig& r) {
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {1}));
             // 300 is what the unit held all along; the empty field must not be turned into a
             // number and sent.
             EXPECT_EQ(r.unit.Register(reg::kDebounce), 300);
         }},
        {"a refused write is named, with the unlock code as a likely cause",
         10008,
         [](ApplyRig& r) { r.slave.Faults().refuseWrites = true; },
         [](ApplyRig& r) { TypeInto(r.rig.controls.LEfwdrevtout, "12"); },
         [](ApplyRig& r) {
             EXPECT_FALSE(r.OnInfoTab()) << "the tab stays for a retry";
             // The mark is what makes the next Apply send the setting again, so it has to outlive
             // a failed write.
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::FwdRevTimeout));
             EXPECT_NE(r.Message().find("Fwd/Rev Timeout: "), std::string::npos) << r.Message();
             EXPECT_EQ(r.Message().find("Written and confirmed"), std::string::npos);
         }},
        {"a refused write names exception 4 and the unlock code",
         10008,
         [](ApplyRig& r) { r.slave.Faults().refuseWrites = true; },
         [](ApplyRig& r) { TypeInto(r.rig.controls.LEfwdrevtout, "12"); },
         [](ApplyRig& r) {
             // Exception 4 tells that the unit failed to carry out the request, not why. The
             // message therefore adds the unlock code as a possible cause and does not state it as
             // the fact.
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nFwd/Rev Timeout: exception 4\nThe write-unlock "
                       "code in the settings file (COMMS/UNLOCKCODE) may not match this unit.");
         }},
        {"an ignored write is read back as the old value and named",
         10008,
         [](ApplyRig& r) { r.slave.Faults().ignoreWrites = true; },
         [](ApplyRig& r) {
             // The timeout is entered before the box is ticked, yet the message names the
             // inversion first: its order does not follow that of the edits.
             TypeInto(r.rig.controls.LEfwdrevtout, "12");
             ClickBox(r.rig.controls.CBinvdigin(5));
         },
         [](ApplyRig& r) {
             // The unit acknowledges the writes but keeps its values, so the acknowledgement
             // proves nothing and the read-back decides: the mask is still 0, the timeout still 10
             // s. Both settings are named, with the hint once at the end.
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nDigital Input Inversion: read back as 0\n"
                       "Fwd/Rev Timeout: read back as 10 s\nThe write-unlock code in the "
                       "settings file (COMMS/UNLOCKCODE) may not match this unit.");
             EXPECT_FALSE(r.OnInfoTab());
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::InputInversion));
         }},
        {"behind an echoing adapter the tool works as if there were none",
         10008,
         [](ApplyRig& r) { r.slave.Faults().echo = true; },
         [](ApplyRig& r) {
             // The adapter returns the tool's own bytes ahead of the unit's answer. The 10 in the
             // field shows that reading got past the echo, and the confirmed write in the check
             // shows the same for writing.
             EXPECT_EQ(r.rig.controls.LEfwdrevtout->text(), "10");
             ClickBox(r.rig.controls.CBinvdigin(1));
         },
         [](ApplyRig& r) {
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {1}));
             EXPECT_TRUE(r.OnInfoTab());
         }},
        {"an out-of-range pressure entry stops Apply before anything is sent",
         10008,
         Nothing,
         [](ApplyRig& r) {
             // A good edit is made next to the bad one. If Apply wrote settings while still
             // checking others, the mask could be out before 70000 was found too large for a
             // 16-bit register, so the checks must be finished before the first write.
             ClickBox(r.rig.controls.CBinvdigin(1));
             TypeInto(r.rig.controls.Epcorreg, "70000");
         },
         [](ApplyRig& r) {
             EXPECT_TRUE(r.Written().empty());
             EXPECT_EQ(r.Message(), "Pressure Compensation Register must be between 0 and 65535");
         }},
        {"an erased pressure pair does not block Apply when its field is locked",
         10008,
         [](ApplyRig& r) {
             // Comparisons with a NaN are false, so a range check would turn this pair down. The
             // operator cannot correct a locked field, and Apply would then be blocked for good.
             r.UnitHolds(reg::kPressureAt20mA, {0x7FC0, 0x0000});  // NaN
             r.rig.LockInFile(FileLock::PressureRange);
         },
         [](ApplyRig& r) {
             EXPECT_EQ(r.rig.controls.Epcorma20->text(), "Nan");
             PickItem(r.rig.controls.CBbaud422, 2);  // 9600
         },
         [](ApplyRig& r) {
             // Item 2 of the list is written as 3: the unit's code for a rate is not the position
             // in the list.
             EXPECT_EQ(r.Written(), Guarded(reg::kBaud422, {3}));
             EXPECT_EQ(r.Message(), "");
             EXPECT_TRUE(r.OnInfoTab());
         }},
    };
}

class ApplyFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ApplyFaultTest, TheUnitGetsOnlyWhatTheOperatorChangedAndTheScreenSaysWhatItTook) {
    const FaultCase& c = GetParam();
    ApplyRig r(ApplyRig::OfType(c.unitType));
    // The faults must be set before the poll, and the poll must come before the tab is shown. The
    // edits follow last because showing the tab loads it afresh and drops earlier entries.
    c.before(r);
    r.Poll();
    r.rig.SelectConfigTab();
    // A fault during the loading may leave the link marked as not usable. Setting it usable here
    // lets the check judge Apply itself; the visit cases do without this step.
    r.rig.link.MarkUsable();
    c.edit(r);
    r.Apply();
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(UnitAndLineFaults, ApplyFaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             // GoogleTest wants letters, digits and underscores, so "box: one"
                             // becomes "box__one". Names must be unique within the suite, so two
                             // cases may not differ in punctuation alone.
                             std::string name;
                             // isalnum is undefined for negative values, which a plain char can
                             // hold, hence the cast to unsigned char.
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// --- one visit to the tab: never what the unit did not say, once per click, every
// setting accounted for. The tab is shown as the operator shows it, with no
// help for the link afterwards.

const std::string kUnlockHint =
    "The write-unlock code in the settings file (COMMS/UNLOCKCODE) may not match this unit.";

// The show step lets a fault spoil the poll and be gone before the tab loads, or begin only with
// the loading. The two moments fill different parts of what the tab knows about the unit.
struct VisitCase {
    const char* name;
    std::function<void(ApplyRig&)> before;  // the unit and the line, before the poll
    std::function<void(ApplyRig&)> show;    // after the poll, just before the tab is shown
    std::function<void(ApplyRig&)> edit;    // the operator, on the shown tab
    std::function<void(ApplyRig&)> check;   // after Apply
};

// Printed by name for the same reason as a fault case; the overload has to be repeated because it
// is chosen by type.
void PrintTo(const VisitCase& c, std::ostream* out) {
    *out << c.name;
}

// Pulls the adapter out once the unit has answered the first configuration
// write, as a technician's foot does.
class PullsCableAfterFirstWrite : public LinkObserver {
public:
    explicit PullsCableAfterFirstWrite(SimulatedPort& port) : port_(port) {}
    // The reply to a write repeats the start register in bytes 2 and 3, high byte first. The
    // unlock's reply has the same function code, so it is told apart by its register. A refused
    // write answers with the top bit of the function code set and does not match.
    void FrameSeen(const LinkFrame& frame) override {
        const std::vector<uint8_t>& b = frame.bytes;
        if (frame.kind == FrameKind::Reply && b[1] == kFnWriteMultiple &&
            (b[2] << 8 | b[3]) != reg::kWriteUnlock)
            port_.PullCable();
    }

private:
    // Not owned: the port must outlive the observer. In its one use both belong to the same rig.
    SimulatedPort& port_;
};

// The operator types into a field once the unit has answered the first
// configuration write: while Apply runs.
class TypesAfterFirstWrite : public LinkObserver {
public:
    TypesAfterFirstWrite(QLineEdit* field, std::string text)
        : field_(field), text_(std::move(text)) {}
    // Runs inside Apply, while the frame is being reported, so the typing happens between the
    // write's reply and whatever Apply does next. The unlock's reply is passed over, as it comes
    // before the setting has been sent.
    void FrameSeen(const LinkFrame& frame) override {
        const std::vector<uint8_t>& b = frame.bytes;
        if (typed_ || frame.kind != FrameKind::Reply || b[1] != kFnWriteMultiple ||
            (b[2] << 8 | b[3]) == reg::kWriteUnlock)
            return;
        // Set before the typing, so that a frame reported meanwhile cannot start it again.
        typed_ = true;
        TypeInto(field_, text_.c_str());
    }

private:
    // The field belongs to the tab and has to outlive the observer.
    QLineEdit* field_;
    std::string text_;
    bool typed_ = false;
};

std::vector<VisitCase> VisitCases() {
    // Shared by several cases, which capture it by value: the returned cases outlive this
    // function, and a reference to a local would dangle.
    const auto damageLive = [](ApplyRig& r) {
        r.slave.Faults().aimed.registerNumber = reg::kLiveBlock;
    };
    // Takes the aim off the live block again, so that later reads arrive intact.
    const auto liveAgain = [](ApplyRig& r) { r.slave.Faults().aimed.registerNumber = 0; };
    return {
        {"masks never read: ticking DigIn 2 keeps the DigIn 1 the unit holds",
         [damageLive](ApplyRig& r) {
             // The poll's read of the live block is damaged, so the tab has never seen this bit
             // and shows DigIn 1 as not ticked.
             r.UnitHolds(reg::kDigInInvert, {1});
             damageLive(r);
         },
         liveAgain,
         [](ApplyRig& r) {
             EXPECT_FALSE(r.rig.controls.CBinvdigin(1)->isChecked()) << "never read";
             ClickBox(r.rig.controls.CBinvdigin(2));
         },
         [](ApplyRig& r) {
             // The unit's 1 is read before the write and DigIn 2's bit added: 1 | 2 = 3. A mask
             // built from the boxes alone would be 2 and would clear DigIn 1's inversion.
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {3}));
             EXPECT_EQ(r.rig.notices,
                       std::vector<std::string>{"Written and confirmed: Digital Input Inversion."});
         }},
        {"bits the tab does not show stay as the unit holds them",
         [](ApplyRig& r) { r.UnitHolds(reg::kDigInInvert, {0x81}); },
         Nothing,
         [](ApplyRig& r) { ClickBox(r.rig.controls.CBinvdigin(2)); },
         [](ApplyRig& r) { EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {0x83})); }},
        {"masks never read: DigOut 2's inversion stays and the question is judged from the unit",
         [damageLive](ApplyRig& r) {
             r.UnitHolds(reg::kDigOutInvert, {2});
             damageLive(r);
         },
         [liveAgain](ApplyRig& r) {
             liveAgain(r);
             r.UnitHolds(reg::kOutputCommand, {2});  // DigOut 2 driven, open under its inversion
             r.rig.dialogs.answers = {true};
         },
         [](ApplyRig& r) { ClickBox(r.rig.controls.CBinvdigout(1)); },
         [](ApplyRig& r) {
             // Just DigOut 1 is asked about. DigOut 2 keeps its inversion, so its contact does not
             // change; had its unread inversion been taken as off, the mask would be 1 instead of
             // 2 | 1 = 3 and that contact would move too.
             EXPECT_EQ(r.rig.dialogs.questions, std::vector<std::string>{kQuestionDigOut1});
             EXPECT_EQ(r.Written(), Guarded(reg::kDigOutInvert, {3}));
         }},
        {"undo after a damaged read-back is compared with a fresh read and written",
         [](ApplyRig& r) { r.UnitHolds(reg::kDigInInvert, {9}); },
         [](ApplyRig& r) { r.slave.Faults().aimed.readBack = true; },
         [](ApplyRig& r) { ClickBox(r.rig.controls.CBinvdigin(3)); },
         [](ApplyRig& r) {
             // The unit held 9, bits 0 and 3, and ticking DigIn 3 adds 4. The write was taken
             // although its read-back came damaged, so the tab may not assume that the unit still
             // holds 9.
             EXPECT_EQ(r.unit.Register(reg::kDigInInvert), 13);
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nDigital Input Inversion: damaged reply to the "
                       "read-back");
             r.slave.Faults().aimed.readBack = false;
             // The box is now back as it was loaded. Compared with the loaded 9 there would be
             // nothing to write, but a fresh read gives 13, so 9 has to go out.
             ClickBox(r.rig.controls.CBinvdigin(3));  // the operator takes it back
             r.Apply();
             // The list covers the second Apply alone; the write of 13 from the first is no longer
             // in it.
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {9}));
             EXPECT_EQ(r.unit.Register(reg::kDigInInvert), 9);
             EXPECT_TRUE(r.OnInfoTab());
         }},
        {"a silence while the tab loads does not silence the Apply after it",
         Nothing,
         [](ApplyRig& r) { r.slave.Faults().silence = 1; },
         [](ApplyRig& r) {
             // The unit answers again before anything is applied. The tab was loaded during the
             // silence, and no step here resets the link, so Apply has to find out by itself that
             // the unit is back.
             r.slave.Faults().silence = 0;
             ClickBox(r.rig.controls.CBinvdigin(2));
             TypeInto(r.rig.controls.LEfwdrevtout, "12");
         },
         [](ApplyRig& r) {
             // Two settings make two pairs, each write directly behind an unlock of its own; one
             // unlock for both would not match. The 12 s entered go out as 1200.
             EXPECT_EQ(r.Written(), (WireWrites{{reg::kWriteUnlock, {kApplyUnlockCode}},
                                                {reg::kDigInInvert, {2}},
                                                {reg::kWriteUnlock, {kApplyUnlockCode}},
                                                {reg::kFwdRevTimeout, {1200}}}));
             EXPECT_EQ(r.Message(), "");
             EXPECT_TRUE(r.OnInfoTab());
         }},
        {"a refused write goes out once, behind its own unlock",
         [](ApplyRig& r) { r.slave.Faults().refuseWrites = true; },
         Nothing,
         [](ApplyRig& r) { TypeInto(r.rig.controls.LEfwdrevtout, "12"); },
         [](ApplyRig& r) {
             // The full list is one unlock and one write: a refusal must not lead to a silent
             // second try.
             EXPECT_EQ(r.Written(), Guarded(reg::kFwdRevTimeout, {1200}));
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nFwd/Rev Timeout: exception 4\n" + kUnlockHint);
         }},
        {"a second click while Apply runs starts nothing, the button off and the cursor busy",
         Nothing,
         Nothing,
         [](ApplyRig& r) {
             PickItem(r.rig.controls.CBbaud422, 2);  // 9600
             // The original hook is copied before it is replaced. Calling it through the rig
             // instead would make the new hook call itself without end.
             const std::function<void()> findRate = r.rig.onAutoBaud;
             // The counter is shared because copying a std::function copies its captures. It lets
             // the hook click on its first run only, so that an Apply started by that click could
             // not go on starting others.
             auto clicks = std::make_shared<int>(1);
             r.rig.onAutoBaud = [&r, findRate, clicks] {
                 findRate();
                 EXPECT_FALSE(r.rig.controls.Bapply->isEnabled());
                 ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
                 EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
                 // The second click of a double click, while the first runs.
                 if ((*clicks)++ == 1) r.rig.tab.BapplyClick();
             };
         },
         [](ApplyRig& r) {
             // A second Apply would have added another pair to this list.
             EXPECT_EQ(r.Written(), Guarded(reg::kBaud422, {3}));
             // The button and the cursor have to be put back when Apply ends, or the tab would
             // stay unusable after one click.
             EXPECT_TRUE(r.rig.controls.Bapply->isEnabled());
             EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
         }},
        {"edits of an earlier visit are never written",
         Nothing,
         Nothing,
         [](ApplyRig& r) {
             PickItem(r.rig.controls.CBbaud422, 4);  // 19200
             TypeInto(r.rig.controls.Epcorslave, "18");
             // The answer must be in place before MayLeave, which asks the question and acts on
             // the choice.
             r.rig.dialogs.choices = {"Discard"};
             EXPECT_TRUE(r.rig.tab.MayLeave());
             EXPECT_EQ(r.rig.dialogs.choiceQuestions.size(), 1u) << "Apply, Discard or Stay";
             // Back on the tab, made active by the program as well as by the operator.
             r.rig.SelectConfigTab();
             PickItem(r.rig.controls.CBbaud422, 4);
             r.rig.SelectConfigTab();
             // Showing the tab reloads it and drops the entries together with their marks, even
             // when it was already the current page.
             EXPECT_FALSE(r.rig.tab.HasUnappliedEdits());
             ClickBox(r.rig.controls.CBinvdigin(2));
         },
         [](ApplyRig& r) {
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {2}));
             // The discarded 18 must not reach the unit together with the mask.
             EXPECT_EQ(r.unit.Register(reg::kPcorSlave), 1);
         }},
        {"the port failing during Apply: confirmed, sent and not sent each named, marks kept",
         Nothing,
         Nothing,
         [](ApplyRig& r) {
             // The rig keeps the observer alive, as the cycle is given a bare pointer that is
             // still used while Apply runs, after this step has returned.
             r.observer = std::make_unique<PullsCableAfterFirstWrite>(r.port);
             r.rig.cycle.SetLinkObserver(r.observer.get());
             ClickBox(r.rig.controls.CBinvdigin(2));
             TypeInto(r.rig.controls.LEfwdrevtout, "12");
             // With three edits the cable goes after the first write, so one setting is
             // acknowledged without proof and two are never sent.
             TypeInto(r.rig.controls.Epcorreg, "5");
         },
         [](ApplyRig& r) {
             // Detached first, so that no later frame is reported to the observer.
             r.rig.cycle.SetLinkObserver(nullptr);
             EXPECT_EQ(r.unit.Register(reg::kDigInInvert), 2) << "the unit took the first write";
             const std::string message = r.Message();
             EXPECT_EQ(message.rfind("The port failed: ", 0), 0u) << message;
             // The port failed as the unit was asked who it is before the
             // timeout's unlock: nothing of the timeout went out. The unit
             // answered the mask's write: acknowledged, but not proved.
             EXPECT_NE(message.find("\nAcknowledged, not read back:\nDigital Input Inversion: "
                                    "the port failed before its read-back\nNot sent:\nFwd/Rev "
                                    "Timeout: the port had failed\nPressure Compensation "
                                    "Register: the port had failed"),
                       std::string::npos)
                 << message;
             EXPECT_EQ(message.find("Not taken by the unit"), std::string::npos) << message;
             // Once the box is closed, the status line still says the port failed.
             EXPECT_EQ(r.rig.session.Link().StateText(), "Port closed");
             EXPECT_FALSE(r.rig.session.Link().PortFailureMessage().empty());
             // Even the acknowledged setting keeps its mark: without a read-back it counts as
             // unproved and has to be looked at again by the next Apply.
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::InputInversion));
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::FwdRevTimeout));
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::PressureRegister));
             EXPECT_FALSE(r.OnInfoTab());
         }},
        {"a debounce the rule replaces is asked about first, then named with the value written",
         Nothing,
         Nothing,
         [](ApplyRig& r) {
             TypeInto(r.rig.controls.LEdebounce, "0");
             // The answer is queued before Apply, which asks before it sends anything.
             r.rig.dialogs.answers = {true};
         },
         [](ApplyRig& r) {
             EXPECT_EQ(r.rig.dialogs.questions,
                       std::vector<std::string>{
                           "SS Debounce: 0 is not a debounce the unit takes; 300 ms would be "
                           "written instead.\n\nWrite it so? No writes nothing, and the entry "
                           "stays on the tab to be changed."});
             // What goes out is the replacement, 300, and not the 0 on the tab; the notice then
             // has to name both, or the operator would believe that the entry was taken as typed.
             EXPECT_EQ(r.Written(), Guarded(reg::kDebounce, {300}));
             EXPECT_EQ(r.rig.notices,
                       std::vector<std::string>{
                           "Written and confirmed: SS Debounce.\nSS Debounce: 300 ms written; 0 "
                           "is not a debounce the unit takes"});
         }},
        {"a debounce the rule would replace, refused: nothing written, the entry kept",
         Nothing,
         Nothing,
         [](ApplyRig& r) {
             // 99999 does not even fit a 16-bit register, whose largest value is 65535. The valid
             // timeout beside it shows that a No stops the whole Apply and not just this setting.
             TypeInto(r.rig.controls.LEdebounce, "99999");
             TypeInto(r.rig.controls.LEfwdrevtout, "12");
             r.rig.dialogs.answers = {false};
         },
         [](ApplyRig& r) {
             ASSERT_EQ(r.rig.dialogs.questions.size(), 1u);
             EXPECT_EQ(r.rig.dialogs.questions[0].rfind("SS Debounce: 99999 is not", 0), 0u);
             EXPECT_TRUE(r.Written().empty()) << "not even the timeout";
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::Debounce));
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::FwdRevTimeout));
             // The entry stays as typed and is not replaced by 300, so that the operator can
             // correct it.
             EXPECT_EQ(r.rig.controls.LEdebounce->text(), "99999");
             EXPECT_FALSE(r.OnInfoTab());
         }},
        {"an entry typed while Apply runs stays on the tab, marked, and is named",
         Nothing,
         Nothing,
         [](ApplyRig& r) {
             TypeInto(r.rig.controls.LEfwdrevtout, "12");
             // The field's 12 is on the wire when the 20 is typed. Apply has to remember what it
             // sent: clearing the mark because the write was confirmed would lose the newer entry.
             r.observer = std::make_unique<TypesAfterFirstWrite>(r.rig.controls.LEfwdrevtout, "20");
             r.rig.cycle.SetLinkObserver(r.observer.get());
         },
         [](ApplyRig& r) {
             r.rig.cycle.SetLinkObserver(nullptr);
             EXPECT_EQ(r.Written(), Guarded(reg::kFwdRevTimeout, {1200}));
             EXPECT_EQ(r.rig.controls.LEfwdrevtout->text(), "20");
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::FwdRevTimeout)) << "for the next Apply";
             EXPECT_FALSE(r.OnInfoTab()) << "the tab stays with the change on it";
             EXPECT_TRUE(r.rig.ApplyShown());
             ASSERT_EQ(r.rig.dialogs.warnings.size(), 1u);
             EXPECT_EQ(r.rig.dialogs.warnings[0],
                       "Written and confirmed: Fwd/Rev Timeout.\nChanged while Apply ran, not "
                       "written yet: Fwd/Rev Timeout. The change stays on the tab for the next "
                       "Apply.");
             // The next Apply writes it.
             r.Apply();
             // The kept entry goes out as 20 × 100 = 2000, and the list no longer holds the 1200
             // of the first Apply.
             EXPECT_EQ(r.Written(), Guarded(reg::kFwdRevTimeout, {2000}));
             EXPECT_TRUE(r.OnInfoTab());
         }},
        {"a timeout read back is given in seconds, with the unlock hint after a write taken",
         [](ApplyRig& r) {
             r.UnitHolds(reg::kFwdRevTimeout, {1050});
             r.slave.Faults().ignoreWrites = true;
         },
         Nothing,
         [](ApplyRig& r) { TypeInto(r.rig.controls.LEfwdrevtout, "12"); },
         [](ApplyRig& r) {
             // The read-back is given unrounded, 1050 / 100 = 10.5 s, although the field shows
             // whole seconds; a plain 10 would hide what the unit really holds.
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nFwd/Rev Timeout: read back as 10.5 s\n" +
                           kUnlockHint);
         }},
        {"a unit that stores another value is named with it and the unlock hint",
         [](ApplyRig& r) { r.slave.Faults().storeOther = true; },
         Nothing,
         [](ApplyRig& r) { TypeInto(r.rig.controls.LEfwdrevtout, "12"); },
         [](ApplyRig& r) {
             // The unit stored 1201 where 1200 was sent. The difference is one hundredth of a
             // second, so a comparison in whole seconds would have called it confirmed.
             EXPECT_EQ(r.unit.Register(reg::kFwdRevTimeout), 1201);
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nFwd/Rev Timeout: read back as 12.01 s\n" +
                           kUnlockHint);
         }},
        {"a slave address never read is empty and says so",
         [](ApplyRig& r) { r.slave.Faults().silence = 1; },
         Nothing,
         [](ApplyRig& r) {
             // The silence covered both the poll and the loading of the tab. It ends here so that
             // Apply can read the mask before changing it.
             r.slave.Faults().silence = 0;
             EXPECT_EQ(r.rig.controls.LEslave_addr->text(), "");
             EXPECT_EQ(r.rig.controls.LEslave_addr->placeholderText(), "not read");
             ClickBox(r.rig.controls.CBinvdigin(1));
         },
         [](ApplyRig& r) { EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {1})); }},
        {"the output test's restore lost to a silent unit goes out once the unit answers",
         [](ApplyRig& r) { r.UnitHolds(reg::kOutputCommand, {8}); },  // the test's last pattern
         [](ApplyRig& r) {
             // Pattern 4 is DigOut 3, held before the test, and 8 is DigOut 4, the test's last
             // step. With the restore lost either may be in force, so the question names both: 4 |
             // 8 = 12.
             r.rig.outputTest.SavedOutputs = 4;
             r.rig.outputTest.CyclePattern = 8;
             r.rig.outputTest.LastPattern = 8;
             // The saved outputs are tied to the unit they were read from. The assertion makes
             // sure that there is an identity to tie them to.
             r.rig.outputTest.Unit = NamedUnit(r.rig.session.Unit().identity);
             ASSERT_TRUE(r.rig.outputTest.Unit);
             r.slave.Faults().silence = 1;
             // The unit is silent, so the restore cannot be delivered; it has to stay owed and
             // must not be forgotten with the end of the test.
             r.rig.cycle.EndOutputTest(nullptr);
             EXPECT_TRUE(r.rig.cycle.RestoreOwed());
             EXPECT_EQ(OwedRestoreQuestion(r.rig.outputTest.MayStayDriven(), "001234-56789A"),
                       "The outputs of unit 001234-56789A could not be restored after the output "
                       "test: the unit does not answer on this port.\nThese DigOut \"contacts\" may stay as the test left them:"
                       "\n\nDigOut3\nDigOut4\n\nClose anyway?");
             // The unit answers again before the tab is shown, so the loading is the first chance
             // to deliver the owed 4.
             r.slave.Faults().silence = 0;
         },
         [](ApplyRig& r) {
             EXPECT_EQ(r.unit.Register(reg::kOutputCommand), 4) << "restored with the loading";
             // Once delivered, the debt has to be cleared, or a later contact would set the
             // outputs again over whatever was commanded since.
             EXPECT_FALSE(r.rig.cycle.RestoreOwed());
             ClickBox(r.rig.controls.CBinvdigin(1));
         },
         [](ApplyRig& r) { EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {1})); }},
    };
}

class ApplyVisitTest : public ::testing::TestWithParam<VisitCase> {};

TEST_P(ApplyVisitTest, NothingTheUnitDidNotSayOncePerClickEverySettingAccountedFor) {
    const VisitCase& c = GetParam();
    ApplyRig r;
    c.before(r);
    r.Poll();
    // Last chance to change the unit or the line before the tab loads; the poll has already
    // passed, so its results keep whatever the before step did to them.
    c.show(r);
    // Unlike in the fault cases, the link is left just as the loading leaves it, so Apply has to
    // cope with that state.
    r.rig.SelectConfigTab();
    c.edit(r);
    r.Apply();
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(TabVisits, ApplyVisitTest, ::testing::ValuesIn(VisitCases()),
                         [](const ::testing::TestParamInfo<VisitCase>& info) {
                             // The same rule for names as in the other suite; the two suites have
                             // their own name spaces, so a clash matters only within this table.
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
