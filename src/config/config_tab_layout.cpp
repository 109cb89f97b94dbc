// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/config_tab_layout.h"

#include "widgets/accessible_names.h"

namespace {

// Creates the widgets of the configuration tab at fixed pixel positions and hands them back as
// pointers in one struct. BuildConfigTab drives it: each builder makes one area of the page and
// stores its pointers, and the tab order is chained last because it reads those pointers. Object
// names matter as much as the pointers, since settings are later matched to their controls by
// name. The drop-down lists carry register values as item data, so a pick needs no lookup table.
constexpr int kCheckBoxLeft = 18;
constexpr int kCheckBoxTop = 38;
// Box n starts at 38 + 23 * (n - 1): the seventh is at 176 and ends at 193, inside the 206 pixel
// high group.
constexpr int kCheckBoxPitch = 23;

// The row's own Count sets the number of boxes, so the same code fills the seven inputs and the
// five outputs.
template <std::size_t N>
void FillInversionBoxes(QGroupBox* group, const QString& stem, const QString& captionStem,
                        ControlRow<QCheckBox, N>& row) {
    // Names and captions count from 1 but the array from 0: box 3 is items[2] and stands for bit 2
    // of the mask.
    for (int n = 1; n <= row.Count; ++n) {
        auto* box = new QCheckBox(captionStem + QString::number(n), group);
        box->setObjectName(RowName(stem, n));
        box->setGeometry(kCheckBoxLeft, kCheckBoxTop + kCheckBoxPitch * (n - 1), 97, 17);
        row.items[n - 1] = box;
    }
}

// A drop-down list without typing; item k carries firstValue + k.
QComboBox* MakeDropDownList(QWidget* parent, const QString& name, const QStringList& items,
                            int firstValue, const QRect& box) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(false);
    // The data follows the item's place in the list, so inserting or reordering items changes the
    // register value of those after them.
    for (int k = 0; k < items.size(); ++k) list->addItem(items[k], firstValue + k);
    list->setGeometry(box);
    return list;
}

