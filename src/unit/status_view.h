// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// What the status decoding draws from the unit state into the window: the
// panels and labels of the information tab. Nothing is read back. The
// information tab's view implements it; tests record the calls. Texts are
// UTF-8. (The configuration tab fills its fields from the state itself, when
// it is shown.)

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Panel families; the rows (Pfreq, Pcnt, Pdigin, Pdigout, Panal) are numbered from 1.
enum class PanelStem {
    Psno,
    Pversion,
    Ptick,
    Ppollcnt,
    Panalcnt,
    Ptemp,
    Pcor,
    Pfreq,
    Pcnt,
    Pdigin,
    Pdigout,
    Panal,
};

struct PanelId {
    PanelStem stem;
    int number = 0;  // 0 for a panel that stands alone

    friend bool operator==(const PanelId&, const PanelId&) = default;
};

// The I/O name labels beside the input and output panels: Ldin1..7, Ldout1..5.
enum class IoLabelStem { Ldin, Ldout };

struct IoLabelId {
    IoLabelStem stem;
    int number;

    friend bool operator==(const IoLabelId&, const IoLabelId&) = default;
};

// Control names as the window knows them: "Pfreq2", "Psno", "Ldout4".
std::string PanelName(PanelId panel);
std::string IoLabelName(IoLabelId label);

class StatusView {
public:
    virtual ~StatusView() = default;

    // Information tab.
    virtual void SetPanelText(PanelId panel, const std::string& text) = 0;
    // Background colour; only the input and output panels ever get one.
    virtual void SetPanelColor(PanelId panel, Rgb color) = 0;
    virtual void SetIoLabelText(IoLabelId label, const std::string& text) = 0;

    // Pcor and Lpcor, shown only for a unit type with pressure compensation.
    virtual void SetPressureCorrectionShown(bool shown) = 0;
};
