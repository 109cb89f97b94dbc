// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// The widget a tab's controls stand on, inside a scroll area that fills the
// page: at the laid-out size nothing scrolls and every control keeps its
// place; made smaller than its controls, the page scrolls.
QWidget* ScrolledContent(QWidget* page);

// The content keeps room for every control on it, the hidden ones included.
void KeepRoomForControls(QWidget* content);
