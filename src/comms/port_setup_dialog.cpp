// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/port_setup_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "modbus/serial_port.h"
#include "widgets/accessible_names.h"

namespace {

// An item's caption and the value it stands for.
using ChoiceItems = std::vector<std::pair<const char*, int>>;

// Each item carries its enum value as data, so the order of the items need not follow the order of
// the enum.
const ChoiceItems kDataBitsItems = {{"5", static_cast<int>(DataBits::Five)},
                                    {"6", static_cast<int>(DataBits::Six)},
                                    {"7", static_cast<int>(DataBits::Seven)},
                                    {"8", static_cast<int>(DataBits::Eight)}};
const ChoiceItems kStopBitsItems = {{"1", static_cast<int>(StopBits::One)},
                                    {"1.5", static_cast<int>(StopBits::OnePointFive)},
                                    {"2", static_cast<int>(StopBits::Two)}};
// The macro only marks a caption for the translators; AddItems looks the translation up when a
// dialog is built. Its context must stay "PortSetupDialog" in both places, or the caption stays
// untranslated.
const ChoiceItems kParityItems = {
    {QT_TRANSLATE_NOOP("PortSetupDialog", "None"), static_cast<int>(Parity::None)},
    {QT_TRANSLATE_NOOP("PortSetupDialog", "Odd"), static_cast<int>(Parity::Odd)},
    {QT_TRANSLATE_NOOP("PortSetupDialog", "Even"), static_cast<int>(Parity::Even)},
    {QT_TRANSLATE_NOOP("PortSetupDialog", "Mark"), static_cast<int>(Parity::Mark)},
    {QT_TRANSLATE_NOOP("PortSetupDialog", "Space"), static_cast<int>(Parity::Space)}};
const ChoiceItems kFlowItems = {
    {QT_TRANSLATE_NOOP("PortSetupDialog", "None"), static_cast<int>(FlowControl::None)},
    {QT_TRANSLATE_NOOP("PortSetupDialog", "Hardware"), static_cast<int>(FlowControl::Hardware)},
    {QT_TRANSLATE_NOOP("PortSetupDialog", "Software"), static_cast<int>(FlowControl::Software)}};
const ChoiceItems kLineLevelItems = {
    {QT_TRANSLATE_NOOP("PortSetupDialog", "Inactive"), static_cast<int>(LineLevel::Inactive)},
    {QT_TRANSLATE_NOOP("PortSetupDialog", "Active"), static_cast<int>(LineLevel::Active)}};

// Numbers (data bits, stop bits) read the same in every language.
void AddItems(QComboBox* combo, const ChoiceItems& items) {
    for (const auto& [caption, value] : items)
        combo->addItem(QCoreApplication::translate("PortSetupDialog", caption), value);
}

// A value that no item carries gives index -1: the box then shows nothing chosen, and
// SelectedValue reads it as 0.
void SelectValue(QComboBox* combo, int value) {
    combo->setCurrentIndex(combo->findData(value));
}

// The form must already sit in the dialog's layout, since the combo takes its parent from
// form->parentWidget().
QComboBox* AddChoiceRow(QFormLayout* form, const QString& name, const QString& caption) {
    auto* combo = new QComboBox(form->parentWidget());
    combo->setObjectName(name);
    form->addRow(caption, combo);
    NameForReaders(combo, caption);
    return combo;
}

// A row that offers `items`, with `selected` chosen.
template <typename Enum>
QComboBox* AddChoiceRow(QFormLayout* form, const QString& name, const QString& caption,
                        const ChoiceItems& items, Enum selected) {
    QComboBox* combo = AddChoiceRow(form, name, caption);
    AddItems(combo, items);
    SelectValue(combo, static_cast<int>(selected));
    return combo;
}

// Enum must be the type whose values were stored in this box; the cast checks nothing.
template <typename Enum>
Enum SelectedValue(const QComboBox* combo) {
    return static_cast<Enum>(combo->currentData().toInt());
}

}  // namespace

