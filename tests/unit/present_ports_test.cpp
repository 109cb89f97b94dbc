// SPDX-License-Identifier: GPL-3.0-or-later
// The ports there are instead of one that is gone, in words.

#include "modbus/present_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The adapter starts empty, and an empty string stands for a detail that is not known.
PresentPort Port(const std::string& name, const std::string& description,
                 const std::string& manufacturer, const std::string& product,
                 const std::string& driver) {
    PresentPort port{name, description, {}};
    port.adapter.manufacturer = manufacturer;
    port.adapter.product = product;
    port.adapter.driver = driver;
    return port;
}

// The four ports cover the rules for the words in brackets. Manufacturer and product are joined,
// but a product that already begins with the manufacturer is not given it twice, as with the Uno.
// With neither known, the description stands in, as for ttyUSB2. With nothing known, as for ttyS0,
// the brackets are left out.
TEST(PresentPortsText, NamesEachPortWithWhatIsKnownOfItsAdapter) {
    EXPECT_EQ(PresentPortsText({}), "No serial port is present.");
    EXPECT_EQ(PresentPortsText({
                  Port("/dev/ttyUSB1", "FT232R USB UART", "FTDI", "FT232R USB UART", "ftdi_sio"),
                  Port("/dev/ttyUSB2", "USB Serial", "", "", "ch341"),
                  Port("/dev/ttyACM0", "", "Arduino (www.arduino.cc)", "Arduino (www.arduino.cc) Uno",
                       "cdc_acm"),
                  Port("/dev/ttyS0", "", "", "", ""),
              }),
              "Ports present: /dev/ttyUSB1 (FTDI FT232R USB UART, ftdi_sio), /dev/ttyUSB2 (USB "
              "Serial, ch341), /dev/ttyACM0 (Arduino (www.arduino.cc) Uno, cdc_acm), /dev/ttyS0.");
}

}  // namespace
