// SPDX-License-Identifier: GPL-3.0-or-later
#include "soak_world.h"

#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>

#include <QAction>
#include <QDateTime>
#include <QFile>

#include "modbus/baud_detection.h"
#include "modbus/baud_rate.h"
#include "support/operator_input.h"
#include "unit/register_map.h"
#include "unit/unit_report.h"

namespace {

constexpr uint32_t kTickMs = 75;
constexpr uint32_t kLineRate = 57600;
const std::array<std::string, WireModel::kUnits> kSerials = {"001234-56789A", "ABCDEF-010203"};

UnitConfig FirstUnit() {
    return {};  // type 10008, with debounce and pressure compensation
}

// Another serial, and a type without debounce and pressure compensation.
UnitConfig SecondUnit() {
    UnitConfig config;
    config.unitType = 10006;
    config.serial = {0xABCD, 0xEF01, 0x0203};
    return config;
}

template <typename T>
T Pick(std::mt19937& draw, std::initializer_list<T> items) {
    return *(items.begin() + draw() % items.size());
}

double Chance(std::mt19937& draw) { return Pick(draw, {0.05, 0.15, 0.4, 1.0}); }

// A value of the setting, as written, that the unit takes.
uint32_t OtherValue(SettingId id, std::mt19937& draw) {
    switch (id) {
        case SettingId::InputInversion: return draw() % (1u << reg::kDigitalInputs);
        case SettingId::OutputInversion: return draw() % (1u << reg::kDigitalOutputs);
        case SettingId::FwdRevTimeout: return Pick<uint32_t>(draw, {1500, 1550, 300, 0});
        case SettingId::Debounce: return Pick<uint32_t>(draw, {250, 400, 5});
        case SettingId::SlaveAddress: return Pick<uint32_t>(draw, {1, 7, 254});
        case SettingId::SourceChannel: return draw() % (reg::kLastPcorChannel + 1);
        case SettingId::PressureSlave: return Pick<uint32_t>(draw, {3, 200, 65535});
        case SettingId::PressureRegister: return Pick<uint32_t>(draw, {1, 4000});
        case SettingId::PressureAt4mA:
        case SettingId::PressureAt20mA: return SingleBits(Pick<float>(draw, {0.0f, 2.5f, 100.125f}));
        case SettingId::Baud422: return Pick<uint32_t>(draw, {3, 4, 6});
    }
    return 0;
}

// A value of the setting at the edge of what the unit and the tab take, or beyond.
uint32_t UntakenValue(SettingId id) {
    switch (id) {
        case SettingId::InputInversion:
        case SettingId::OutputInversion: return 0x100;
        case SettingId::FwdRevTimeout: return 65535;  // 655.35 s: the tab takes whole seconds to 655
        case SettingId::Debounce: return 0;           // the unit gets 300 ms instead
        case SettingId::SlaveAddress: return 0;
        case SettingId::SourceChannel: return 12;
        case SettingId::PressureSlave:
        case SettingId::PressureRegister: return 65535;
        case SettingId::PressureAt4mA:
        case SettingId::PressureAt20mA: return 0x7FC00000;  // not a number
        case SettingId::Baud422: return 9;
    }
    return 0;
}

}  // namespace

struct SoakWorld::Told {
    size_t notices, errors, warnings, questions, choices;
    bool operator==(const Told&) const = default;
};

SoakWorld::SoakWorld(ConfigSoakFigures& figures, StepMix mix)
    : figures_(figures),
      idleStepsTick_(mix == StepMix::BeforeSettingsAndRestore),
      units(clock, FirstUnit(), SecondUnit()),
      rig(units, clock, reg::kDefaultWriteUnlockCode),
      oracle_(kSerials, {UnitTypeRegisters{true, true}, UnitTypeRegisters{false, false}}),
      restoreMenu_(RestoreMenuDeps{rig.dialogs, rig.cycle, rig.controls,
                                   [this]() -> const SettingLocks& { return rig.tab.Locks(); },
                                   [this] { ShowConfigTab(); }, u'C', folders_},
                   files_, &fileMenu_, fileMenu_.addAction(QStringLiteral("Exit"))) {
    rig.onAutoBaud = [this] { RunAutoBaud(); };
    rig.session.SetLinkObserver(&tally_);
    // As the window shows an owed restore on its status line.
    QObject::connect(&rig.session, &UnitSession::restoreOwed, [this](bool owed) {
        const std::optional<UnitKey> to = rig.session.RestoreOwedTo();
        statusLine_.ShowOutputsNotRestored(owed, to ? to->serial : std::string());
    });
    trace_ = std::getenv("VANTREL_CONFIG_SOAK_TRACE") != nullptr;
    units.SetBaudRate(BaudRate::br57600);
    units.Open();
    rig.link.MarkUsable();
    Ticks(4);  // identity twice, pressure range, live
}

