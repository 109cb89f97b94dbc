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

#include "modbus/baud_rate.h"
#include "monitor/register_map.h"
#include "simulated_port.h"
#include "support/config_rig.h"
#include "support/fake_clock.h"
#include "support/operator_input.h"

namespace {

// The rig is configured with this same code, so a match against Guarded also shows that the tool
// unlocked with the code it was given and no other.
constexpr uint16_t kUnlockCode = reg::kDefaultWriteUnlockCode;

// A write-multiple request decoded from captured bytes. The defaulted equality lets whole lists be
// compared at once, and the stream operator makes a failed comparison readable, as "register <-
// words" instead of raw bytes.
struct WireWrite {
    uint16_t reg;
    std::vector<uint16_t> words;
    friend bool operator==(const WireWrite&, const WireWrite&) = default;
    friend std::ostream& operator<<(std::ostream& out, const WireWrite& w) {
        out << w.reg << " <-";
        for (uint16_t word : w.words) out << ' ' << word;
        return out;
    }
};
using WireWrites = std::vector<WireWrite>;

// The full traffic expected for one changed setting: the unlock, then the setting itself. Tests
// compare it for equality with Written, so an extra write, a missing unlock, a repeat or a swapped
// order fails.
WireWrites Guarded(uint16_t reg, std::vector<uint16_t> words) {
    return {{reg::kWriteUnlock, {kUnlockCode}}, {reg, std::move(words)}};
}

// Joins the simulated unit, its line, the port and the configuration tab into one bench. Cases
// prepare the unit and its faults, Poll and the tab's loading read it, Apply clears the capture
// and clicks, and the query methods then report what that click sent and what the operator was
// told.
class ProofRig {
public:
    explicit ProofRig(uint16_t unitType = 10008) : unit(Unit(unitType)), rig(port, clock, kUnlockCode) {
        port.SetBaudRate(BaudRate::br57600);
        port.Open();
        rig.link.MarkUsable();
    }

    // Static because the constructor calls it while the members are still being initialised. Apart
    // from the unit type, the model keeps the defaults of UnitConfig, which several checks rely
    // on, such as slave address 1 and debounce 300.
    static UnitConfig Unit(uint16_t unitType) {
        UnitConfig config;
        config.unitType = unitType;
        return config;
    }

    // Puts a value straight into the model, past the slave and the port, so it is not among the
    // captured requests. The unlock comes first, as it does in the tool's own writes.
    void UnitHolds(uint16_t reg, std::vector<uint16_t> words) {
        unit.Write(reg::kWriteUnlock, {kUnlockCode});
        unit.Write(reg, words);
    }

    // The poll as the information tab runs it: info, pressure range, live.
    void Poll() {
        // The first entry alone names std::pair; it fixes the element type, and the other braces
        // convert to it. The result of each transaction is ignored, so a damaged or unanswered
        // block does not stop the poll and its values simply stay unread, which many cases depend
        // on.
        for (auto [start, count] : {std::pair{reg::kInfoBlock, reg::kInfoCount},
                                    {reg::kInfoBlock, reg::kInfoCount},
                                    {reg::kPressureRangeBlock, reg::kPressureRangeCount},
                                    {reg::kLiveBlock, reg::kLiveCount}})
            rig.link.ModbusTransact(kFnReadHolding, start, count, 0);
        // The window puts the decoded texts into the fields, as the program
        // does, and shows the groups of a unit that has them.
        const ConfigTabControls& c = rig.controls;
        for (auto [name, edit] : {std::pair{"Epcorslave", c.Epcorslave}, {"Epcorreg", c.Epcorreg},
                                  {"Epcorma4", c.Epcorma4}, {"Epcorma20", c.Epcorma20}})
            edit->setText(QString::fromStdString(rig.view.Edit(name)));
        // This has to follow the reads above, because the identity is decoded from their replies.
        // Both groups hang on the same property, so a type without the extended configuration
        // shows neither.
        rig.controls.GBprescomp->setVisible(rig.decoder.State().identity.HasExtendedConfig());
        rig.controls.GBcom1->setVisible(rig.decoder.State().identity.HasExtendedConfig());
    }

