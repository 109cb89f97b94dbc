// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QStringList>
#include <optional>

#include "comms/port_setup.h"

// The serial port's setup dialog: port, baud rate, data bits, stop bits,
// parity, flow control and the DTR and RTS lines, filled from the settings in
// force. The port list is editable, since not every device is listed
// (pseudo-terminals, an adapter known only by its /dev/serial/by-id name): a
// typed name or path is taken as it stands. The dialog itself changes
// nothing; the choices are applied to the port after OK (ApplyPortSetup).
class PortSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortSetupDialog(const PortSetupChoice& current, QWidget* parent = nullptr);

    // What the fields hold now.
    PortSetupChoice Choice() const;

private:
    QComboBox* CBport_ = nullptr;
    QComboBox* CBbaud_ = nullptr;
    QComboBox* CBdatabits_ = nullptr;
    QComboBox* CBstopbits_ = nullptr;
    QComboBox* CBparity_ = nullptr;
    QComboBox* CBflow_ = nullptr;
    QComboBox* CBdtr_ = nullptr;
    QComboBox* CBrts_ = nullptr;
};

// Where Linux lists serial adapters by maker, model and serial number: names
// that survive replugging, and adapters the system's port list may miss.
inline const QString kSerialByIdFolder = QStringLiteral("/dev/serial/by-id");

// The serial ports the system lists, by device path, then the entries of the
// by-id folder when it exists, each once.
QStringList OfferedPortNames(const QString& byIdFolder = kSerialByIdFolder);

// Shows the dialog filled from `current`, modally: the choices after OK,
// nothing after Cancel.
std::optional<PortSetupChoice> AskPortSetup(const PortSetupChoice& current,
                                            QWidget* parent = nullptr);
