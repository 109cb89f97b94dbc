// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/status_view.h"

#include <array>

namespace {

// Turns panel and label ids into the window's control names; the stems stand in the order of
// PanelStem, whose value indexes them, so both lists must change together.
constexpr std::array<const char*, 12> kPanelStems = {
    "Psno", "Pversion", "Ptick", "Ppollcnt", "Panalcnt", "Ptemp",
    "Pcor", "Pfreq",    "Pcnt",  "Pdigin",   "Pdigout",  "Panal",
};
}  // namespace

std::string PanelName(PanelId panel) {
    std::string name = kPanelStems[static_cast<size_t>(panel.stem)];
    if (panel.number > 0) name += std::to_string(panel.number);
    return name;
}

std::string IoLabelName(IoLabelId label) {
    return (label.stem == IoLabelStem::Ldin ? "Ldin" : "Ldout") + std::to_string(label.number);
}