std::optional<std::string> SoakWorld::Do(const SoakStep& step) {
    clock.RestartRunawayWatch();
    std::mt19937 draw(step.draw);
    ToolFacts facts;
    facts.applyingBefore = rig.tab.Applying();
    facts.owedBefore = Serial(rig.session.RestoreOwedTo());
    facts.testWantedOrRunning = rig.session.OutputTestWanted() || rig.session.OutputTestRunning();
    for (int unit = 0; unit < WireModel::kUnits; ++unit)
        facts.driveBefore[unit] = units[TwoUnitsOnOnePort::Which(unit)].model.Register(reg::kOutputCommand);

    if (Act(step, draw, facts) || idleStepsTick_) Ticks(1);

    UnitSession& session = rig.session;
    facts.testOn = testOn_;
    facts.owedAfter = Serial(session.RestoreOwedTo());
    facts.restoreOwed = session.Cycle().RestoreOwed();
    facts.outputsRowShown = !statusLine_.OutputsLabel()->isHidden();
    facts.outputsRowText = statusLine_.OutputsLabel()->text().toStdString();
    facts.testEnded = !session.OutputTestWanted() && !session.OutputTestRunning();
    facts.testWantedOrRunning = facts.testWantedOrRunning || !facts.testEnded;
    const UnitIdentity& identity = session.Unit().identity;
    if (identity.confirmed) facts.confirmedSerial = identity.confirmedSerial;
    for (int unit = 0; unit < WireModel::kUnits; ++unit)
        facts.driveAfter[unit] = units[TwoUnitsOnOnePort::Which(unit)].model.Register(reg::kOutputCommand);
    facts.editsFor = Serial(rig.tab.EditsFor());
    for (const SettingEntry& entry : kSettings)
        if (const std::optional<uint32_t> held = session.Unit().settings[entry.id].value)
            facts.held[entry.writeRegister] = *held;
    TakeCounters(facts);

    std::array<WireModel::News, WireModel::kUnits> news;
    for (int unit = 0; unit < WireModel::kUnits; ++unit) {
        news[unit] = model_.Take(unit, PortOf(unit), reg::kDefaultWriteUnlockCode);
        figures_.transactions += news[unit].counts.requests;
    }
    TakeRestoredReport();
    ++figures_.steps;
    if (trace_) Trace(step, news, facts);
    const uint64_t before = oracle_.InvariantsChecked();
    std::optional<std::string> broken = oracle_.Check(facts, news, model_);
    figures_.invariantsChecked += oracle_.InvariantsChecked() - before;
    return broken;
}

bool SoakWorld::Act(const SoakStep& step, std::mt19937& draw, ToolFacts& facts) {
    ConfigTabControls& c = rig.controls;
    switch (step.kind) {
        case StepKind::Wait: Ticks(1 + static_cast<int>(draw() % 8)); return true;
        case StepKind::ShowConfigTab: return ShowConfigTab();
        case StepKind::ShowInfoTab: return LeaveConfigTab(draw, false, facts);
        case StepKind::LeaveAnswering: return LeaveConfigTab(draw, true, facts);
        case StepKind::TypeTimeout:
            return Type(c.LEfwdrevtout, reg::kFwdRevTimeout,
                        {"12", "0.5", "3", "600", "abc", "", "-1", "99999"}, draw);
        case StepKind::TypeDebounce:
            return Type(c.LEdebounce, reg::kDebounce, {"400", "5", "250", "x", "70000", ""}, draw);
        case StepKind::TypeSlaveAddress:
            return Type(c.LEslave_addr, reg::kSlaveAddress, {"7", "1", "254", "0", "255", "abc", ""}, draw);
        case StepKind::TypePressure: {
            const bool at4mA = draw() % 2 == 0;
            return Type(at4mA ? c.Epcorma4 : c.Epcorma20,
                        at4mA ? reg::kPressureAt4mA : reg::kPressureAt20mA,
                        {"0", "2.5", "100.125", "-3", "abc", "", "1e40"}, draw);
        }
        case StepKind::PickBaud422: return PickFromList(c.CBbaud422, reg::kBaud422, draw);
        case StepKind::PickPressureSource: return PickFromList(c.CBpcorchan, reg::kPcorSource, draw);
        case StepKind::ClickInputBox:
            return ClickBox(c.CBinvdigin(1 + static_cast<int>(draw() % reg::kDigitalInputs)), reg::kDigInInvert);
        case StepKind::ClickOutputBox:
            return ClickBox(c.CBinvdigout(1 + static_cast<int>(draw() % reg::kDigitalOutputs)), reg::kDigOutInvert);
        case StepKind::Apply: return ClickApply(draw, facts);
        case StepKind::ApplyTwice: {
            const bool first = ClickApply(draw, facts);
            return ClickApply(draw, facts) || first;
        }
        case StepKind::StartOutputTest: return StartOutputTest();
        case StepKind::StopOutputTest: return StopOutputTest();
        case StepKind::AutoBaud: RunAutoBaud(); return true;
        case StepKind::SetFaults: SetFaults(draw); return true;
        case StepKind::MoveCable: MoveCable(draw); return true;
        case StepKind::HangUp: HangUp(draw); return true;
        case StepKind::Close: return Close(draw);
        case StepKind::RestoreFromReport: RestoreFromReport(draw); return true;
    }
    return false;
}

