// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/unit_report_read.h"

#include "unit/unit_on_line.h"
#include "unit/unit_state.h"

namespace {

constexpr uint16_t kSingleReadCount = 2;  // the configuration tab asks two, uses the first

// The unit read with no window, each good reply through the poll's own decode
// step into a unit state of its own.
class UnitReading {
public:
    explicit UnitReading(Transactor& link) : link_(link) {}

    bool Read(uint16_t start, uint16_t count) {
        const TransactionResult r = link_.Transact(kFnReadHolding, start, count, 0);
        if (!r.Good()) return false;
        answered_ = true;
        state_ = AfterGoodRead(state_, r.reply, start, kFnReadHolding, count, 0);
        return true;
    }
    const UnitState& State() const { return state_; }
    bool Answered() const { return answered_; }

private:
    Transactor& link_;
    UnitState state_;
    bool answered_ = false;
};

void TakeIdentity(const UnitIdentity& id, UnitReport& report) {
    report.unitType = id.unitType;
    // The window shows a serial number once two reads agree; the report has
    // the one it read.
    report.serialNumber = id.serialNumber;
    report.configCrc = id.configCrc;
}

}  // namespace

UnitRead ReadUnitForReport(Transactor& link, char16_t tempUnit, UnitReport& report) {
    UnitReading unit(link);
    if (unit.Read(reg::kInfoBlock, reg::kInfoCount)) TakeIdentity(unit.State().identity, report);

    // Far enough to reach the pressure correction where the unit has it.
    const uint16_t liveCount =
        HasExtendedSettings(report.unitType) ? reg::kLiveCountExtended : reg::kLiveCount;
    if (unit.Read(reg::kLiveBlock, liveCount)) {
        report.firmwareVersion = unit.State().identity.firmwareVersion;
        InfoSnapshot snapshot = SnapshotOf(unit.State(), tempUnit);
        snapshot.serialNumber = report.serialNumber.value_or("");
        report.information = snapshot;
    }

    for (SettingId id : SettingsReadOnTheirOwn(report.unitType))
        unit.Read(EntryOf(id).read.reg, kSingleReadCount);
    if (HasExtendedSettings(report.unitType))
        unit.Read(reg::kPressureRangeBlock, reg::kPressureRangeCount);
    report.settings = ReportedSettings(unit.State());
    if (!unit.Answered()) return UnitRead::NoUnitAnswered;
    if (!report.serialNumber || !report.unitType) return UnitRead::Read;
    const UnitKey atStart{*report.serialNumber, *report.unitType};
    return CheckUnitOnLine(link, atStart).ThatUnit() ? UnitRead::Read : UnitRead::UnitChanged;
}

std::string UnitChangedText(const UnitReport& report) {
    return "The unit on " + report.port + " was not the same at the end of the read as at its "
           "start (" + report.serialNumber.value_or("") +
           "), or did not say who it was: no report was written, so that no report mixes two "
           "units. Read it again once the cable stays put";
}