    // The operator clicks Apply, which the window runs as a handler.
    void Apply() {
        // Drops the traffic of the poll and of the tab's loading, so Written and ReadsAfterWrites
        // describe this click alone. A case that applies twice sees the second click's requests
        // after it.
        port.ClearRequests();
        // isHidden is used rather than !isVisible, since a widget counts as visible only when its
        // parents are shown too. A failed ASSERT leaves just this method; the test body goes on to
        // the case's checks.
        ASSERT_FALSE(rig.controls.Bapply->isHidden()) << "the operator sees Apply";
        RunHandler(rig.dialogs, [this] { rig.tab.BapplyClick(); });
    }

    // Rebuilds the register writes from the raw requests, in the order sent. Requests are captured
    // whether or not the unit took them, so a refused or ignored write is listed as well.
    WireWrites Written() const {
        WireWrites writes;
        for (const auto& r : port.Requests()) {
            const auto& b = r.bytes;
            // Nine bytes are the seven header bytes plus the two of the checksum; the test on size
            // comes first so that the header indexes below exist. Reads and other functions are
            // skipped.
            if (b.size() < 9 || b[1] != kFnWriteMultiple) continue;
            // Bytes 2 and 3 hold the register, 4 and 5 the word count and 6 the byte count, so
            // data starts at 7, high byte first. With data bytes 0x04 0xB0 the first word is
            // 0x04B0 = 1200.
            WireWrite w{static_cast<uint16_t>(b[2] << 8 | b[3]), {}};
            for (int i = 0; i < (b[4] << 8 | b[5]); ++i)
                w.words.push_back(static_cast<uint16_t>(b[7 + 2 * i] << 8 | b[8 + 2 * i]));
            writes.push_back(w);
        }
        return writes;
    }
    // Lists the start register of every read since the last Apply began, including reads made
    // before a write, whatever the method's name suggests. A read request has a fixed length of 8
    // bytes: address, function, register, count and checksum.
    std::vector<uint16_t> ReadsAfterWrites() const {
        std::vector<uint16_t> reads;
        for (const auto& r : port.Requests())
            if (r.bytes.size() == 8 && r.bytes[1] == kFnReadHolding)
                reads.push_back(static_cast<uint16_t>(r.bytes[2] << 8 | r.bytes[3]));
        return reads;
    }
    // The latest error text, or an empty string if there was none. Notices and warnings are kept
    // elsewhere, so an empty result does not mean the operator was told nothing.
    std::string Message() const {
        return rig.dialogs.errors.empty() ? "" : rig.dialogs.errors.back();
    }
    // True once the information tab has been shown, and it stays true, since nothing here empties
    // the list. Cases read it as "Apply finished and left the configuration tab".
    bool OnInfoTab() const { return !rig.infoTabShown.empty(); }