// As the window changes to the configuration tab: polling paused, a running
// output test ended, the tab's show work, Apply hidden until an edit.
bool SoakWorld::ShowConfigTab() {
    if (onConfigTab_) return false;
    onConfigTab_ = true;
    oracle_.EditsForgotten();
    rig.session.SetPollingPaused(true);
    if (rig.session.OutputTestRunning()) rig.session.EndOutputTest(nullptr);
    RunHandler(rig.dialogs, [this] { rig.tab.TSconfigShow(); });
    rig.controls.Bapply->hide();
    return true;
}

// The operator picks the information tab; with edits not applied the tab
// asks, and the answer is drawn (or the question's default, Stay).
bool SoakWorld::LeaveConfigTab(std::mt19937& draw, bool answer, ToolFacts& facts) {
    if (!onConfigTab_) return false;
    const std::string choice = answer ? Pick<const char*>(draw, {"Apply", "Discard", "Stay"}) : "Stay";
    rig.dialogs.choices = {choice};
    rig.dialogs.answers = {draw() % 2 == 0};
    const bool asked = rig.tab.HasUnappliedEdits() && !rig.tab.Applying();
    const Told told = ToldSoFar();
    const size_t infoShown = rig.infoTabShown.size();
    const bool mayLeave = rig.tab.MayLeave();
    rig.dialogs.choices.clear();
    if (asked && choice == "Apply") {
        facts.applyClicked = true;
        ++figures_.applies;
        const bool backOnInfoTab = rig.infoTabShown.size() > infoShown;
        if (backOnInfoTab) AfterApply();
        facts.cleanApply = backOnInfoTab && rig.notices.size() > told.notices;
        if (ToldSoFar() == told && !backOnInfoTab) facts.applyUntold = true;
    }
    if (!mayLeave) return true;
    if (asked) oracle_.EditsForgotten();  // discarded
    onConfigTab_ = false;
    rig.session.SetPollingPaused(false);
    RunHandler(rig.dialogs, [this] { rig.cycle.StartPolling(); });
    rig.controls.Bapply->hide();
    return true;
}

namespace {

// A control the operator can reach: on the tab shown, enabled, and not in a
// group the unit's type hides.
bool Reachable(QWidget* control) { return control->isEnabled() && control->isVisible(); }

}  // namespace

bool SoakWorld::Type(QLineEdit* field, uint16_t reg, std::initializer_list<const char*> texts,
                     std::mt19937& draw) {
    const char* text = Pick(draw, texts);
    if (!onConfigTab_ || !Reachable(field)) return false;
    oracle_.Edited(reg);
    TypeInto(field, text);
    return true;
}

bool SoakWorld::ClickBox(QCheckBox* box, uint16_t reg) {
    if (!onConfigTab_ || !Reachable(box)) return false;
    oracle_.Edited(reg);
    ::ClickBox(box);
    return true;
}

bool SoakWorld::PickFromList(QComboBox* list, uint16_t reg, std::mt19937& draw) {
    if (!onConfigTab_ || !Reachable(list) || list->count() == 0) return false;
    oracle_.Edited(reg);
    PickItem(list, static_cast<int>(draw() % static_cast<uint32_t>(list->count())));
    return true;
}

