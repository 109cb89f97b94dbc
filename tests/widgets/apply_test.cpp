// SPDX-License-Identifier: GPL-3.0-or-later
// Apply on the configuration tab against the simulated unit: which writes go
// out, in which order, each behind its own unlock, and how an Apply ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/apply_rig.h"

namespace {

// Runs a table of Apply scenarios through one parameterized test. Each row sets up the simulated
// unit and the decoder, edits controls, supplies the answers to questions, and states the exact
// writes, questions and error to expect. The test builds a new rig per row, calls beforeShow,
// shows the tab, calls edit, clears the recorded requests and then runs the Apply handler. That
// order matters: what the unit holds must be in place before the tab loads, and the clearing keeps
// loading traffic out of the results. Expected writes are flat ordered lists, so a right value
// sent at the wrong place fails too.
WireWrites Then(std::initializer_list<WireWrites> parts) {
    WireWrites all;
    for (const WireWrites& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Rows fill this by position, so reordering fields changes the meaning of the whole table. The
// fields from questions on have defaults, which lets a short row stop after writes; a row that
// needs check must still pass {} and "" for the questions and error before it.
struct ApplyCase {
    const char* name;
    std::function<void(ApplyRig&)> beforeShow;  // the unit and what the poll decode left
    std::function<void(ApplyRig&)> edit;        // the operator, with the tab shown
    std::deque<bool> answers;                   // to the questions Apply asks
    WireWrites writes;
    std::vector<std::string> questions = {};
    std::string error = {};  // empty: Apply runs to its end
    std::function<void(ApplyRig&)> check = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ApplyCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const ApplyCase& c, std::ostream* out) {
    *out << c.name;
}

// Compared character for character with what Apply asks, including the carriage returns: one line
// for each output that would close, then an empty line before the closing question.
const std::string kQuestionDigOut1And3 =
    "The Digital Output Inversion selections made will cause\r"
    "the following DigOut \"contacts\" to close:\r\r"
    "DigOut1\rDigOut3\r"
    "\rOk to apply Output changes?";

// Asked before a debounce the unit does not take is written as its 300 ms.
std::string ReplacedDebounceQuestion(const std::string& typed) {
    // The entry is quoted as typed, so the rows for 0 and 65535 differ only in this part of the
    // text.
    return "SS Debounce: " + typed +
           " is not a debounce the unit takes; 300 ms would be written instead.\n\nWrite it "
           "so? No writes nothing, and the entry stays on the tab to be changed.";
}

// Takes a pointer to the member, not the edit itself, because the table is built before any rig
// exists; the edit is looked up when the row runs. The text is kept as a bare pointer, so pass a
// string literal or something else that outlives the table.
template <typename Edit>
std::function<void(ApplyRig&)> Typing(Edit* ConfigTabControls::*edit, const char* text) {
    return [edit, text](ApplyRig& r) { TypeInto(r.rig.controls.*edit, text); };
}

// Timeouts are typed in seconds and written in hundredths, so 12 goes out as 1200. A row with
// empty writes demands that no write at all is sent, not even an unlock.
std::vector<ApplyCase> ApplyCases() {
    return {
        {"nothing changed sends nothing", Nothing, Nothing, {}, {}},
        {"one input inversion: its unlock, then the mask",
         Nothing,
         [](ApplyRig& r) { ClickBox(r.rig.controls.CBinvdigin(2)); },
         {},
         Guarded(reg::kDigInInvert, {2})},
        {"an output that would close is asked about; Yes writes it",
         [](ApplyRig& r) { r.UnitHolds(reg::kOutputCommand, {4}); },  // output 3 driven
         [](ApplyRig& r) {
             // Boxes 1 and 3 set bits 0 and 2, which makes the mask 1 + 4 = 5. Output 3 is already
             // driven, so inverting it opens it; only output 1 would close, and the question names
             // DigOut1 alone.
             ClickBox(r.rig.controls.CBinvdigout(1));
             ClickBox(r.rig.controls.CBinvdigout(3));
         },
         {true},
         Guarded(reg::kDigOutInvert, {5}),
         {kQuestionDigOut1}},
        {"No skips only the output mask",
         Nothing,
         [](ApplyRig& r) {
             // No output is driven here, so both inversions would close a contact and both are
             // named. The timeout edit is there to show that a No drops the mask 5 while the rest
             // of the Apply goes on.
             ClickBox(r.rig.controls.CBinvdigout(1));
             ClickBox(r.rig.controls.CBinvdigout(3));
             TypeInto(r.rig.controls.LEfwdrevtout, "12");
         },
         {false},
         Guarded(reg::kFwdRevTimeout, {1200}),
         {kQuestionDigOut1And3},
         "",
         // The mask the tab compares with stays the one the unit holds; the
         // operator is told which change was not written.
         [](ApplyRig& r) {
             EXPECT_EQ(r.rig.decoder.State().settings[SettingId::OutputInversion].value, 0);
             ASSERT_FALSE(r.rig.notices.empty());
             EXPECT_EQ(r.rig.notices.front(),
                       "Digital Output Inversion not written: it would have closed DigOut1, "
                       "DigOut3.");
         }},
        {"an output closed now that opens asks nothing",
         [](ApplyRig& r) { r.UnitHolds(reg::kOutputCommand, {1}); },
         [](ApplyRig& r) { ClickBox(r.rig.controls.CBinvdigout(1)); },
         {},
         Guarded(reg::kDigOutInvert, {1})},
        {"mask bits above the inputs and outputs stay while no box is clicked",
         [](ApplyRig& r) { HoldInversionMasks(r.rig.decoder, 0x82, 0x21); },
         Nothing,
         {},
         {}},
        {"a clicked box changes its bit of the mask the unit holds, and only that bit",
         [](ApplyRig& r) {
             // The unit and the decoder get the same mask, because Apply reads the register afresh
             // before it changes a bit. Setting bit 0 of 0x82 gives 0x83, with bits 1 and 7 kept.
             r.UnitHolds(reg::kDigInInvert, {0x82});
             HoldInversionMasks(r.rig.decoder, 0x82, 0);
         },
         [](ApplyRig& r) { ClickBox(r.rig.controls.CBinvdigin(1)); },
         {},
         Guarded(reg::kDigInInvert, {0x83})},
        {"an untouched timeout is not written, hundredths and all",
         [](ApplyRig& r) { r.UnitHolds(reg::kFwdRevTimeout, {1050}); },
         Nothing,
         {},
         {}},
        {"a timeout typed as the unit holds it is not written",
         Nothing,
         Typing(&ConfigTabControls::LEfwdrevtout, "10"),
         {},
         {}},
        {"a timeout of 655 s fits",
         Nothing,
         Typing(&ConfigTabControls::LEfwdrevtout, "655"),
         {},
         Guarded(reg::kFwdRevTimeout, {65500})},
        {"a timeout of 656 s does not fit: nothing is sent",
         Nothing,
         [](ApplyRig& r) {
             // The inversion is valid and comes before the timeout in the write order, so an empty
             // write list shows that the timeout is checked before the first send. 656 s would be
             // 65600 hundredths, more than the 65535 a 16-bit register holds; 655 s gives 65500.
             ClickBox(r.rig.controls.CBinvdigin(1));
             TypeInto(r.rig.controls.LEfwdrevtout, "656");
         },
         {},
         {},
         {},
         "Fwd/Rev Timeout must be between 0 and 655 seconds"},
        {"an empty timeout stops before anything is sent, the masks as they were",
         Nothing,
         [](ApplyRig& r) {
             ClickBox(r.rig.controls.CBinvdigin(2));
             TypeInto(r.rig.controls.LEfwdrevtout, "");
         },
         {},
         {},
         {},
         "'' is not a valid integer value",
         [](ApplyRig& r) {
             // Had the failed Apply already stored the new mask here, the next one would see no
             // difference and leave the inversion out.
             EXPECT_EQ(r.rig.decoder.State().settings[SettingId::InputInversion].value, 0);
             // Corrected, the next Apply still writes the inversion.
             r.port.ClearRequests();
             // The second Apply is judged on its own, so the first one's error has to go as well
             // as its requests.
             r.rig.dialogs.errors.clear();
             // 10 s is what the unit already holds, so the timeout itself adds no write and the
             // inversion is the only one expected.
             TypeInto(r.rig.controls.LEfwdrevtout, "10");
             RunHandler(r.rig.dialogs, [&] { r.rig.tab.BapplyClick(); });
             EXPECT_TRUE(r.rig.dialogs.errors.empty());
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {2}));
             // Checked here because this row's writes list is empty, which leaves the register
             // loop in the test body nothing to compare.
             EXPECT_EQ(r.unit.Register(reg::kDigInInvert), 2);
         }},
        {"the debounce read at the first show is not written back",
         [](ApplyRig& r) { HoldUnitType(r.rig.decoder, 10008); },
         Nothing,
         {},
         {},
         {},
         "",
         [](ApplyRig& r) { EXPECT_FALSE(r.rig.tab.Edits().Marked(SettingId::Debounce)); }},
        {"debounce 0 is asked about; Yes writes 300",
         [](ApplyRig& r) { HoldUnitType(r.rig.decoder, 10008); },
         Typing(&ConfigTabControls::LEdebounce, "0"),
         {true},
         Guarded(reg::kDebounce, {300}),
         {ReplacedDebounceQuestion("0")}},
        {"debounce 65535 is asked about; Yes writes 300",
         [](ApplyRig& r) { HoldUnitType(r.rig.decoder, 10008); },
         Typing(&ConfigTabControls::LEdebounce, "65535"),
         {true},
         Guarded(reg::kDebounce, {300}),
         {ReplacedDebounceQuestion("65535")}},
        {"debounce 65534 is kept",
         [](ApplyRig& r) { HoldUnitType(r.rig.decoder, 10008); },
         Typing(&ConfigTabControls::LEdebounce, "65534"),
         {},
         Guarded(reg::kDebounce, {65534})},
        {"debounce 1 is kept",
         [](ApplyRig& r) { HoldUnitType(r.rig.decoder, 10008); },
         Typing(&ConfigTabControls::LEdebounce, "1"),
         {},
         Guarded(reg::kDebounce, {1})},
        {"a typed debounce on a unit without it is not written",
         [](ApplyRig& r) { r.unit.SetUnitType(10007); },
         Typing(&ConfigTabControls::LEdebounce, "20"),
         {},
         {},
         {},
         "",
         [](ApplyRig& r) { EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::Debounce)); }},
        {"the unit's own slave address is not written",
         Nothing,
         Typing(&ConfigTabControls::LEslave_addr, "1"),
         {},
         {}},
        {"slave address 0 is not written",
         Nothing,
         Typing(&ConfigTabControls::LEslave_addr, "0"),
         {},
         {}},
        {"slave address 255 is not written",
         Nothing,
         Typing(&ConfigTabControls::LEslave_addr, "255"),
         {},
         {}},
        {"a new slave address is written",
         Nothing,
         Typing(&ConfigTabControls::LEslave_addr, "17"),
         {},
         Guarded(reg::kSlaveAddress, {17})},
        {"a picked source channel is written",
         Nothing,
         [](ApplyRig& r) { PickItem(r.rig.controls.CBpcorchan, 3); },
         {},
         Guarded(reg::kPcorSource, {3}),
         {},
         "",
         [](ApplyRig& r) { EXPECT_FALSE(r.rig.tab.Edits().Marked(SettingId::SourceChannel)); }},
        {"pressure slave and register up to 65535",
         Nothing,
         [](ApplyRig& r) {
             // The two fields take opposite ends of the accepted range, 65535 and 0, so both
             // limits are shown to be included.
             TypeInto(r.rig.controls.Epcorslave, "65535");
             TypeInto(r.rig.controls.Epcorreg, "0");
         },
         {},
         Then({Guarded(reg::kPcorSlave, {65535}), Guarded(reg::kPcorRegister, {0})})},
        {"a setting the settings file locks is not written, its control enabled or not",
         [](ApplyRig& r) {
             // The lock is set first and the control enabled afterwards, so a skipped write can
             // come only from the lock and not from a disabled edit. The register typed beside it
             // still goes out, which shows that the lock holds back just its own setting.
             r.rig.LockInFile(FileLock::PressureSlave);
             r.rig.controls.Epcorslave->setEnabled(true);
         },
         [](ApplyRig& r) {
             TypeInto(r.rig.controls.Epcorslave, "9");
             TypeInto(r.rig.controls.Epcorreg, "7");
         },
         {},
         Guarded(reg::kPcorRegister, {7})},
        {"a pressure slave of 65536 stops before anything is sent",
         Nothing,
         Typing(&ConfigTabControls::Epcorslave, "65536"),
         {},
         {},
         {},
         "Pressure Compensation Slave Addr must be between 0 and 65535",
         [](ApplyRig& r) { EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::PressureSlave)); }},
        {"1.5 at 4 mA is the single 3FC0 0000",
         Nothing,
         Typing(&ConfigTabControls::Epcorma4, "1.5"),
         {},
         Guarded(reg::kPressureAt4mA, {0x3FC0, 0x0000}),
         {},
         "",
         [](ApplyRig& r) { EXPECT_FALSE(r.rig.tab.Edits().Marked(SettingId::PressureAt4mA)); }},
        {"abc at 4 mA stops before anything is sent",
         Nothing,
         Typing(&ConfigTabControls::Epcorma4, "abc"),
         {},
         {},
         {},
         "'abc' is not a valid floating point value",
         [](ApplyRig& r) { EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::PressureAt4mA)); }},
        {"Nan typed stops the whole Apply before anything is sent",
         Nothing,
         [](ApplyRig& r) {
             // The -2 is a good value for the earlier of the two writes. It must not go out
             // either, so both texts have to be converted before anything is sent.
             TypeInto(r.rig.controls.Epcorma4, "-2");
             TypeInto(r.rig.controls.Epcorma20, "Nan");
         },
         {},
         {},
         {},
         "'Nan' is not a valid floating point value"},
        {"a new RS422/485 rate is the last write, then the rate is found again",
         Nothing,
         [](ApplyRig& r) {
             // The rate is written as the list index plus one: index 2 goes out as 3, and index 6
             // in the row below as 7. The source channel list has no such shift, index 3 being
             // written as 3.
             PickItem(r.rig.controls.CBbaud422, 2);  // 9600
             // Box 7 is bit 6, so the mask is 0x40. It is clicked after the rate is picked but
             // must be written before it, since a changed rate ends communication at the old one.
             ClickBox(r.rig.controls.CBinvdigin(7));
         },
         {},
         Then({Guarded(reg::kDigInInvert, {0x40}), Guarded(reg::kBaud422, {3})}),
         {},
         "",
         [](ApplyRig& r) {
             // Stops the check here if no search ran, since the next expectation reads the first
             // entry.
             ASSERT_EQ(r.rig.autoBaudRuns.size(), 1u);
             // Who the unit is, asked before the fresh read of 1146, its
             // write, its read-back, the 1017 write and the 1017 read-back.
             constexpr uint16_t who = reg::kInfoBlock;
             // The ten requests are six reads and four writes, each of the two values having its
             // own unlock. The last two reads in the list below, who the unit is and the 1017
             // read-back, follow the search and so use the rate it found.
             EXPECT_EQ(r.rig.autoBaudRuns[0], 10u)
                 << "after the fresh read of 1146, its write and read-back, and the 1017 write";
             EXPECT_EQ(r.Reads(), (std::vector<uint16_t>{who, reg::kDigInInvertRead, who, who,
                                                        reg::kDigInInvertRead, who, who,
                                                        reg::kBaud422}));
             EXPECT_FALSE(r.rig.tab.Edits().Marked(SettingId::Baud422));
         }},
        {"everything changed goes out in its fixed order",
         [](ApplyRig& r) { HoldUnitType(r.rig.decoder, 10008); },
         [](ApplyRig& r) {
             // The edits are made in exactly the reverse of the expected write order, so a version
             // of Apply that sent changes as they were entered would fail.
             auto& c = r.rig.controls;
             PickItem(c.CBbaud422, 6);
             // Blanks around the number and an exponent are accepted: this is 25.0, the single
             // 41C8 0000, sent high word first. The -1 typed next is BF80 0000.
             TypeInto(c.Epcorma20, " 2.5e1 ");
             TypeInto(c.Epcorma4, "-1");
             TypeInto(c.Epcorreg, "300");
             TypeInto(c.Epcorslave, "9");
             PickItem(c.CBpcorchan, 8);
             TypeInto(c.LEslave_addr, "2");
             TypeInto(c.LEdebounce, "40");
             TypeInto(c.LEfwdrevtout, "3");
             ClickBox(c.CBinvdigout(2));
             ClickBox(c.CBinvdigin(1));
         },
         {true},
         Then({Guarded(reg::kDigInInvert, {1}), Guarded(reg::kDigOutInvert, {2}),
               Guarded(reg::kFwdRevTimeout, {300}), Guarded(reg::kDebounce, {40}),
               Guarded(reg::kSlaveAddress, {2}), Guarded(reg::kPcorSource, {8}),
               Guarded(reg::kPcorSlave, {9}), Guarded(reg::kPcorRegister, {300}),
               Guarded(reg::kPressureAt4mA, {0xBF80, 0}),
               Guarded(reg::kPressureAt20mA, {0x41C8, 0}), Guarded(reg::kBaud422, {7})}),
         {"The Digital Output Inversion selections made will cause\r"
          "the following DigOut \"contacts\" to close:\r\rDigOut2\r\rOk to apply Output changes?"},
         "",
         [](ApplyRig& r) { EXPECT_FALSE(r.rig.tab.HasUnappliedEdits()); }},
        {"with the port gone nothing goes out and the screen says why",
         Nothing,
         [](ApplyRig& r) {
             // The port closes after the tab has loaded, so only Apply meets the failure. The two
             // edits fail differently: an inversion needs a fresh read of the mask first, while
             // the slave address goes straight to its write. Both reasons are expected in a single
             // error.
             r.port.Close();
             r.rig.portPresent = false;
             ClickBox(r.rig.controls.CBinvdigin(2));
             TypeInto(r.rig.controls.Epcorslave, "4");
         },
         {},
         {},
         {},
         "Not sent:\nDigital Input Inversion: not written, what the unit holds could not be "
         "read first (not sent, the port is not open)\n"
         "Pressure Compensation Slave Addr: the port is not open",
         [](ApplyRig& r) {
             // Both edits stay marked, so neither is taken for written and a later Apply can still
             // pick them up.
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::PressureSlave));
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::InputInversion));
         }},
    };
}

