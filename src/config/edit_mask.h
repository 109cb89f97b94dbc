// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

// Input masks in Qt's mask language ("900.900.900.900; "): the part before
// ';' lays out the positions, the character after it fills unfilled ones.

// Positions of the text that the mask requires to be filled (A N X 9 D H B).
// Modifiers (< > ! and the escaping \) take no position.
std::vector<int> RequiredMaskPositions(std::string_view mask);

// The character that fills unfilled positions: the one after ';', else a blank.
char MaskBlankChar(std::string_view mask);

// The first of positions at which text holds the blank character, or
// -1 when all are filled. A position past the end of text counts as blank.
int FirstBlankPosition(std::string_view text, const std::vector<int>& positions, char blank);