// One click of Apply, when the operator can see it; the questions Apply may
// ask are answered at random. A clean Apply returns to the information tab.
bool SoakWorld::ClickApply(std::mt19937& draw, ToolFacts& facts) {
    if (!onConfigTab_ || rig.controls.Bapply->isHidden() || !rig.controls.Bapply->isEnabled()) return false;
    rig.dialogs.answers = {draw() % 3 != 0, draw() % 3 != 0};
    const bool hadEdits = rig.tab.HasUnappliedEdits();
    const Told told = ToldSoFar();
    const size_t infoShown = rig.infoTabShown.size();
    facts.applyClicked = true;
    ++figures_.applies;
    RunHandler(rig.dialogs, [this] { rig.tab.BapplyClick(); });
    // Back on the information tab: a clean Apply, which says what it
    // confirmed; without a word, the unit held all that was asked already.
    const bool backOnInfoTab = rig.infoTabShown.size() > infoShown;
    if (backOnInfoTab && rig.notices.size() > told.notices) {
        facts.cleanApply = true;
        ++figures_.cleanApplies;
    }
    if (hadEdits && ToldSoFar() == told && !backOnInfoTab) facts.applyUntold = true;
    if (backOnInfoTab) AfterApply();
    return true;
}

// The tab returned to the information tab: the window's page change.
void SoakWorld::AfterApply() {
    onConfigTab_ = false;
    rig.session.SetPollingPaused(false);
}

// The operator ticks Cycle Outputs on the information tab. The test is for
// the unit the panels name, unless a restore is still owed to another.
bool SoakWorld::StartOutputTest() {
    if (onConfigTab_ || rig.session.OutputTestWanted()) return false;
    const std::optional<std::string> owed = Serial(rig.session.RestoreOwedTo());
    testOn_ = owed ? owed : rig.session.Unit().identity.confirmedSerial;
    ++figures_.outputTests;
    rig.session.SetOutputTestWanted(true);
    return true;
}

bool SoakWorld::StopOutputTest() {
    if (onConfigTab_ || !rig.session.OutputTestWanted()) return false;
    rig.session.SetOutputTestWanted(false);
    return true;
}

// Comms > AutoBaud as the window runs it, on the session's link.
void SoakWorld::RunAutoBaud() {
    rig.session.AutoBaudTrying(0);
    auto found = std::make_shared<std::optional<BaudRate>>();
    rig.cycle.RunOnLink(
        [found](LinkAccess& access) {
            *found = AutoBaud(access.port, access.link, access.transactor, kLineRate, {});
        },
        [this, found](std::exception_ptr error) {
            if (error) {
                rig.session.AutoBaudFailed();
                return;
            }
            rig.cycle.StartFromIdentity();
            countersResetAfter_ = WireModel::CountsSoFar(PortOf(0));
            *countersResetAfter_ += WireModel::CountsSoFar(PortOf(1));
            tally_.Reset();
            rig.session.AutoBaudEnded(found->has_value()
                                          ? std::optional<int>(static_cast<int>(BaudRateValue(**found)))
                                          : std::nullopt);
        });
}

// The unit behind the cable changes its faults: all off, or one more on.
void SoakWorld::SetFaults(std::mt19937& draw) {
    FaultSettings& f = units[units.Behind()].slave.Faults();
    const FaultKind kind = static_cast<FaultKind>(draw() % (static_cast<int>(FaultKind::RefuseWrite) + 2));
    if (static_cast<int>(kind) > static_cast<int>(FaultKind::RefuseWrite)) {
        f = {};  // the line and the unit are well again
        return;
    }
    ++figures_.faults[static_cast<size_t>(kind)];
    switch (kind) {
        case FaultKind::Drop: f.silence = Chance(draw) / 2; break;
        case FaultKind::Delay: f.gap = Chance(draw); break;
        case FaultKind::Cut: f.shortReply = Chance(draw); break;
        case FaultKind::Damage: f.badCrc = Chance(draw); break;
        case FaultKind::FlipByte:
            f.aimed.registerNumber = Pick<uint16_t>(draw, {reg::kInfoBlock, reg::kLiveBlock, reg::kFwdRevTimeout,
                                                           reg::kDebounce, reg::kDigInInvertRead});
            f.aimed.byteIndex = 3 + draw() % 6;
            f.aimed.mask = static_cast<uint8_t>(1u << (draw() % 8));
            f.aimed.readBack = draw() % 2 == 0;
            break;
        case FaultKind::Stray: f.stray = Chance(draw); break;
        case FaultKind::Echo: f.echo = true; break;
        case FaultKind::Exception: f.exception = Chance(draw); break;
        case FaultKind::StoreOther: f.storeOther = true; break;
        case FaultKind::IgnoreWrite: f.ignoreWrites = true; break;
        case FaultKind::RefuseWrite: f.refuseWrites = true; break;
        default: break;
    }
}

