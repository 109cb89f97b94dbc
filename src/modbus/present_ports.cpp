// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/present_ports.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include "platform/port_exists.h"

namespace {

// The entry of `folder` that leads to the same device as `device`.
std::string LinkTo(const std::string& folder, const std::string& device) {
    // Follows every symlink to the real device; the result is empty when nothing exists at that
    // path.
    const QString target = QFileInfo(QString::fromStdString(device)).canonicalFilePath();
    const QDir links(QString::fromStdString(folder));
    // QDir::System is needed because Qt counts device files as system entries and leaves them out
    // otherwise. A folder that does not exist lists nothing, so the result is then empty.
    for (const QFileInfo& link : links.entryInfoList(QDir::AllEntries | QDir::System |
                                                     QDir::NoDotAndDotDot)) {
        // A dangling link also resolves to an empty path, so without the first test a missing
        // device would match it.
        if (!target.isEmpty() && link.canonicalFilePath() == target)
            return link.absoluteFilePath().toStdString();
    }
    return {};
}

std::string UsbId(quint16 id) {
    // Four hex digits padded with zeros: 0x403 becomes "0403".
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toStdString();
}

std::string AdapterText(const PresentPort& port) {
    std::string product = port.adapter.product.empty() ? port.description : port.adapter.product;
    // The maker goes in front only when the product text does not hold it already, compared
    // case-sensitively: "FTDI" and "FT232R USB UART" give "FTDI FT232R USB UART", while "FTDI
    // Cable" stays as it is.
    if (!port.adapter.manufacturer.empty() &&
        product.find(port.adapter.manufacturer) == std::string::npos)
        product = port.adapter.manufacturer + (product.empty() ? "" : " " + product);
    std::string text = product;
    if (!port.adapter.driver.empty()) text += (text.empty() ? "" : ", ") + port.adapter.driver;
    return text;
}

}  // namespace

std::vector<PresentPort> PresentPorts(const std::string& serialNames) {
    std::vector<PresentPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        const std::string name = info.portName().toStdString();
#else
        const std::string name = info.systemLocation().toStdString();
#endif
        PresentPort port{name, info.description().toStdString(), ReadAdapterFacts(name)};
        port.serialNumber = info.serialNumber().toStdString();
        // Both ids or neither: a port without USB ids keeps vendorProduct empty, and AdapterLine
        // then skips it.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            port.vendorProduct =
                UsbId(info.vendorIdentifier()) + ":" + UsbId(info.productIdentifier());
        port.byId = LinkTo(serialNames + "/by-id", name);
        port.byPath = LinkTo(serialNames + "/by-path", name);
        ports.push_back(std::move(port));
    }
    return ports;
}

std::string LastingName(const PresentPort& port) {
    // A by-id name counts only with a serial number, since without one it cannot tell two adapters
    // of the same model apart.
    if (!port.serialNumber.empty() && !port.byId.empty()) return port.byId;
    if (!port.byPath.empty()) return port.byPath;
    return port.name;
}

std::string AdapterLine(const PresentPort& port) {
    std::string line = AdapterText(port);
    // Empty parts add no separator, and the first part present gets none in front.
    const auto add = [&line](const std::string& part) {
        if (!part.empty()) line += (line.empty() ? "" : ", ") + part;
    };
    add(port.vendorProduct);
    if (!port.serialNumber.empty()) add("serial " + port.serialNumber);
    return line;
}

std::optional<PresentPort> PresentPortOf(const std::string& port,
                                         const std::vector<PresentPort>& present) {
    if (port.empty()) return std::nullopt;
    const QString device =
        QFileInfo(QString::fromStdString(PortDevicePath(port))).canonicalFilePath();
    // A device that is gone ends the search here; otherwise its empty path would equal that of any
    // candidate that does not resolve either.
    if (device.isEmpty()) return std::nullopt;
    for (const PresentPort& candidate : present) {
        // Both sides are compared after following links, so a by-id link matches the port listed
        // as /dev/ttyUSB1.
        if (QFileInfo(QString::fromStdString(candidate.name)).canonicalFilePath() == device)
            return candidate;
    }
    return std::nullopt;
}

std::string AdapterLineOf(const std::string& port, const std::vector<PresentPort>& present) {
    const std::optional<PresentPort> found = PresentPortOf(port, present);
    return found ? AdapterLine(*found) : std::string();
}

std::string PresentPortsText(const std::vector<PresentPort>& ports) {
    if (ports.empty()) return "No serial port is present.";
    std::string text = "Ports present:";
    for (size_t i = 0; i < ports.size(); ++i) {
        const std::string adapter = AdapterText(ports[i]);
        // A port with an unknown adapter appears by name alone, without empty brackets: "Ports
        // present: /dev/ttyS0, /dev/ttyUSB1 (ftdi_sio)."
        text += (i == 0 ? " " : ", ") + ports[i].name + (adapter.empty() ? "" : " (" + adapter + ")");
    }
    return text + ".";
}