class ApplyTest : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyTest, SendsWhatChangedInOrderAndEndsAsItShould) {
    const ApplyCase& c = GetParam();
    ApplyRig r;  // a unit of type 10008, as the tab's loading reads it
    // The decoder is given the unit's own address, which lets the row that types 1 count as
    // unchanged.
    HoldSetting(r.rig.decoder, SettingId::SlaveAddress, r.unit.Register(reg::kSlaveAddress));
    c.beforeShow(r);
    r.rig.SelectConfigTab();
    // Polling must already be off here, otherwise the later checks that Apply restarts it, or
    // leaves it off after an error, would prove nothing.
    ASSERT_FALSE(r.rig.tmodbus.isActive());
    c.edit(r);
    // From here on the port's record covers Apply alone, which the request counts and read lists
    // below depend on.
    r.port.ClearRequests();
    r.rig.dialogs.answers = c.answers;

    RunHandler(r.rig.dialogs, [&] { r.rig.tab.BapplyClick(); });

    EXPECT_EQ(r.Written(), c.writes);
    EXPECT_EQ(r.rig.dialogs.questions, c.questions);
    if (c.error.empty()) {
        EXPECT_TRUE(r.rig.dialogs.errors.empty());
        // The entry is the number of requests made when the information tab was shown. Matching
        // the final total means it was shown once and nothing was sent afterwards.
        EXPECT_EQ(r.rig.infoTabShown, std::vector<size_t>{r.port.Requests().size()})
            << "after every write and read";
        EXPECT_TRUE(r.rig.tmodbus.isActive());
        EXPECT_EQ(r.rig.cycle.Phase(), PollPhase::Info);
        // A No to the closing question is named too.
        const auto declined =
            static_cast<std::size_t>(std::count(c.answers.begin(), c.answers.end(), false));
        // One notice is expected when anything was written, plus one for each No. The row that
        // declines the output mask but writes the timeout gives 1 + 1 = 2; a row that changes
        // nothing gives 0.
        EXPECT_EQ(r.rig.notices.size(), (c.writes.empty() ? 0u : 1u) + declined);
    } else {
        EXPECT_EQ(r.rig.dialogs.errors, std::vector<std::string>{c.error});
        EXPECT_TRUE(r.rig.infoTabShown.empty());
        EXPECT_FALSE(r.rig.tmodbus.isActive()) << "polling stays off";
        EXPECT_TRUE(r.rig.ApplyShown()) << "so the operator can correct and apply again";
    }
    // The simulated unit takes a configuration write only right after the
    // unlock: what it holds shows that each write had its own.
    for (const WireWrite& w : c.writes) {
        // The unlock is a step of the sequence and not a setting, so its register is not compared.
        if (w.reg == reg::kWriteUnlock) continue;
        // A value of several words fills consecutive registers: 1.5 leaves 0x3FC0 in the first and
        // 0 in the one after it.
        for (size_t i = 0; i < w.words.size(); ++i)
            EXPECT_EQ(r.unit.Register(static_cast<uint16_t>(w.reg + i)), w.words[i]) << w;
    }
    // Runs last because a check may change the rig: the empty timeout row clears the records and
    // applies a second time.
    if (c.check) c.check(r);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyTest, ::testing::ValuesIn(ApplyCases()),
                         [](const ::testing::TestParamInfo<ApplyCase>& info) {
                             std::string name;
                             // GoogleTest allows only letters, digits and underscores in a test
                             // name, so "debounce 1 is kept" becomes debounce_1_is_kept. Names
                             // must also be unique, so two rows may not differ in punctuation
                             // alone. The cast is needed because isalnum is undefined for negative
                             // char values.
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
