// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus/present_ports.h"

#include <QSerialPortInfo>

namespace {

std::string AdapterText(const PresentPort& port) {
    std::string product = port.adapter.product.empty() ? port.description : port.adapter.product;
    if (!port.adapter.manufacturer.empty() &&
        product.find(port.adapter.manufacturer) == std::string::npos)
        product = port.adapter.manufacturer + (product.empty() ? "" : " " + product);
    std::string text = product;
    if (!port.adapter.driver.empty()) text += (text.empty() ? "" : ", ") + port.adapter.driver;
    return text;
}

}  // namespace

std::vector<PresentPort> PresentPorts() {
    std::vector<PresentPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        const std::string name = info.portName().toStdString();
#else
        const std::string name = info.systemLocation().toStdString();
#endif
        ports.push_back({name, info.description().toStdString(), ReadAdapterFacts(name)});
    }
    return ports;
}

std::string PresentPortsText(const std::vector<PresentPort>& ports) {
    if (ports.empty()) return "No serial port is present.";
    std::string text = "Ports present:";
    for (size_t i = 0; i < ports.size(); ++i) {
        const std::string adapter = AdapterText(ports[i]);
        text += (i == 0 ? " " : ", ") + ports[i].name + (adapter.empty() ? "" : " (" + adapter + ")");
    }
    return text + ".";
}
