// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "unit/settings_catalogue.h"
#include "widgets/form_controls.h"

// The controls of the configuration tab TSconfig. The inversion check boxes
// are found by stem and number: CBinvdigin(3) is CBinvdigin3, for bit 2.
// The list items carry their register value as item data.
struct ConfigTabControls {
    QGroupBox* GBinvdigin = nullptr;
    ControlRow<QCheckBox, 7> CBinvdigin;
    QGroupBox* GBinvdigout = nullptr;
    ControlRow<QCheckBox, 5> CBinvdigout;
    QGroupBox* GBcom1 = nullptr;
    QComboBox* CBbaud422 = nullptr;
    LabeledEdit* LEfwdrevtout = nullptr;
    LabeledEdit* LEslave_addr = nullptr;
    LabeledEdit* LEdebounce = nullptr;
    QGroupBox* GBprescomp = nullptr;
    QComboBox* CBpcorchan = nullptr;
    QLineEdit* Epcorslave = nullptr;
    QLineEdit* Epcorreg = nullptr;
    QLineEdit* Epcorma4 = nullptr;
    QLineEdit* Epcorma20 = nullptr;
    // Under each inversion group: "not read" while the unit's mask is not known.
    QLabel* LinvdiginNotRead = nullptr;
    QLabel* LinvdigoutNotRead = nullptr;
    QPushButton* Bapply = nullptr;
    // Beside Apply: the unit the changes were made for, when another is on the line.
    QLabel* LeditsFor = nullptr;
    QWidget* page = nullptr;

    // The control of a setting, by the name its catalogue entry gives.
    template <typename Control>
    Control* ControlOf(SettingId id) const {
        return page->findChild<Control*>(QString::fromLatin1(EntryOf(id).control));
    }
    // The boxes of an inversion mask: box i for bit i-1.
    std::vector<QCheckBox*> BoxesOf(SettingId id) const;
    // The words under an inversion mask's group that say it was not read.
    QLabel* NotReadOf(SettingId mask) const;
};

// Builds the configuration tab's controls on page with their captions,
// input rules, initial states and tab order.
ConfigTabControls BuildConfigTab(QWidget* page);