PortSetupDialog::PortSetupDialog(const PortSetupChoice& current, QWidget* parent,
                                 std::vector<PresentPort> present)
    : QDialog(parent), present_(std::move(present)) {
    setObjectName(QStringLiteral("PortSetupDialog"));
    setWindowTitle(tr("Setup"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    CBport_ = AddChoiceRow(form, QStringLiteral("CBport"), tr("Port"));
    CBport_->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list as an item.
    CBport_->setInsertPolicy(QComboBox::NoInsert);
    // Room for a whole /dev/serial/by-id/... path.
    CBport_->setMinimumContentsLength(40);
    // Filling an empty box selects its first entry; the port in force replaces that below, even
    // when the list lacks it.
    CBport_->addItems(OfferedPortNames(present_));
    Ladapter_ = new QLabel(this);
    Ladapter_->setObjectName(QStringLiteral("Ladapter"));
    Ladapter_->setWordWrap(true);
    Ladapter_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    NameForReaders(Ladapter_, tr("Adapter"));
    form->addRow(QString(), Ladapter_);
    // Connected only now because ShowAdapter writes to Ladapter_, which must exist before the
    // first change of text.
    connect(CBport_, &QComboBox::currentTextChanged, this, &PortSetupDialog::ShowAdapter);
    CBport_->setCurrentText(QString::fromLocal8Bit(current.port));
    // The signal stays silent when the text set equals the one already shown, as when the port in
    // force is the first in the list, so the label is filled by a direct call.
    ShowAdapter(CBport_->currentText());

    CBbaud_ = AddChoiceRow(form, QStringLiteral("CBbaud"), tr("Baud rate"));
    // The position in kBaudRateNames serves as the BaudRate value, so the names must keep the
    // order of the enum: the name at position 3 is chosen, and read back, as value 3.
    for (size_t i = 0; i < kBaudRateNames.size(); ++i) {
        CBbaud_->addItem(QString::fromLatin1(kBaudRateNames[i].data(), kBaudRateNames[i].size()),
                         static_cast<int>(i));
    }
    SelectValue(CBbaud_, static_cast<int>(current.baudRate));

    CBdatabits_ = AddChoiceRow(form, QStringLiteral("CBdatabits"), tr("Data bits"), kDataBitsItems,
                               current.line.dataBits);

    CBstopbits_ = AddChoiceRow(form, QStringLiteral("CBstopbits"), tr("Stop bits"), kStopBitsItems,
                               current.line.stopBits);

    CBparity_ = AddChoiceRow(form, QStringLiteral("CBparity"), tr("Parity"), kParityItems,
                             current.line.parity);

    CBflow_ = AddChoiceRow(form, QStringLiteral("CBflow"), tr("Flow control"), kFlowItems,
                           current.line.flowControl);

    // Raised only for converters that draw their power from them, or devices that wait for DTR.
    CBdtr_ = AddChoiceRow(form, QStringLiteral("CBdtr"), tr("DTR"), kLineLevelItems,
                          current.line.dtr);
    CBrts_ = AddChoiceRow(form, QStringLiteral("CBrts"), tr("RTS"), kLineLevelItems,
                          current.line.rts);

    // How long a request waits for the first byte of its reply.
    SEreplyTimeout_ = new QSpinBox(this);
    SEreplyTimeout_->setObjectName(QStringLiteral("SEreplyTimeout"));
    // The range comes before the value, because setValue clips to the range in force: with a spin
    // box's usual 0 to 99, a time-out of 1000 would turn into 99.
    SEreplyTimeout_->setRange(ModbusLink::MinReplyTimeoutMs, ModbusLink::MaxReplyTimeoutMs);
    SEreplyTimeout_->setSuffix(tr(" ms"));
    SEreplyTimeout_->setValue(current.replyTimeoutMs);
    form->addRow(tr("Reply time-out"), SEreplyTimeout_);
    NameForReaders(SEreplyTimeout_, tr("Reply time-out"), tr("milliseconds"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The adapter of the port named, by any of its names; a name that a replug
// may leave behind (ttyUSB0 coming back as ttyUSB1) points at the one that
// survives it.
void PortSetupDialog::ShowAdapter(const QString& port) {
    // Trimmed and encoded just as in Choice(), so the label speaks of the very name that OK would
    // hand on.
    const std::string chosen = port.trimmed().toLocal8Bit().toStdString();
    // The first port that matches wins. An empty text is ruled out first, since it would otherwise
    // match a port whose byId or byPath is empty.
    for (const PresentPort& p : present_) {
        if (chosen.empty() || (chosen != p.name && chosen != p.byId && chosen != p.byPath))
            continue;
        const std::string lasting = LastingName(p);
        // When the chosen name is already the lasting one, the label says so; otherwise it spells
        // the lasting one out, and the text can be selected with the mouse to copy it into the
        // field.
        const QString replug = lasting == chosen
                                   ? tr("This name survives a replug.")
                                   : tr("The name that survives a replug: %1")
                                         .arg(QString::fromLocal8Bit(lasting));
        const QString adapter = QString::fromLocal8Bit(AdapterLine(p));
        Ladapter_->setText(adapter.isEmpty() ? replug : adapter + QLatin1Char('\n') + replug);
        Ladapter_->show();
        return;
    }
    // A name that fits no present port, such as a typed pseudo-terminal, is no error: the label
    // just goes, taking the old adapter's text with it, until a later match shows it again.
    Ladapter_->clear();
    Ladapter_->hide();
}

// Reads the fields afresh at each call and checks nothing: the port may be empty or name no
// device. Spaces around a typed name are dropped, while the enum values come from the items' data,
// not their translated captions.
PortSetupChoice PortSetupDialog::Choice() const {
    PortSetupChoice choice;
    choice.port = CBport_->currentText().trimmed().toLocal8Bit().toStdString();
    choice.baudRate = SelectedValue<BaudRate>(CBbaud_);
    choice.line.dataBits = SelectedValue<DataBits>(CBdatabits_);
    choice.line.stopBits = SelectedValue<StopBits>(CBstopbits_);
    choice.line.parity = SelectedValue<Parity>(CBparity_);
    choice.line.flowControl = SelectedValue<FlowControl>(CBflow_);
    choice.line.dtr = SelectedValue<LineLevel>(CBdtr_);
    choice.line.rts = SelectedValue<LineLevel>(CBrts_);
    choice.replyTimeoutMs = SEreplyTimeout_->value();
    return choice;
}

// The system's own names come first, in the order given, then each folder's entries sorted by
// name. A folder that doesn't exist lists nothing, so no check for the platform is needed.
QStringList OfferedPortNames(const std::vector<PresentPort>& present, const QString& byIdFolder,
                             const QString& byPathFolder) {
    QStringList names;
    for (const PresentPort& port : present) names.append(QString::fromLocal8Bit(port.name));
    for (const QString& folder : {byIdFolder, byPathFolder}) {
        const QDir links(folder);
        // The entries are links to device files, which QDir lists only with the System filter;
        // without it they would be left out.
        for (const QString& entry : links.entryList(
                 QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            // The link's own path is kept, not the device it points to, since the link is the name
            // that survives a replug.
            names.append(links.absoluteFilePath(entry));
        }
    }
    // The first of equal names stays, so a port keeps its place from the system's list. A device
    // and a link to it are different texts, and both remain.
    names.removeDuplicates();
    return names;
}

// The list of present ports is taken anew for each dialog through the constructor's default
// argument, so an adapter plugged in since the last call is offered.
std::optional<PortSetupChoice> AskPortSetup(const PortSetupChoice& current, QWidget* parent) {
    PortSetupDialog dialog(current, parent);
    // Closing the window or pressing Esc counts as Cancel. The choice is read from the fields
    // after exec() returns, while the dialog still exists.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}