// The technician moves the cable to the other unit: at once, or with the
// first unit silent for a while before.
void SoakWorld::MoveCable(std::mt19937& draw) {
    ++figures_.faults[static_cast<size_t>(FaultKind::CableMoved)];
    const auto to = TwoUnitsOnOnePort::Which(1 - Behind());
    if (draw() % 2 == 0) {
        FaultSettings& from = units[units.Behind()].slave.Faults();
        const double silence = from.silence;
        from.silence = 1.0;
        Ticks(3);
        from.silence = silence;
    }
    units.MoveCableTo(to);
}

// The port fails under the next operation and opens again, on the same unit
// or on the other; the port may stay away for a few ticks first.
void SoakWorld::HangUp(std::mt19937& draw) {
    const bool other = draw() % 2 == 0;
    ++figures_.faults[static_cast<size_t>(other ? FaultKind::PortLostToOtherUnit : FaultKind::PortLost)];
    units.HangUpAndMoveTo(TwoUnitsOnOnePort::Which(other ? 1 - Behind() : Behind()));
    rig.portPresent = false;
    Ticks(1 + static_cast<int>(draw() % 4));
    rig.portPresent = true;
}

// The window is closed, with edits on the configuration tab or none: the
// edits go unwritten, a running output test ends with its restore before the
// window goes, and a restore the unit did not confirm is asked about. The
// line runs on a little, so a write that went out regardless shows.
bool SoakWorld::Close(std::mt19937& draw) {
    const bool withEdits = onConfigTab_ && rig.tab.HasUnappliedEdits();
    if (withEdits) ++figures_.closedWithEdits;
    const bool testRunning = rig.session.OutputTestRunning();
    if (!withEdits && !testRunning) return false;
    auto closed = std::make_shared<bool>(!testRunning);  // the restore may end after the step
    const bool closeAnyway = draw() % 2 == 0;
    if (testRunning)
        rig.session.EndOutputTest([this, closed, closeAnyway] {
            *closed = !rig.session.Cycle().RestoreOwed() || closeAnyway;
        });
    for (int tick = 0; tick < 20 && !*closed; ++tick) Ticks(1);
    Ticks(3);
    return true;
}

