// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QSpinBox>
#include <QStringList>
#include <optional>
#include <vector>

#include "comms/port_setup.h"
#include "modbus/present_ports.h"

// The serial port's setup dialog: port, baud rate, data bits, stop bits,
// parity, flow control, the DTR and RTS lines and the reply time-out, filled
// from the settings in force. The port list is editable, since not every device is listed
// (pseudo-terminals, an adapter known only by its /dev/serial/by-id name): a
// typed name or path is taken as it stands. The dialog itself changes
// nothing; the choices are applied to the port after OK (ApplyPortSetup).
class PortSetupDialog : public QDialog {
    Q_OBJECT
public:
    // `present`: the ports the system has, whose adapters the dialog names.
    explicit PortSetupDialog(const PortSetupChoice& current, QWidget* parent = nullptr,
                             std::vector<PresentPort> present = PresentPorts());

    // What the fields hold now.
    PortSetupChoice Choice() const;
    // Under the port: its adapter, and the name that survives a replug.
    const QLabel* AdapterLabel() const { return Ladapter_; }

private:
    void ShowAdapter(const QString& port);

    std::vector<PresentPort> present_;
    QComboBox* CBport_ = nullptr;
    QLabel* Ladapter_ = nullptr;
    QComboBox* CBbaud_ = nullptr;
    QComboBox* CBdatabits_ = nullptr;
    QComboBox* CBstopbits_ = nullptr;
    QComboBox* CBparity_ = nullptr;
    QComboBox* CBflow_ = nullptr;
    QComboBox* CBdtr_ = nullptr;
    QComboBox* CBrts_ = nullptr;
    QSpinBox* SEreplyTimeout_ = nullptr;
};

// Where Linux lists serial adapters by maker, model and serial number, and by
// the USB socket they sit in: names that survive replugging, and adapters the
// system's port list may miss.
inline const QString kSerialByIdFolder = QStringLiteral("/dev/serial/by-id");
inline const QString kSerialByPathFolder = QStringLiteral("/dev/serial/by-path");

// The ports present by the name they are opened with (device path on Linux,
// "COM3" on Windows), then the entries of the by-id and by-path folders where
// they exist, each once.
QStringList OfferedPortNames(const std::vector<PresentPort>& present,
                             const QString& byIdFolder = kSerialByIdFolder,
                             const QString& byPathFolder = kSerialByPathFolder);

// Shows the dialog filled from `current`, modally: the choices after OK,
// nothing after Cancel.
std::optional<PortSetupChoice> AskPortSetup(const PortSetupChoice& current,
                                            QWidget* parent = nullptr);
