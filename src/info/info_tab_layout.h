// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "widgets/form_controls.h"

// The controls of the information tab TSinfo that the program writes to.
// Panels and name labels are found by stem and number: Pdigin(3) is Pdigin3.
struct InfoTabControls {
    ControlRow<QLabel, 3> Pfreq;
    ControlRow<QLabel, 3> Pcnt;
    QLabel* Psno = nullptr;
    QLabel* Pversion = nullptr;
    QLabel* Ptick = nullptr;
    QLabel* Ppollcnt = nullptr;
    QLabel* Panalcnt = nullptr;
    QLabel* Ptemp = nullptr;
    ControlRow<QLabel, 7> Ldin;
    ControlRow<QLabel, 7> Pdigin;
    ControlRow<QLabel, 5> Pdigout;
    ControlRow<QLabel, 5> Ldout;
    ControlRow<QLabel, 8> Panal;
    QCheckBox* CBcycle = nullptr;
    QPushButton* Bclroutputs = nullptr;
    // The banner that names what the output test drives while it runs.
    QLabel* LoutputTest = nullptr;
    QLabel* Lpcor = nullptr;
    QLabel* Pcor = nullptr;
};

// Builds the information tab's controls on page, at their pixel positions.
InfoTabControls BuildInfoTab(QWidget* page);
