// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/status_decoder.h"

#include "unit/display_text.h"
#include "unit/register_map.h"

StatusDecoder::StatusDecoder(StatusView& view, OutputTest& outputTest, char16_t tempUnit)
    : TempUnit(tempUnit), view_(view), outputTest_(outputTest) {}

void StatusDecoder::Change(const UnitState& next, const UnitChange& change) {
    const std::optional<std::string> shownBefore = state_.identity.confirmedSerial;
    state_ = next;
    Tell(change, shownBefore);
}

// After the views have been drawn, so that what a listener reads off the state
// is what the window shows.
void StatusDecoder::Tell(const UnitChange& change, const std::optional<std::string>& shownBefore) {
    for (const UnitStateListener& listener : listeners_) listener(change, state_);
    const std::optional<std::string>& shownNow = state_.identity.confirmedSerial;
    if (shownBefore && shownNow && *shownBefore != *shownNow) {
        const UnitChange another{UnitChange::Kind::AnotherUnit, change.atMs};
        for (const UnitStateListener& listener : listeners_) listener(another, state_);
    }
}

void StatusDecoder::DecodeBlock(const FrameBuffer& rx, uint16_t blockStart, uint8_t functionCode,
                                uint16_t count, uint32_t atMs) {
    if (functionCode != kFnReadHolding) {
        // A write's good reply says only that the unit answers.
        state_.link.lastOutcome = LinkOutcome::Good;
        state_.link.lastGoodMs = atMs;
        return;
    }
    const std::optional<std::string> shownBefore = state_.identity.confirmedSerial;
    state_ = AfterGoodRead(state_, rx, blockStart, functionCode, count, atMs);
    state_.link.lastOutcome = LinkOutcome::Good;
    state_.link.lastGoodMs = atMs;
    switch (blockStart) {
        case reg::kInfoBlock:
            DrawIdentity();
            DrawFeatures();
            break;
        case reg::kLiveBlock:
            if (!outputTest_.HoldOutputs) outputTest_.SavedOutputs = state_.live.digOutState;
            DrawIdentity();
            DrawLiveValues();
            break;
        default:
            break;
    }
    Tell({UnitChange::Kind::GoodRead, atMs, blockStart}, shownBefore);
}

void StatusDecoder::ReadFailed(LinkOutcome outcome, uint32_t atMs) {
    UnitState next = outcome == LinkOutcome::NoReply ? IdentityInDoubt(state_) : state_;
    next.link.lastOutcome = outcome;
    Change(next, {UnitChange::Kind::ReadFailed, atMs, 0, outcome});
}

// Told once as the port goes, not at every look that finds it still gone.
void StatusDecoder::PortChecked(bool present, uint32_t atMs) {
    if (present == state_.link.portPresent) return;
    if (present) {
        state_.link.portPresent = true;  // nothing shown changes
        return;
    }
    UnitState next = IdentityInDoubt(state_);
    next.link.portPresent = false;
    Change(next, {UnitChange::Kind::PortLost, atMs});
}

void StatusDecoder::UnitInDoubt(uint32_t atMs) {
    if (!state_.identity.confirmed) return;
    Change(IdentityInDoubt(state_), {UnitChange::Kind::InDoubt, atMs});
}

void StatusDecoder::ConfirmWritten(SettingId setting, uint32_t registers, uint32_t atMs) {
    Change(AfterConfirmedWrite(state_, setting, registers, atMs),
           {UnitChange::Kind::SettingConfirmed, atMs});
}

// Drawn whole: whatever the state knows is shown.
void StatusDecoder::SetState(const UnitState& state) {
    state_ = state;
    DrawIdentity();
    if (state_.identity.unitType) DrawFeatures();
    if (state_.live.readAtMs) DrawLiveValues();
}

// The serial number shown is the one last read alike twice; whether it is the
// unit on the line now (confirmed) is the window's to show by its look.
void StatusDecoder::DrawIdentity() {
    view_.SetPanelText({PanelStem::Psno}, state_.identity.confirmedSerial.value_or(""));
    view_.SetPanelText({PanelStem::Pversion}, VersionText(state_.identity));
}

// Every one of these comes with each info-block read; a state set whole may lack some.
// The information tab shows the pressure correction only for a type that has it.
void StatusDecoder::DrawFeatures() {
    view_.SetPressureCorrectionShown(state_.identity.HasExtendedConfig());
}

void StatusDecoder::DrawLiveValues() {
    const LiveValues& v = state_.live;
    view_.SetPanelText({PanelStem::Ptemp}, TemperatureText(v.temperatureCelsius, TempUnit));
    ApplyLabelProfile(v.ioProfile);
    view_.SetPanelText({PanelStem::Ptick}, std::to_string(v.tick));
    view_.SetPanelText({PanelStem::Ppollcnt}, std::to_string(v.packetCount));
    view_.SetPanelText({PanelStem::Panalcnt}, std::to_string(v.updateCount));
    for (int i = 0; i < reg::kChannels; ++i) {
        view_.SetPanelText({PanelStem::Pfreq, i + 1}, FrequencyText(v.frequencyHz[i]));
        view_.SetPanelText({PanelStem::Pcnt, i + 1}, std::to_string(v.pulseCount[i]));
    }
    for (int i = 0; i < reg::kDigitalInputs; ++i) {
        const PanelLook look = InputLook(state_, i);
        view_.SetPanelText({PanelStem::Pdigin, i + 1}, look.text);
        view_.SetPanelColor({PanelStem::Pdigin, i + 1}, look.color);
    }
    for (int i = 0; i < reg::kDigitalOutputs; ++i) {
        const PanelLook look = OutputLook(state_, i);
        view_.SetPanelText({PanelStem::Pdigout, i + 1}, look.text);
        view_.SetPanelColor({PanelStem::Pdigout, i + 1}, look.color);
    }
    for (int i = 0; i < reg::kAnalogInputs; ++i)
        view_.SetPanelText({PanelStem::Panal, i + 1}, AnalogText(v.analogMa[i]));
    view_.SetPanelText({PanelStem::Pcor}, PressureCorrectionText(state_));
}

// The labels are written only when the profile changes; 255 from the start
// leaves them as start-up made them.
void StatusDecoder::ApplyLabelProfile(uint16_t profile) {
    if (profile == labelProfileShown_) return;
    labelProfileShown_ = profile;
    for (int i = 0; i < reg::kDigitalInputs; ++i)
        view_.SetIoLabelText({IoLabelStem::Ldin, i + 1}, InputName(profile, i));
    for (int i = 0; i < reg::kDigitalOutputs; ++i)
        view_.SetIoLabelText({IoLabelStem::Ldout, i + 1}, OutputName(profile, i));
}

