// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <QTemporaryDir>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "comms/link_tally.h"
#include "comms/status_line.h"
#include "config/restore_menu.h"
#include "config_oracle.h"
#include "config_soak.h"
#include "soak_steps.h"
#include "support/config_rig.h"
#include "support/fake_clock.h"
#include "support/fake_file_dialogs.h"
#include "support/two_units.h"
#include "widgets/last_folders.h"
#include "widgets/settings_file.h"
#include "wire_model.h"

// One configuration session: the tool's session and configuration tab over
// the cable to two simulated units, the window's part played as the window
// plays it, and the oracle watching the units' wire.
class SoakWorld {
public:
    // In the first mix of steps, a step the operator could not take still let
    // a tick pass, as the sessions found then were replayed.
    SoakWorld(ConfigSoakFigures& figures, StepMix mix);

    // Runs one step, then checks every promise; what broke, if anything.
    std::optional<std::string> Do(const SoakStep& step);

private:
    struct Told;  // how much the tool had said to the operator so far

    // Each returns false when the operator could not take the step (the
    // control not shown, nothing to stop): such a step spends no time.
    bool Act(const SoakStep& step, std::mt19937& draw, ToolFacts& facts);
    bool ShowConfigTab();
    bool LeaveConfigTab(std::mt19937& draw, bool answer, ToolFacts& facts);
    bool ClickApply(std::mt19937& draw, ToolFacts& facts);
    bool Type(QLineEdit* field, uint16_t reg, std::initializer_list<const char*> texts,
              std::mt19937& draw);
    bool ClickBox(QCheckBox* box, uint16_t reg);
    bool PickFromList(QComboBox* list, uint16_t reg, std::mt19937& draw);
    bool StartOutputTest();
    bool StopOutputTest();
    void RunAutoBaud();
    void SetFaults(std::mt19937& draw);
    void MoveCable(std::mt19937& draw);
    void HangUp(std::mt19937& draw);
    bool Close(std::mt19937& draw);
    void RestoreFromReport(std::mt19937& draw);
    void TakeRestoredReport();
    void TakeCounters(ToolFacts& facts);
    void AfterApply();
    void Ticks(int count);
    Told ToldSoFar() const;
    void Trace(const SoakStep& step, const std::array<WireModel::News, WireModel::kUnits>& news,
               const ToolFacts& facts);
    std::optional<std::string> Serial(const std::optional<UnitKey>& unit) const;
    int Behind() const { return static_cast<int>(units.Behind()); }
    SimulatedPort& PortOf(int unit) { return units[TwoUnitsOnOnePort::Which(unit)].port; }
    uint64_t RequestsAtUnits();

    ConfigSoakFigures& figures_;
    const bool idleStepsTick_;
    FakeClock clock{1000};
    TwoUnitsOnOnePort units;
    ConfigRig rig;
    WireModel model_;
    ConfigOracle oracle_;
    bool trace_ = false;  // VANTREL_CONFIG_SOAK_TRACE: each step told on the standard output
    bool onConfigTab_ = false;
    std::optional<std::string> testOn_;
    // The step's traffic before AutoBaud started the counters afresh.
    std::optional<WireModel::Counts> countersResetAfter_;
    // The window's parts the soak plays: the status line's restore row, the
    // link's tally of late replies, File > Apply Settings From Report.
    StatusLine statusLine_;
    LinkTally tally_;
    QMenu fileMenu_;
    FakeFileDialogs files_;
    QTemporaryDir reportFolder_;
    SettingsFile settings_{reportFolder_.filePath(QStringLiteral("vantrel-tool.ini")).toStdString()};
    LastFolders folders_{settings_};
    RestoreMenu restoreMenu_;
    // A report given to the restore, until the tab has taken it: the unit on
    // the line then, and the report's settings by the register written.
    struct PendingRestore {
        int unit;
        std::map<uint16_t, uint32_t> settings;
        size_t warningsBefore;
    };
    std::optional<PendingRestore> pendingRestore_;
};
