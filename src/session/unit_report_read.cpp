// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/unit_report_read.h"

#include <bit>

#include "unit/unit_state.h"

namespace {

constexpr uint16_t kSingleReadCount = 2;  // the configuration tab asks two, uses the first

uint16_t Word(const TransactionResult& r, uint16_t start, uint16_t reg) {
    return static_cast<uint16_t>(RegValue(r.reply, start, reg, 1));
}

uint32_t Pair(const TransactionResult& r, uint16_t start, uint16_t reg) {
    return RegValue(r.reply, start, reg, 2);
}

// The information tab of a unit read with no window: the same unit state the
// window draws from.
class InformationDecoding {
public:
    void Decode(const TransactionResult& r, uint16_t start, uint16_t count) {
        state_ = AfterGoodRead(state_, r.reply, start, kFnReadHolding, count, 0);
    }
    InfoSnapshot Snapshot(char16_t tempUnit) const { return SnapshotOf(state_, tempUnit); }

private:
    UnitState state_;
};

void TakeInfoBlock(const TransactionResult& r, UnitReport& report) {
    constexpr uint16_t block = reg::kInfoBlock;
    report.unitType = Word(r, block, reg::kUnitType);
    report.serialNumber = SerialNumberText(r.reply);
    report.configCrc = Word(r, block, reg::kConfigCrc);

    UnitSettings& s = report.settings;
    s.slaveAddress = Word(r, block, reg::kSlaveAddress);
    if (!HasExtendedSettings(report.unitType)) return;
    s.pcorSource = Word(r, block, reg::kPcorSource);
    s.pcorSlave = Word(r, block, reg::kPcorSlave);
    s.pcorRegister = Word(r, block, reg::kPcorRegister);
    s.baud422Code = Word(r, block, reg::kBaud422);
}

void TakeLiveBlock(const TransactionResult& r, UnitReport& report) {
    constexpr uint16_t block = reg::kLiveBlock;
    report.firmwareVersion = Pair(r, block, reg::kVersion);
    // Written at 1004 and 1005, the masks are read back here.
    report.settings.digInInvertMask = static_cast<uint16_t>(Pair(r, block, reg::kDigInInvertRead));
    report.settings.digOutInvertMask =
        static_cast<uint16_t>(Pair(r, block, reg::kDigOutInvertRead));
}

void TakePressureRange(const TransactionResult& r, UnitReport& report) {
    const auto single = [&r](uint16_t reg) {
        return std::bit_cast<float>(Pair(r, reg::kPressureRangeBlock, reg));
    };
    report.settings.pressureAt4mA = single(reg::kPressureAt4mA);
    report.settings.pressureAt20mA = single(reg::kPressureAt20mA);
}

// One register read on its own, as the configuration tab reads it.
std::optional<uint16_t> ReadSingle(Transactor& link, uint16_t reg, bool& answered) {
    const TransactionResult r = link.Transact(kFnReadHolding, reg, kSingleReadCount, 0);
    if (!r.Good()) return std::nullopt;
    answered = true;
    return Word(r, reg, reg);
}

}  // namespace

bool ReadUnitForReport(Transactor& link, char16_t tempUnit, UnitReport& report) {
    bool answered = false;
    InformationDecoding information;

    const TransactionResult info =
        link.Transact(kFnReadHolding, reg::kInfoBlock, reg::kInfoCount, 0);
    if (info.Good()) {
        answered = true;
        TakeInfoBlock(info, report);
        information.Decode(info, reg::kInfoBlock, reg::kInfoCount);
    }

    // Far enough to reach the pressure correction where the unit has it.
    const uint16_t liveCount =
        HasExtendedSettings(report.unitType) ? reg::kLiveCountExtended : reg::kLiveCount;
    const TransactionResult live = link.Transact(kFnReadHolding, reg::kLiveBlock, liveCount, 0);
    if (live.Good()) {
        answered = true;
        TakeLiveBlock(live, report);
        information.Decode(live, reg::kLiveBlock, liveCount);
        InfoSnapshot snapshot = information.Snapshot(tempUnit);
        // The window shows a serial number once two reads agree; the report
        // has the one it read.
        snapshot.serialNumber = report.serialNumber.value_or("");
        report.information = snapshot;
    }

    report.settings.fwdRevTimeout = ReadSingle(link, reg::kFwdRevTimeout, answered);
    if (HasDebounceSetting(report.unitType))
        report.settings.debounceMs = ReadSingle(link, reg::kDebounce, answered);
    if (HasExtendedSettings(report.unitType)) {
        const TransactionResult range =
            link.Transact(kFnReadHolding, reg::kPressureRangeBlock, reg::kPressureRangeCount, 0);
        if (range.Good()) {
            answered = true;
            TakePressureRange(range, report);
        }
    }
    return answered;
}
