// SPDX-License-Identifier: GPL-3.0-or-later
#include "soak_world.h"

#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "modbus/baud_detection.h"
#include "modbus/baud_rate.h"
#include "support/operator_input.h"
#include "unit/register_map.h"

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

}  // namespace

struct SoakWorld::Told {
    size_t notices, errors, warnings, questions, choices;
    bool operator==(const Told&) const = default;
};

SoakWorld::SoakWorld(ConfigSoakFigures& figures)
    : figures_(figures),
      units(clock, FirstUnit(), SecondUnit()),
      rig(units, clock, reg::kDefaultWriteUnlockCode),
      oracle_(kSerials) {
    rig.onAutoBaud = [this] { RunAutoBaud(); };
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

    Act(step, draw, facts);
    Ticks(1);

    UnitSession& session = rig.session;
    facts.testOn = testOn_;
    facts.owedAfter = Serial(session.RestoreOwedTo());
    facts.testEnded = !session.OutputTestWanted() && !session.OutputTestRunning();
    facts.testWantedOrRunning = facts.testWantedOrRunning || !facts.testEnded;
    const UnitIdentity& identity = session.Unit().identity;
    if (identity.confirmed) facts.confirmedSerial = identity.confirmedSerial;
    for (int unit = 0; unit < WireModel::kUnits; ++unit)
        facts.driveAfter[unit] = units[TwoUnitsOnOnePort::Which(unit)].model.Register(reg::kOutputCommand);
    facts.editsFor = Serial(rig.tab.EditsFor());
    facts.heldTimeout = rig.tab.FwdRevTimeout();
    facts.heldDebounce = rig.tab.DebounceMs();
    facts.attempts = session.Link().Stats().Attempts();
    facts.countersResetAfter = countersResetAfter_;
    countersResetAfter_.reset();

    std::array<WireModel::News, WireModel::kUnits> news;
    for (int unit = 0; unit < WireModel::kUnits; ++unit) {
        news[unit] = model_.Take(unit, PortOf(unit), reg::kDefaultWriteUnlockCode);
        figures_.transactions += news[unit].requests;
    }
    ++figures_.steps;
    if (trace_) Trace(step, news, facts);
    const uint64_t before = oracle_.InvariantsChecked();
    std::optional<std::string> broken = oracle_.Check(facts, news, model_);
    figures_.invariantsChecked += oracle_.InvariantsChecked() - before;
    return broken;
}

void SoakWorld::Act(const SoakStep& step, std::mt19937& draw, ToolFacts& facts) {
    ConfigTabControls& c = rig.controls;
    switch (step.kind) {
        case StepKind::Wait: Ticks(1 + static_cast<int>(draw() % 8)); break;
        case StepKind::ShowConfigTab: ShowConfigTab(); break;
        case StepKind::ShowInfoTab: LeaveConfigTab(draw, false, facts); break;
        case StepKind::LeaveAnswering: LeaveConfigTab(draw, true, facts); break;
        case StepKind::TypeTimeout:
            Type(c.LEfwdrevtout, reg::kFwdRevTimeout, {"12", "0.5", "3", "600", "abc", "", "-1", "99999"}, draw);
            break;
        case StepKind::TypeDebounce:
            Type(c.LEdebounce, reg::kDebounce, {"400", "5", "250", "x", "70000", ""}, draw);
            break;
        case StepKind::ClickInputBox:
            ClickBox(c.CBinvdigin(1 + static_cast<int>(draw() % reg::kDigitalInputs)), reg::kDigInInvert);
            break;
        case StepKind::ClickOutputBox:
            ClickBox(c.CBinvdigout(1 + static_cast<int>(draw() % reg::kDigitalOutputs)), reg::kDigOutInvert);
            break;
        case StepKind::Apply: ClickApply(draw, facts); break;
        case StepKind::ApplyTwice:
            ClickApply(draw, facts);
            ClickApply(draw, facts);
            break;
        case StepKind::StartOutputTest: StartOutputTest(); break;
        case StepKind::StopOutputTest:
            if (!onConfigTab_ && rig.session.OutputTestWanted()) rig.session.SetOutputTestWanted(false);
            break;
        case StepKind::AutoBaud: RunAutoBaud(); break;
        case StepKind::SetFaults: SetFaults(draw); break;
        case StepKind::MoveCable: MoveCable(draw); break;
        case StepKind::HangUp: HangUp(draw); break;
        case StepKind::Close: Close(draw); break;
    }
}

