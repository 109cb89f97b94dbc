// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/edit_mask.h"

namespace {

// Works out which text positions an input mask requires to be filled and finds the first one still
// blank, taking a mask as layout characters before ';' and a blank character after it.
bool IsRequiredMaskChar(char c) {
    return std::string_view("ANX9DHB").find(c) != std::string_view::npos;
}

bool IsModifier(char c) {
    return c == '<' || c == '>' || c == '!';
}

}  // namespace

std::vector<int> RequiredMaskPositions(std::string_view mask) {
    const std::string_view layout = mask.substr(0, mask.find(';'));
    std::vector<int> required;
    int position = 0;
    for (size_t i = 0; i < layout.size(); ++i) {
        const char c = layout[i];
        if (IsModifier(c)) continue;
        if (c == '\\') {
            ++i;  // the escaped character is a literal
        } else if (IsRequiredMaskChar(c)) {
            required.push_back(position);
        }
        // Literals and optional positions count too: "900.900" gives 0 and 4, the places of its
        // nines.
        ++position;
    }
    return required;
}

int FirstBlankPosition(std::string_view text, const std::vector<int>& positions, char blank) {
    for (int position : positions) {
        if (static_cast<size_t>(position) >= text.size() || text[position] == blank)
            return position;
    }
    return -1;
}

char MaskBlankChar(std::string_view mask) {
    const size_t separator = mask.find(';');
    // A mask that ends right at ';' also gets the space.
    if (separator == std::string_view::npos || separator + 1 >= mask.size()) return ' ';
    return mask[separator + 1];
}