    // Members are built in the order of declaration, not in that of the constructor's initialiser
    // list. Each of slave, port and rig is built from members above it, so this order must be
    // kept.
    FakeClock clock{5000};
    UnitModel unit;
    RtuSlave slave{unit};
    SimulatedPort port{slave, clock};
    ConfigRig rig;
    // The link cycle is handed a plain pointer to this object. Being declared after rig it is
    // destroyed before it, so a case that sets an observer takes it off the cycle again in its
    // check.
    std::unique_ptr<LinkObserver> observer;  // told of the link's frames, when a case needs it
};

// One scenario for the first suite, as three steps that the test body runs around the poll, the
// showing of the tab and the click. The name also becomes part of the test's name.
struct ProofCase {
    const char* name;
    uint16_t unitType;
    std::function<void(ProofRig&)> before;  // the unit, the line, the settings file
    std::function<void(ProofRig&)> edit;    // the operator, on the shown tab
    std::function<void(ProofRig&)> check;   // after Apply
};

// GoogleTest finds this by argument-dependent lookup when it prints the parameter; without it the
// report would show the struct as a dump of bytes.
void PrintTo(const ProofCase& c, std::ostream* out) {
    *out << c.name;
}

// Fills a step that has nothing to do. An empty std::function would throw std::bad_function_call
// when the test body calls it.
void Nothing(ProofRig&) {}

std::vector<ProofCase> Cases() {
    return {
        {"1 one ticked box: one unlock, one write, whatever the unit holds and the file locks",
         10008,
         [](ProofRig& r) {
             // The register counts hundredths of a second, so 1050 is 10.5 s while the field shows
             // 10. A tool that wrote the shown text back would store 1000, which the check on 1050
             // below would catch.
             r.UnitHolds(reg::kFwdRevTimeout, {1050});                    // shown as 10
             // A pressure is an IEEE single in two registers, high word first: 0x3C4A and 0x4533
             // form 0x3C4A4533. Comparing the raw pair afterwards catches a value rewritten from
             // rounded text, which a comparison of displayed numbers could miss.
             r.UnitHolds(reg::kPressureAt4mA, {0x3C4A, 0x4533});          // 0.0123456
             r.UnitHolds(reg::kPressureAt20mA, {0x3727, 0xC5AC});         // 1e-5
             r.rig.LockInFile(FileLock::PressureRange);
         },
         [](ProofRig& r) { ClickBox(r.rig.controls.CBinvdigin(3)); },
         [](ProofRig& r) {
             // Input n is bit n - 1 of the mask, so box 3 gives 1 << 2 = 4.
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {4}));
             // The mask as the unit holds it, then its read-back.
             EXPECT_EQ(r.ReadsAfterWrites(),
                       (std::vector<uint16_t>{reg::kDigInInvertRead, reg::kDigInInvertRead}));
             EXPECT_EQ(r.unit.Register(reg::kFwdRevTimeout), 1050);
             EXPECT_EQ(r.unit.Pair(reg::kPressureAt4mA), 0x3C4A4533u);
             EXPECT_TRUE(r.OnInfoTab());
             EXPECT_EQ(r.rig.notices,
                       std::vector<std::string>{"Written and confirmed: Digital Input Inversion."});
         }},
        {"1 a type 10006 unit gets none of the settings it does not have",
         10006,
         Nothing,
         [](ProofRig& r) {
             // The entry is left in a field this type does not have. The expected traffic holds
             // only the inversion, so typed text alone must not be enough to cause a write.
             TypeInto(r.rig.controls.Epcorslave, "7");  // typed while the group was shown
             ClickBox(r.rig.controls.CBinvdigin(2));
         },
         [](ProofRig& r) { EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {2})); }},
        {"2 a damaged address byte neither shows nor writes another slave address",
         10008,
         [](ProofRig& r) {
             r.slave.Faults().aimed.registerNumber = reg::kFwdRevTimeout;  // 1 XOR 0x40 = 65
         },
         [](ProofRig& r) {
             EXPECT_NE(r.rig.controls.LEslave_addr->text(), "65");
             // The text stays empty and the notice sits in the placeholder, which Qt does not
             // return from text(). An unread value therefore cannot be mistaken for an entry.
             EXPECT_EQ(r.rig.controls.LEfwdrevtout->text(), "");
             EXPECT_EQ(r.rig.controls.LEfwdrevtout->placeholderText(), "not read");
             ClickBox(r.rig.controls.CBinvdigin(1));
         },
         [](ProofRig& r) {
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {1}));
             EXPECT_EQ(r.unit.SlaveAddress(), 1);
         }},
        {"2 a damaged data byte gives no timeout and no debounce to write back",
         10008,
         [](ProofRig& r) {
             r.slave.Faults().aimed.registerNumber = reg::kDebounce;
             // In a read reply, bytes 0 to 2 are address, function and byte count, so index 3 is
             // the high byte of the first data word.
             r.slave.Faults().aimed.byteIndex = 3;  // the high byte of 1018
         },
         [](ProofRig& r) {
             EXPECT_EQ(r.rig.controls.LEdebounce->text(), "");
             ClickBox(r.rig.controls.CBinvdigin(1));
         },
         [](ProofRig& r) {
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {1}));
             // The case never sets the debounce, so 300 is the model's own starting value, here
             // shown to be untouched.
             EXPECT_EQ(r.unit.Register(reg::kDebounce), 300);
         }},
        {"3 a refused write is named, with the unlock code as a likely cause",
         10008,
         [](ProofRig& r) { r.slave.Faults().refuseWrites = true; },
         [](ProofRig& r) { TypeInto(r.rig.controls.LEfwdrevtout, "12"); },
         [](ProofRig& r) {
             EXPECT_FALSE(r.OnInfoTab()) << "the tab stays for a retry";
             // The edit keeps its mark when the unit refuses it, so the setting still counts as
             // unapplied and the operator need not type it again.
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::FwdRevTimeout));
             EXPECT_NE(r.Message().find("Fwd/Rev Timeout: "), std::string::npos) << r.Message();
             EXPECT_EQ(r.Message().find("Written and confirmed"), std::string::npos);
         }},
        {"3 a refused write names exception 4 and the unlock code",
         10008,
         [](ProofRig& r) { r.slave.Faults().refuseWrites = true; },
         [](ProofRig& r) { TypeInto(r.rig.controls.LEfwdrevtout, "12"); },
         [](ProofRig& r) {
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nFwd/Rev Timeout: exception 4\nThe write-unlock "
                       "code in the settings file (COMMS/UNLOCKCODE) may not match this unit.");
         }},
        {"3 an ignored write is read back as the old value and named",
         10008,
         [](ProofRig& r) { r.slave.Faults().ignoreWrites = true; },
         [](ProofRig& r) {
             TypeInto(r.rig.controls.LEfwdrevtout, "12");
             ClickBox(r.rig.controls.CBinvdigin(5));
         },
         [](ProofRig& r) {
             // The timeout was typed first, yet the inversion is named first: the report follows
             // the tool's order of settings, not the operator's order of edits. Both values are
             // the unit's old ones, 0 and 1000 hundredths.
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nDigital Input Inversion: read back as 0\n"
                       "Fwd/Rev Timeout: read back as 10 s\nThe write-unlock code in the "
                       "settings file (COMMS/UNLOCKCODE) may not match this unit.");
             EXPECT_FALSE(r.OnInfoTab());
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::InputInversion));
         }},
        {"4 behind an echoing adapter the tool works as if there were none",
         10008,
         [](ProofRig& r) { r.slave.Faults().echo = true; },
         [](ProofRig& r) {
             // With the echo on, each request comes back ahead of the reply. A field filled with
             // 10 shows that reads already get past it, before Apply tests the writes.
             EXPECT_EQ(r.rig.controls.LEfwdrevtout->text(), "10");
             ClickBox(r.rig.controls.CBinvdigin(1));
         },
         [](ProofRig& r) {
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {1}));
             EXPECT_TRUE(r.OnInfoTab());
         }},
        {"7 an out-of-range pressure entry stops Apply before anything is sent",
         10008,
         Nothing,
         [](ProofRig& r) {
             // A valid change is made beside the invalid one on purpose. The check expects no
             // write at all, so validation has to cover all edits before the first unlock goes
             // out.
             ClickBox(r.rig.controls.CBinvdigin(1));
             TypeInto(r.rig.controls.Epcorreg, "70000");
         },
         [](ProofRig& r) {
             EXPECT_TRUE(r.Written().empty());
             EXPECT_EQ(r.Message(), "Pressure Compensation Register must be between 0 and 65535");
         }},
        {"8 an erased pressure pair does not block Apply when its field is locked",
         10008,
         [](ProofRig& r) {
             // 0x7FC00000 is a quiet NaN, which fails every ordered comparison and so can never
             // lie within a range. Since its field is locked and unedited, it must not be judged
             // when another setting is applied.
             r.UnitHolds(reg::kPressureAt20mA, {0x7FC0, 0x0000});  // NaN
             r.rig.LockInFile(FileLock::PressureRange);
         },
         [](ProofRig& r) {
             EXPECT_EQ(r.rig.controls.Epcorma20->text(), "Nan");
             PickItem(r.rig.controls.CBbaud422, 2);  // 9600
         },
         [](ProofRig& r) {
             // The list index counts from 0 and the register value is one higher: item 2 is
             // written as 3.
             EXPECT_EQ(r.Written(), Guarded(reg::kBaud422, {3}));
             EXPECT_EQ(r.Message(), "");
             EXPECT_TRUE(r.OnInfoTab());
         }},
    };
}