// As the window changes to the configuration tab: polling paused, a running
// output test ended, the tab's show work, Apply hidden until an edit.
void SoakWorld::ShowConfigTab() {
    if (onConfigTab_) return;
    onConfigTab_ = true;
    oracle_.EditsForgotten();
    rig.session.SetPollingPaused(true);
    if (rig.session.OutputTestRunning()) rig.session.EndOutputTest(nullptr);
    RunHandler(rig.dialogs, [this] { rig.tab.TSconfigShow(); });
    rig.controls.Bapply->hide();
}

// The operator picks the information tab; with edits not applied the tab
// asks, and the answer is drawn (or the question's default, Stay).
void SoakWorld::LeaveConfigTab(std::mt19937& draw, bool answer, ToolFacts& facts) {
    if (!onConfigTab_) return;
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
    if (!mayLeave) return;
    if (asked) oracle_.EditsForgotten();  // discarded
    onConfigTab_ = false;
    rig.session.SetPollingPaused(false);
    RunHandler(rig.dialogs, [this] { rig.cycle.StartPolling(); });
    rig.controls.Bapply->hide();
}

void SoakWorld::Type(QLineEdit* field, uint16_t reg, std::initializer_list<const char*> texts,
                     std::mt19937& draw) {
    const char* text = Pick(draw, texts);
    if (!onConfigTab_ || !field->isEnabled() || field->isHidden()) return;
    oracle_.Edited(reg);
    TypeInto(field, text);
}

void SoakWorld::ClickBox(QCheckBox* box, uint16_t reg) {
    if (!onConfigTab_ || !box->isEnabled()) return;
    oracle_.Edited(reg);
    ::ClickBox(box);
}

// One click of Apply, when the operator can see it; the questions Apply may
// ask are answered at random. A clean Apply returns to the information tab.
void SoakWorld::ClickApply(std::mt19937& draw, ToolFacts& facts) {
    if (!onConfigTab_ || rig.controls.Bapply->isHidden() || !rig.controls.Bapply->isEnabled()) return;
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
}

// The tab returned to the information tab: the window's page change.
void SoakWorld::AfterApply() {
    onConfigTab_ = false;
    rig.session.SetPollingPaused(false);
}

// The operator ticks Cycle Outputs on the information tab. The test is for
// the unit the panels name, unless a restore is still owed to another.
void SoakWorld::StartOutputTest() {
    if (onConfigTab_ || rig.session.OutputTestWanted()) return;
    const std::optional<std::string> owed = Serial(rig.session.RestoreOwedTo());
    testOn_ = owed ? owed : rig.session.Unit().identity.confirmedSerial;
    ++figures_.outputTests;
    rig.session.SetOutputTestWanted(true);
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
            countersResetAfter_ = RequestsAtUnits();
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

// The window is closed: a running output test ends with its restore before
// it goes, and a restore the unit did not confirm is asked about.
void SoakWorld::Close(std::mt19937& draw) {
    if (!rig.session.OutputTestRunning()) return;
    auto closed = std::make_shared<bool>(false);  // the restore may end after the step
    const bool closeAnyway = draw() % 2 == 0;
    rig.session.EndOutputTest([this, closed, closeAnyway] {
        *closed = !rig.session.Cycle().RestoreOwed() || closeAnyway;
    });
    for (int tick = 0; tick < 20 && !*closed; ++tick) Ticks(1);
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

uint64_t SoakWorld::RequestsAtUnits() {
    return PortOf(0).Requests().size() + PortOf(1).Requests().size();
}