// File > Apply Settings From Report, with a report of the unit on the line
// or of the other one: each setting left out, as the unit holds it now,
// another value the unit takes, or one it does not. The question about a
// report of another unit is answered at random.
void SoakWorld::RestoreFromReport(std::mt19937& draw) {
    const int of = draw() % 3 == 0 ? 1 - Behind() : Behind();
    const UnitModel& unit = units[TwoUnitsOnOnePort::Which(of)].model;
    UnitReport report;
    report.takenAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0));
    report.toolVersion = "1.0.0.0";
    report.port = "/dev/ttyUSB0";
    report.baud = kLineRate;
    report.unitType = unit.Register(reg::kUnitType);
    report.serialNumber = kSerials[static_cast<size_t>(of)];
    std::map<uint16_t, uint32_t> settings;
    for (const SettingEntry& entry : kSettings) {
        const uint16_t at = entry.writeRegister;
        const uint32_t held = entry.width == RegisterWidth::Single ? unit.Pair(at) : unit.Register(at);
        std::optional<uint32_t> value;
        switch (draw() % 4) {
            case 0: break;  // not read in the report
            case 1: value = held; break;
            case 2: value = OtherValue(entry.id, draw); break;
            default: value = UntakenValue(entry.id); break;
        }
        // A new RS422/485 rate now and then only: the unit then answers at it.
        if (entry.id == SettingId::Baud422 && draw() % 4 != 0) value.reset();
        report.settings[entry.id] = value;
        if (value) settings[at] = *value;
    }
    const QString path = reportFolder_.filePath(QStringLiteral("report.json"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(ReportJson(report));
    file.close();
    files_.open = path.toStdString();
    rig.dialogs.answers = {draw() % 2 == 0, draw() % 2 == 0};
    pendingRestore_ = PendingRestore{Behind(), std::move(settings), rig.dialogs.warnings.size()};
    RunHandler(rig.dialogs, [this] { restoreMenu_.ApplyFromReport1Click(); });
    for (int tick = 0; tick < 8 && rig.dialogs.warnings.size() == pendingRestore_->warningsBefore; ++tick)
        Ticks(1);
}

// The tab took the report once the restore's message was shown: the
// oracle learns which settings the operator now asks for, from the wire as
// it stood when the restore read the unit.
void SoakWorld::TakeRestoredReport() {
    if (!pendingRestore_) return;
    const std::vector<std::string>& warnings = rig.dialogs.warnings;
    for (size_t i = pendingRestore_->warningsBefore; i < warnings.size(); ++i) {
        const std::string& message = warnings[i];
        if (message.rfind("Settings of the report", 0) != 0 &&
            message.rfind("The unit already holds", 0) != 0)
            continue;
        // A setting the read of the unit did not get is put on the tab as
        // one that may differ; the message says so.
        std::set<uint16_t> notRead;
        for (const SettingEntry& entry : kSettings) {
            const size_t line = message.find("\n  " + std::string(entry.name) + ": ");
            if (line == std::string::npos) continue;
            const std::string text = message.substr(line + 1, message.find('\n', line + 1) - line - 1);
            if (text.find("a value that could not be read") != std::string::npos)
                notRead.insert(entry.writeRegister);
        }
        oracle_.Restored(pendingRestore_->unit, pendingRestore_->settings, notRead, model_);
        ++figures_.restores;
        pendingRestore_.reset();
        return;
    }
}

// The session's counts, and the link's tally of answers that came late.
void SoakWorld::TakeCounters(ToolFacts& facts) {
    const LineStats& stats = rig.session.Link().Stats();
    facts.attempts = stats.Attempts();
    facts.requests = stats.Requests();
    facts.perAttempt = stats.PerAttempt();
    facts.perRequest = stats.PerRequest();
    facts.lateReplies = tally_.Take(clock.TickCount()).lateReplies;
    facts.countersResetAfter = countersResetAfter_;
    countersResetAfter_.reset();
}

// The poll timer's ticks; a port error reaches the window's error box.
void SoakWorld::Ticks(int count) {
    for (int i = 0; i < count; ++i) {
        clock.Advance(kTickMs);
        RunHandler(rig.dialogs, [this] { rig.cycle.Tick(); });
    }
}

// A replay's account of each step: what the operator did, what the wire
// carried as writes, and where the output test and its restore stand.
void SoakWorld::Trace(const SoakStep& step, const std::array<WireModel::News, WireModel::kUnits>& news,
                      const ToolFacts& facts) {
    std::cout << StepText(step) << "  cable at " << kSerials[static_cast<size_t>(units.Behind())]
              << (facts.confirmedSerial ? "  confirmed " + *facts.confirmedSerial : "")
              << (facts.owedAfter ? "  restore owed to " + *facts.owedAfter : "")
              << (facts.testEnded ? "" : "  test on") << '\n';
    const FaultSettings& f = units[units.Behind()].slave.Faults();
    std::cout << "    faults: silence " << f.silence << " gap " << f.gap << " short " << f.shortReply
              << " crc " << f.badCrc << " stray " << f.stray << " exception " << f.exception
              << (f.echo ? " echo" : "") << (f.storeOther ? " store-other" : "")
              << (f.ignoreWrites ? " ignore-writes" : "") << (f.refuseWrites ? " refuse-writes" : "")
              << (f.aimed.registerNumber ? " aimed at " + std::to_string(f.aimed.registerNumber) : "")
              << '\n';
    const FakeDialogs& d = rig.dialogs;
    if (!d.errors.empty()) std::cout << "    last error box: " << d.errors.back() << '\n';
    if (!rig.notices.empty()) std::cout << "    last notice: " << rig.notices.back() << '\n';
    if (!d.warnings.empty()) std::cout << "    last warning: " << d.warnings.back() << '\n';
    for (const WireModel::News& n : news)
        for (const WireModel::Write& w : n.writes) {
            std::cout << "    " << kSerials[static_cast<size_t>(w.unit)] << " " << w.start << " <-";
            for (uint16_t v : w.values) std::cout << ' ' << v;
            std::cout << '\n';
        }
}

SoakWorld::Told SoakWorld::ToldSoFar() const {
    const FakeDialogs& d = rig.dialogs;
    return {rig.notices.size(), d.errors.size(), d.warnings.size(), d.questions.size(),
            d.choiceQuestions.size()};
}

std::optional<std::string> SoakWorld::Serial(const std::optional<UnitKey>& unit) const {
    if (!unit) return std::nullopt;
    return unit->serial;
}