LabeledEdit* MakeNumberField(QWidget* page, const QString& name, const QString& caption,
                             const QRect& box, int maxLength) {
    auto* edit = new LabeledEdit(page, name, caption, box);
    // The limit is on the number of characters, not on the value: three digits still admit 999.
    AcceptDigitsOnly(edit, maxLength);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

// Each group gets its boxes first, then a label just below it at the same left edge and width.
void BuildInversionGroups(QWidget* page, ConfigTabControls& config) {
    config.GBinvdigin = MakeGroupBox(page, QStringLiteral("GBinvdigin"),
                                     QStringLiteral("Digital Input Inversion"), {18, 11, 139, 206});
    FillInversionBoxes(config.GBinvdigin, QStringLiteral("CBinvdigin"), QStringLiteral("DigIn "),
                       config.CBinvdigin);
    config.GBinvdigout =
        MakeGroupBox(page, QStringLiteral("GBinvdigout"),
                     QStringLiteral("Digital Output Inversion"), {172, 11, 149, 206});
    FillInversionBoxes(config.GBinvdigout, QStringLiteral("CBinvdigout"), QStringLiteral("DigOut "),
                       config.CBinvdigout);
    // Unticked boxes say nothing of a mask never read: these words do.
    config.LinvdiginNotRead = MakeBoxLabel(page, QStringLiteral("not read"), {18, 219, 139, 16},
                                           Qt::AlignLeft | Qt::AlignVCenter);
    config.LinvdiginNotRead->setObjectName(QStringLiteral("LinvdiginNotRead"));
    config.LinvdigoutNotRead = MakeBoxLabel(page, QStringLiteral("not read"), {172, 219, 149, 16},
                                            Qt::AlignLeft | Qt::AlignVCenter);
    config.LinvdigoutNotRead->setObjectName(QStringLiteral("LinvdigoutNotRead"));
    // Both labels start hidden; whether a mask is known is settled only when the tab is filled.
    config.LinvdiginNotRead->hide();
    config.LinvdigoutNotRead->hide();
}

// RS422/485 line speed; register 1017 holds item index + 1.
void BuildCom1Group(QWidget* page, ConfigTabControls& config) {
    config.GBcom1 = MakeGroupBox(page, QStringLiteral("GBcom1"), QStringLiteral("RS422/485 Config"),
                                 {330, 11, 233, 206});
    QLabel* caption = MakeLabel(config.GBcom1, QStringLiteral("Baud Rate"), 16, 37);
    // A first value of 1 makes the item data equal to the register value: "2400" carries 1 and
    // "115200" carries 7.
    config.CBbaud422 = MakeDropDownList(
        config.GBcom1, QStringLiteral("CBbaud422"),
        {"2400", "4800", "9600", "19200", "38400", "57600", "115200"}, 1, {80, 34, 70, 24});
    TieCaption(caption, config.CBbaud422);
    NameForReaders(config.CBbaud422, QStringLiteral("RS422/485 Baud Rate"), QStringLiteral("baud"));
    // Index 5 is "57600", whose item data is 6. It is only the starting pick, not something read
    // from a unit.
    config.CBbaud422->setCurrentIndex(5);
    config.GBcom1->hide();
}

// The visible captions hold the unit in brackets, while the names given to screen readers pass it
// as a separate word.
void BuildNumberFields(QWidget* page, ConfigTabControls& config) {
    config.LEfwdrevtout =
        MakeNumberField(page, QStringLiteral("LEfwdrevtout"),
                        QStringLiteral("Fwd/Rev Timeout (secs)"), {18, 266, 139, 24}, 3);
    config.LEslave_addr =
        MakeNumberField(page, QStringLiteral("LEslave_addr"), QStringLiteral("Modbus Slave Addr"),
                        {172, 266, 139, 24}, 3);
    config.LEdebounce = MakeNumberField(page, QStringLiteral("LEdebounce"),
                                        QStringLiteral("SS Debounce (ms)"), {18, 316, 139, 24}, 5);
    NameForReaders(config.LEfwdrevtout, QStringLiteral("Fwd/Rev Timeout"),
                   QStringLiteral("seconds"));
    NameForReaders(config.LEslave_addr, QStringLiteral("Modbus Slave Addr"));
    NameForReaders(config.LEdebounce, QStringLiteral("SS Debounce"),
                   QStringLiteral("milliseconds"));
}

// Densitometer pressure compensation; register 1014 holds the item index.
void BuildPressureCompensationGroup(QWidget* page, ConfigTabControls& config) {
    QGroupBox* group =
        MakeGroupBox(page, QStringLiteral("GBprescomp"),
                     QStringLiteral("Densitometer Pressure Compensation"), {330, 256, 233, 187});
    config.GBprescomp = group;
    QLabel* channelCaption = MakeLabel(group, QStringLiteral("Source Channel"), 16, 30);
    // A first value of 0 keeps index, item data and register value the same: "Disabled" is 0 and
    // channel "8" is 8.
    config.CBpcorchan = MakeDropDownList(group, QStringLiteral("CBpcorchan"),
                                         {"Disabled", "1", "2", "3", "4", "5", "6", "7", "8"}, 0,
                                         {112, 27, 83, 24});
    // The list has nine items, so it opens with all of them in view and no scrolling.
    config.CBpcorchan->setMaxVisibleItems(9);
    config.CBpcorchan->setCurrentIndex(0);
    TieCaption(channelCaption, config.CBpcorchan);
    NameForReaders(config.CBpcorchan, QStringLiteral("Source Channel"));

    QLabel* slaveCaption = MakeLabel(group, QStringLiteral("Slave Addr"), 46, 60);
    config.Epcorslave = MakeEdit(group, QStringLiteral("Epcorslave"), {112, 57, 83, 24});
    TieCaption(slaveCaption, config.Epcorslave);
    NameForReaders(config.Epcorslave, QStringLiteral("Pressure Slave Addr"));
    AcceptDigitsOnly(config.Epcorslave);
    QLabel* registerCaption = MakeLabel(group, QStringLiteral("Register"), 62, 90);
    config.Epcorreg = MakeEdit(group, QStringLiteral("Epcorreg"), {112, 87, 83, 24});
    TieCaption(registerCaption, config.Epcorreg);
    NameForReaders(config.Epcorreg, QStringLiteral("Pressure Register"));
    AcceptDigitsOnly(config.Epcorreg);
    QLabel* ma4Caption = MakeLabel(group, QStringLiteral("Pressure @4mA"), 16, 120);
    // Unlike the slave address and register above, the two pressure fields get no digits-only rule
    // here, so their text has to be checked when it is converted.
    config.Epcorma4 = MakeEdit(group, QStringLiteral("Epcorma4"), {112, 117, 83, 24});
    TieCaption(ma4Caption, config.Epcorma4);
    NameForReaders(config.Epcorma4, QStringLiteral("Pressure @4mA"));
    QLabel* ma20Caption = MakeLabel(group, QStringLiteral("Pressure @20mA"), 10, 150);
    config.Epcorma20 = MakeEdit(group, QStringLiteral("Epcorma20"), {112, 147, 83, 24});
    TieCaption(ma20Caption, config.Epcorma20);
    NameForReaders(config.Epcorma20, QStringLiteral("Pressure @20mA"));
    // The group stays out of sight until the tab is filled for a unit.
    group->hide();
}

// Apply comes between the input and the output boxes, and the debounce field comes last, so the
// keyboard order differs from the layout on the page. Every control listed must already exist.
void SetTabOrder(const ConfigTabControls& config) {
    QList<QWidget*> order;
    for (QCheckBox* box : config.CBinvdigin.items) order.append(box);
    order.append(config.Bapply);
    for (QCheckBox* box : config.CBinvdigout.items) order.append(box);
    order.append({config.LEfwdrevtout, config.LEslave_addr, config.Epcorslave, config.Epcorreg,
                  config.Epcorma4, config.Epcorma20, config.CBpcorchan, config.CBbaud422,
                  config.LEdebounce});
    // Qt links widgets in pairs, so the loop starts at the second entry and ties each one to its
    // predecessor.
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace

// Asks for stem1, stem2 and so on until a name is missing, so the place in the result equals the
// bit number. For the input mask the eighth lookup finds nothing and seven boxes are returned. A
// gap in the numbering would cut the list short there.
std::vector<QCheckBox*> ConfigTabControls::BoxesOf(SettingId id) const {
    const QString stem = QString::fromLatin1(EntryOf(id).control);
    std::vector<QCheckBox*> boxes;
    while (auto* box =
               page->findChild<QCheckBox*>(RowName(stem, static_cast<int>(boxes.size()) + 1)))
        boxes.push_back(box);
    return boxes;
}

// Any setting other than the input mask gets the output label, so callers must pass one of the two
// inversion masks.
QLabel* ConfigTabControls::NotReadOf(SettingId mask) const {
    return mask == SettingId::InputInversion ? LinvdiginNotRead : LinvdigoutNotRead;
}

// The struct holds plain pointers, and the widgets belong to the page through Qt's parent chain. A
// copy of the struct is therefore cheap, but none may be used after the page is gone.
ConfigTabControls BuildConfigTab(QWidget* page) {
    ConfigTabControls config;
    // The lookups by name search below this page, so ControlOf and BoxesOf depend on it being set.
    config.page = page;
    BuildInversionGroups(page, config);
    BuildCom1Group(page, config);
    BuildNumberFields(page, config);
    BuildPressureCompensationGroup(page, config);
    config.Bapply = new QPushButton(QStringLiteral("&Apply"), page);
    config.Bapply->setObjectName(QStringLiteral("Bapply"));
    config.Bapply->setGeometry(18, 486, 75, 25);
    config.Bapply->hide();
    config.LeditsFor = new QLabel(page);
    config.LeditsFor->setObjectName(QStringLiteral("LeditsFor"));
    config.LeditsFor->setGeometry(104, 486, 480, 25);
    config.LeditsFor->hide();
    // Has to follow the creation of Apply, which is part of the chain.
    SetTabOrder(config);
    return config;
}