class ApplyProofTest : public ::testing::TestWithParam<ProofCase> {};

// The sequence matters: the unit and its faults are set before the poll reads them, the tab loads
// before the operator edits, and Apply clears the capture before it clicks.
TEST_P(ApplyProofTest, TheUnitGetsOnlyWhatTheOperatorChangedAndTheScreenSaysWhatItTook) {
    const ProofCase& c = GetParam();
    ProofRig r(c.unitType);
    // Stands in for the search for the unit's rate: the port takes the rate the slave uses at that
    // moment. This lets the tool reach the unit again after a case has changed its baud rate.
    r.rig.onAutoBaud = [&r] {
        r.port.SetBaudRate(BaudRateFromNumber(r.slave.LineRate()));
        r.rig.link.MarkUsable();
    };
    c.before(r);
    r.Poll();
    r.rig.SelectConfigTab();
    // Marks the link usable again after the tab has loaded, so trouble during loading does not
    // carry over into Apply. The second suite leaves this out and thereby tests that carry-over.
    r.rig.link.MarkUsable();
    c.edit(r);
    r.Apply();
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(Points, ApplyProofTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ProofCase>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "DigOut 2's" becomes "DigOut_2_s". Names must still differ after
                             // that. The cast is needed because isalnum is undefined for negative
                             // char values.
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// --- the second pass: never what the unit did not say, once per click, every
// setting accounted for. The tab is shown as the operator shows it, with no
// help for the link afterwards.

const std::string kUnlockHint =
    "The write-unlock code in the settings file (COMMS/UNLOCKCODE) may not match this unit.";

// Like ProofCase, but with a step between the poll and the showing of the tab, so that a fault can
// begin or end between the two. There is no unit type; these cases run on the rig's default.
struct VisitCase {
    const char* name;
    std::function<void(ProofRig&)> before;  // the unit and the line, before the poll
    std::function<void(ProofRig&)> show;    // after the poll, just before the tab is shown
    std::function<void(ProofRig&)> edit;    // the operator, on the shown tab
    std::function<void(ProofRig&)> check;   // after Apply
};

void PrintTo(const VisitCase& c, std::ostream* out) {
    *out << c.name;
}

// Pulls the adapter out once the unit has answered the first configuration
// write, as a technician's foot does.
class CablePuller : public LinkObserver {
public:
    explicit CablePuller(SimulatedPort& port) : port_(port) {}
    // The reply to a write repeats its start register, which tells the unlock's reply from a
    // setting's. A refusal has the top bit of its function code set and does not match, so the
    // cable goes only after a setting was accepted.
    void FrameSeen(const LinkFrame& frame) override {
        const std::vector<uint8_t>& b = frame.bytes;
        if (frame.kind == FrameKind::Reply && b[1] == kFnWriteMultiple &&
            (b[2] << 8 | b[3]) != reg::kWriteUnlock)
            port_.PullCable();
    }

private:
    SimulatedPort& port_;
};

const std::string kQuestionDigOut1 =
    "The Digital Output Inversion selections made will cause\r"
    "the following DigOut \"contacts\" to close:\r\rDigOut1\r\rOk to apply Output changes?";

std::vector<VisitCase> VisitCases() {
    // Damages the replies to the live block, so the poll never learns the inversion masks. The
    // cases capture these helpers by copy because they run after this function has returned, when
    // a reference would dangle.
    const auto damageLive = [](ProofRig& r) {
        r.slave.Faults().aimed.registerNumber = reg::kLiveBlock;
    };
    // Register 0 takes the aim off the live block, so later reads arrive whole.
    const auto liveAgain = [](ProofRig& r) { r.slave.Faults().aimed.registerNumber = 0; };
    return {
        {"masks never read: ticking DigIn 2 keeps the DigIn 1 the unit holds",
         [damageLive](ProofRig& r) {
             r.UnitHolds(reg::kDigInInvert, {1});
             damageLive(r);
         },
         liveAgain,
         [](ProofRig& r) {
             EXPECT_FALSE(r.rig.controls.CBinvdigin(1)->isChecked()) << "never read";
             ClickBox(r.rig.controls.CBinvdigin(2));
         },
         [](ProofRig& r) {
             // The unit holds 1 and box 2 adds 2, giving 3. A mask built from the boxes alone
             // would have been 2 and would have cleared DigIn 1's inversion unasked.
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {3}));
             EXPECT_EQ(r.rig.notices,
                       std::vector<std::string>{"Written and confirmed: Digital Input Inversion."});
         }},
        {"bits the tab does not show stay as the unit holds them",
         [](ProofRig& r) { r.UnitHolds(reg::kDigInInvert, {0x81}); },
         Nothing,
         [](ProofRig& r) { ClickBox(r.rig.controls.CBinvdigin(2)); },
         [](ProofRig& r) { EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {0x83})); }},
        {"masks never read: DigOut 2's inversion stays and the question is judged from the unit",
         [damageLive](ProofRig& r) {
             r.UnitHolds(reg::kDigOutInvert, {2});
             damageLive(r);
         },
         [liveAgain](ProofRig& r) {
             liveAgain(r);
             // A contact is closed when its driven bit and its inversion bit differ. Before, 2 XOR
             // 2 = 0 and all are open; with the new mask 3, 2 XOR 3 = 1, so the question must name
             // DigOut1 alone.
             r.rig.outputTest.SavedOutputs = 2;  // DigOut 2 driven, open under its inversion
             r.rig.dialogs.answers = {true};
         },
         [](ProofRig& r) { ClickBox(r.rig.controls.CBinvdigout(1)); },
         [](ProofRig& r) {
             EXPECT_EQ(r.rig.dialogs.questions, std::vector<std::string>{kQuestionDigOut1});
             EXPECT_EQ(r.Written(), Guarded(reg::kDigOutInvert, {3}));
         }},
        {"undo after a damaged read-back is compared with a fresh read and written",
         [](ProofRig& r) { r.UnitHolds(reg::kDigInInvert, {9}); },
         [](ProofRig& r) { r.slave.Faults().aimed.readBack = true; },
         [](ProofRig& r) { ClickBox(r.rig.controls.CBinvdigin(3)); },
         [](ProofRig& r) {
             // Mask 9 plus bit 4 is 13. The unit did store it; what failed is the confirmation, so
             // the tool cannot know which of the two values is held.
             EXPECT_EQ(r.unit.Register(reg::kDigInInvert), 13);
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nDigital Input Inversion: damaged reply to the "
                       "read-back");
             r.slave.Faults().aimed.readBack = false;
             ClickBox(r.rig.controls.CBinvdigin(3));  // the operator takes it back
             r.Apply();
             // Unticking returns to 9, the mask from before the first click. Compared with that
             // older value it would look like no change and the unit would keep 13; the fresh read
             // reveals the difference.
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {9}));
             EXPECT_EQ(r.unit.Register(reg::kDigInInvert), 9);
             EXPECT_TRUE(r.OnInfoTab());
         }},
        {"a silence while the tab loads does not silence the Apply after it",
         Nothing,
         [](ProofRig& r) { r.slave.Faults().silence = 1; },
         [](ProofRig& r) {
             // The unit was silent while the tab loaded and answers from here on. If the link
             // stayed written off, the Apply below would send nothing.
             r.slave.Faults().silence = 0;
             ClickBox(r.rig.controls.CBinvdigin(2));
             TypeInto(r.rig.controls.LEfwdrevtout, "12");
         },
         [](ProofRig& r) {
             // Each setting has its own unlock directly before it, not one for the whole click.
             // The 12 seconds go out as 1200 hundredths.
             EXPECT_EQ(r.Written(), (WireWrites{{reg::kWriteUnlock, {kUnlockCode}},
                                                {reg::kDigInInvert, {2}},
                                                {reg::kWriteUnlock, {kUnlockCode}},
                                                {reg::kFwdRevTimeout, {1200}}}));
             EXPECT_EQ(r.Message(), "");
             EXPECT_TRUE(r.OnInfoTab());
         }},
        {"a refused write goes out once, behind its own unlock",
         [](ProofRig& r) { r.slave.Faults().refuseWrites = true; },
         Nothing,
         [](ProofRig& r) { TypeInto(r.rig.controls.LEfwdrevtout, "12"); },
         [](ProofRig& r) {
             // Equality with a single unlock and write also rules out a retry, which would
             // lengthen the list.
             EXPECT_EQ(r.Written(), Guarded(reg::kFwdRevTimeout, {1200}));
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nFwd/Rev Timeout: exception 4\n" + kUnlockHint);
         }},
        {"a second click while Apply runs starts nothing, the button off and the cursor busy",
         Nothing,
         Nothing,
         [](ProofRig& r) {
             PickItem(r.rig.controls.CBbaud422, 2);  // 9600
             // Keeps a copy of the hook installed by the test body, so the replacement can still
             // set the port's rate. The baud rate is edited because its change brings Apply to
             // this hook, where the test gets control while Apply is still running.
             const std::function<void()> findRate = r.rig.onAutoBaud;
             // Shared ownership lets the counter outlive this step, whose locals are gone by the
             // time Apply calls the hook. It rises before the nested click, so if that click
             // reached the hook too, it would find 2 and not click again.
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
         [](ProofRig& r) {
             // One unlock and one write show that the nested click added nothing. The two lines
             // after it check that the button and the cursor were given back.
             EXPECT_EQ(r.Written(), Guarded(reg::kBaud422, {3}));
             EXPECT_TRUE(r.rig.controls.Bapply->isEnabled());
             EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
         }},
        {"edits of an earlier visit are never written",
         Nothing,
         Nothing,
         [](ProofRig& r) {
             PickItem(r.rig.controls.CBbaud422, 4);  // 19200
             TypeInto(r.rig.controls.Epcorslave, "18");
             r.rig.dialogs.choices = {"Discard"};
             EXPECT_TRUE(r.rig.tab.MayLeave());
             EXPECT_EQ(r.rig.dialogs.choiceQuestions.size(), 1u) << "Apply, Discard or Stay";
             // Back on the tab, made active by the program as well as by the operator.
             r.rig.SelectConfigTab();
             // This second edit is dropped by showing the tab again, without MayLeave being asked.
             // Loading the tab must therefore clear the edits itself.
             PickItem(r.rig.controls.CBbaud422, 4);
             r.rig.SelectConfigTab();
             EXPECT_FALSE(r.rig.tab.HasUnappliedEdits());
             ClickBox(r.rig.controls.CBinvdigin(2));
         },
         [](ProofRig& r) {
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {2}));
             EXPECT_EQ(r.unit.Register(reg::kPcorSlave), 1);
         }},
        {"the port failing during Apply: confirmed, sent and not sent each named, marks kept",
         Nothing,
         Nothing,
         [](ProofRig& r) {
             // The cable goes at the reply to the inversion, the first of three settings. That
             // leaves one written but not read back, one cut off at its unlock and one never
             // begun.
             r.observer = std::make_unique<CablePuller>(r.port);
             r.rig.cycle.SetLinkObserver(r.observer.get());
             ClickBox(r.rig.controls.CBinvdigin(2));
             TypeInto(r.rig.controls.LEfwdrevtout, "12");
             TypeInto(r.rig.controls.Epcorreg, "5");
         },
         [](ProofRig& r) {
             // Takes the observer off before the rig is torn down, as the cycle would otherwise
             // keep a pointer to a destroyed object.
             r.rig.cycle.SetLinkObserver(nullptr);
             EXPECT_EQ(r.unit.Register(reg::kDigInInvert), 2) << "the unit took the first write";
             const std::string message = r.Message();
             // rfind with position 0 can match only at the start, so this tests the prefix. The
             // port's own error text after it is left open.
             EXPECT_EQ(message.rfind("The port failed: ", 0), 0u) << message;
             // The timeout's unlock was on its way when the port failed: it may
             // have gone out.
             EXPECT_NE(message.find("\nNot taken by the unit:\nDigital Input Inversion: not "
                                    "confirmed, the port failed\nFwd/Rev Timeout: not confirmed, "
                                    "the port failed\nNot sent:\nPressure Compensation "
                                    "Register: the port had failed"),
                       std::string::npos)
                 << message;
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::InputInversion));
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::FwdRevTimeout));
             EXPECT_TRUE(r.rig.tab.Edits().Marked(SettingId::PressureRegister));
             EXPECT_FALSE(r.OnInfoTab());
         }},
        {"a debounce the rule replaces is named with the value written",
         Nothing,
         Nothing,
         [](ProofRig& r) { TypeInto(r.rig.controls.LEdebounce, "0"); },
         [](ProofRig& r) {
             // The typed 0 is replaced by 300 before sending. As the unit took and confirmed that
             // value, the operator gets a warning naming both numbers, not an error.
             EXPECT_EQ(r.Written(), Guarded(reg::kDebounce, {300}));
             EXPECT_EQ(r.rig.dialogs.warnings,
                       std::vector<std::string>{
                           "Written and confirmed: SS Debounce.\nSS Debounce: 300 ms written; 0 "
                           "is not a debounce the unit takes"});
         }},
        {"a timeout read back is given in seconds, with the unlock hint after a write taken",
         [](ProofRig& r) {
             r.UnitHolds(reg::kFwdRevTimeout, {1050});
             r.slave.Faults().ignoreWrites = true;
         },
         Nothing,
         [](ProofRig& r) { TypeInto(r.rig.controls.LEfwdrevtout, "12"); },
         [](ProofRig& r) {
             // The old 1050 is reported as 10.5 s, with its fraction, though the field shows whole
             // seconds. Rounded to 10 it would hide what the unit holds.
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nFwd/Rev Timeout: read back as 10.5 s\n" +
                           kUnlockHint);
         }},
        {"a unit that stores another value is named with it and the unlock hint",
         [](ProofRig& r) { r.slave.Faults().storeOther = true; },
         Nothing,
         [](ProofRig& r) { TypeInto(r.rig.controls.LEfwdrevtout, "12"); },
         [](ProofRig& r) {
             // The unit stores 1201 for the 1200 sent, which reads as 12.01 s. Even a difference
             // of one count has to be reported as not taken.
             EXPECT_EQ(r.unit.Register(reg::kFwdRevTimeout), 1201);
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nFwd/Rev Timeout: read back as 12.01 s\n" +
                           kUnlockHint);
         }},
        {"a slave address never read is empty and says so",
         [](ProofRig& r) { r.slave.Faults().silence = 1; },
         Nothing,
         [](ProofRig& r) {
             // The silence covered the poll and the loading, so the address was never heard. The
             // field must say so, not show the address the tool happens to be using.
             r.slave.Faults().silence = 0;
             EXPECT_EQ(r.rig.controls.LEslave_addr->text(), "");
             EXPECT_EQ(r.rig.controls.LEslave_addr->placeholderText(), "not read");
             ClickBox(r.rig.controls.CBinvdigin(1));
         },
         [](ProofRig& r) { EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {1})); }},
        {"the output test's restore lost to a silent unit goes out once the unit answers",
         [](ProofRig& r) { r.UnitHolds(reg::kOutputCommand, {8}); },  // the test's last pattern
         [](ProofRig& r) {
             // Bit 2 is DigOut3, the state to restore, and bit 3 is DigOut4, the test's last
             // pattern. While the restore is owed either may be driven, 4 | 8 = 12, hence both
             // names in the question.
             r.rig.outputTest.SavedOutputs = 4;
             r.rig.outputTest.CyclePattern = 8;
             r.rig.outputTest.LastPattern = 8;
             r.slave.Faults().silence = 1;
             // Ending the test while the unit is silent loses the restoring write, and the cycle
             // must remember that it still owes it.
             r.rig.cycle.EndOutputTest(nullptr);
             EXPECT_TRUE(r.rig.cycle.RestoreOwed());
             EXPECT_EQ(OwedRestoreQuestion(r.rig.outputTest.MayStayDriven()),
                       "The outputs could not be restored after the output test: the unit does "
                       "not answer.\rThese DigOut \"contacts\" may stay as the test left them:"
                       "\r\rDigOut3\rDigOut4\r\rClose anyway?");
             r.slave.Faults().silence = 0;
         },
         [](ProofRig& r) {
             // The unit answers again before the tab is shown, so the owed restore went out during
             // loading. Apply clears the capture later, which is why the final check sees just the
             // inversion.
             EXPECT_EQ(r.unit.Register(reg::kOutputCommand), 4) << "restored with the loading";
             EXPECT_FALSE(r.rig.cycle.RestoreOwed());
             ClickBox(r.rig.controls.CBinvdigin(1));
         },
         [](ProofRig& r) { EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {1})); }},
    };
}

class ApplySecondPassTest : public ::testing::TestWithParam<VisitCase> {};

// Runs like the first suite, except that the show step sits between the poll and the tab, and the
// link is not marked usable after loading. Whatever state the loading left is what Apply has to
// cope with.
TEST_P(ApplySecondPassTest, NothingTheUnitDidNotSayOncePerClickEverySettingAccountedFor) {
    const VisitCase& c = GetParam();
    ProofRig r;
    r.rig.onAutoBaud = [&r] {
        r.port.SetBaudRate(BaudRateFromNumber(r.slave.LineRate()));
        r.rig.link.MarkUsable();
    };
    c.before(r);
    r.Poll();
    c.show(r);
    r.rig.SelectConfigTab();
    c.edit(r);
    r.Apply();
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(Points, ApplySecondPassTest, ::testing::ValuesIn(VisitCases()),
                         [](const ::testing::TestParamInfo<VisitCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
