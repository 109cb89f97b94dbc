// Apply against a simulated unit that misbehaves as real lines and units do:
// one case for each way the configuration flow once wrote what nobody asked
// for, took values from replies that failed their checks, or kept quiet about
// a write the unit did not take. The operator drives the tab by keyboard and
// mouse; the unit's requests are captured on the wire.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "modbus/baud_rate.h"
#include "monitor/register_map.h"
#include "simulated_port.h"
#include "support/config_rig.h"
#include "support/fake_clock.h"
#include "support/operator_input.h"

namespace {

constexpr uint16_t kUnlockCode = reg::kDefaultWriteUnlockCode;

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

WireWrites Guarded(uint16_t reg, std::vector<uint16_t> words) {
    return {{reg::kWriteUnlock, {kUnlockCode}}, {reg, std::move(words)}};
}

class ProofRig {
public:
    explicit ProofRig(uint16_t unitType = 10008) : unit(Unit(unitType)), rig(port, clock, kUnlockCode) {
        port.SetBaudRate(BaudRate::br57600);
        port.Open();
        rig.link.MarkUsable();
    }

    static UnitConfig Unit(uint16_t unitType) {
        UnitConfig config;
        config.unitType = unitType;
        return config;
    }

    void UnitHolds(uint16_t reg, std::vector<uint16_t> words) {
        unit.Write(reg::kWriteUnlock, {kUnlockCode});
        unit.Write(reg, words);
    }

    // The poll as the information tab runs it: info, pressure range, live.
    void Poll() {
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
        rig.controls.GBprescomp->setVisible(rig.decoder.State().identity.HasExtendedConfig());
        rig.controls.GBcom1->setVisible(rig.decoder.State().identity.HasExtendedConfig());
    }

    // The operator clicks Apply, which the window runs as a handler.
    void Apply() {
        port.ClearRequests();
        ASSERT_FALSE(rig.controls.Bapply->isHidden()) << "the operator sees Apply";
        RunHandler(rig.dialogs, [this] { rig.tab.BapplyClick(); });
    }

    WireWrites Written() const {
        WireWrites writes;
        for (const auto& r : port.Requests()) {
            const auto& b = r.bytes;
            if (b.size() < 9 || b[1] != kFnWriteMultiple) continue;
            WireWrite w{static_cast<uint16_t>(b[2] << 8 | b[3]), {}};
            for (int i = 0; i < (b[4] << 8 | b[5]); ++i)
                w.words.push_back(static_cast<uint16_t>(b[7 + 2 * i] << 8 | b[8 + 2 * i]));
            writes.push_back(w);
        }
        return writes;
    }
    std::vector<uint16_t> ReadsAfterWrites() const {
        std::vector<uint16_t> reads;
        for (const auto& r : port.Requests())
            if (r.bytes.size() == 8 && r.bytes[1] == kFnReadHolding)
                reads.push_back(static_cast<uint16_t>(r.bytes[2] << 8 | r.bytes[3]));
        return reads;
    }
    std::string Message() const {
        return rig.dialogs.errors.empty() ? "" : rig.dialogs.errors.back();
    }
    bool OnInfoTab() const { return !rig.infoTabShown.empty(); }

    FakeClock clock{5000};
    UnitModel unit;
    RtuSlave slave{unit};
    SimulatedPort port{slave, clock};
    ConfigRig rig;
};

struct ProofCase {
    const char* name;
    uint16_t unitType;
    std::function<void(ProofRig&)> before;  // the unit, the line, the settings file
    std::function<void(ProofRig&)> edit;    // the operator, on the shown tab
    std::function<void(ProofRig&)> check;   // after Apply
};

void PrintTo(const ProofCase& c, std::ostream* out) {
    *out << c.name;
}

void Nothing(ProofRig&) {}

std::vector<ProofCase> Cases() {
    return {
        {"1 one ticked box: one unlock, one write, whatever the unit holds and the file locks",
         10008,
         [](ProofRig& r) {
             r.UnitHolds(reg::kFwdRevTimeout, {1050});                    // shown as 10
             r.UnitHolds(reg::kPressureAt4mA, {0x3C4A, 0x4533});          // 0.0123456
             r.UnitHolds(reg::kPressureAt20mA, {0x3727, 0xC5AC});         // 1e-5
             r.rig.controls.Epcorma4->setEnabled(false);  // PRESSURE_RANGE=LOCKED
             r.rig.controls.Epcorma20->setEnabled(false);
         },
         [](ProofRig& r) { ClickBox(r.rig.controls.CBinvdigin(3)); },
         [](ProofRig& r) {
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {4}));
             EXPECT_EQ(r.ReadsAfterWrites(), std::vector<uint16_t>{reg::kDigInInvertRead});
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
             r.slave.Faults().aimed.byteIndex = 3;  // the high byte of 1018
         },
         [](ProofRig& r) {
             EXPECT_EQ(r.rig.controls.LEdebounce->text(), "");
             ClickBox(r.rig.controls.CBinvdigin(1));
         },
         [](ProofRig& r) {
             EXPECT_EQ(r.Written(), Guarded(reg::kDigInInvert, {1}));
             EXPECT_EQ(r.unit.Register(reg::kDebounce), 300);
         }},
        {"3 a refused write is named, with the unlock code as a likely cause",
         10008,
         [](ProofRig& r) { r.slave.Faults().refuseWrites = true; },
         [](ProofRig& r) { TypeInto(r.rig.controls.LEfwdrevtout, "12"); },
         [](ProofRig& r) {
             EXPECT_FALSE(r.OnInfoTab()) << "the tab stays for a retry";
             EXPECT_EQ(r.rig.tab.Tags.LEfwdrevtout, 1);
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
             EXPECT_EQ(r.Message(),
                       "Not taken by the unit:\nDigital Input Inversion: read back as 0\n"
                       "Fwd/Rev Timeout: read back as 1000");
             EXPECT_FALSE(r.OnInfoTab());
             EXPECT_EQ(r.rig.tab.Tags.CBinvdigin, 1);
         }},
        {"4 behind an echoing adapter the tool works as if there were none",
         10008,
         [](ProofRig& r) { r.slave.Faults().echo = true; },
         [](ProofRig& r) {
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
             r.UnitHolds(reg::kPressureAt20mA, {0x7FC0, 0x0000});  // NaN
             r.rig.controls.Epcorma20->setEnabled(false);
         },
         [](ProofRig& r) {
             EXPECT_EQ(r.rig.controls.Epcorma20->text(), "Nan");
             PickItem(r.rig.controls.CBbaud422, 2);  // 9600
         },
         [](ProofRig& r) {
             EXPECT_EQ(r.Written(), Guarded(reg::kBaud422, {3}));
             EXPECT_EQ(r.Message(), "");
             EXPECT_TRUE(r.OnInfoTab());
         }},
    };
}

class ApplyProofTest : public ::testing::TestWithParam<ProofCase> {};

TEST_P(ApplyProofTest, TheUnitGetsOnlyWhatTheOperatorChangedAndTheScreenSaysWhatItTook) {
    const ProofCase& c = GetParam();
    ProofRig r(c.unitType);
    r.rig.onAutoBaud = [&r] {
        r.port.SetBaudRate(BaudRateFromNumber(r.slave.LineRate()));
        r.rig.link.MarkUsable();
    };
    c.before(r);
    r.Poll();
    r.rig.SelectConfigTab();
    r.rig.link.MarkUsable();
    c.edit(r);
    r.Apply();
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(Points, ApplyProofTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ProofCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
