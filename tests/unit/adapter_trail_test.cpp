// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter behind the port, found again under another name after a replug.

#include "session/adapter_trail.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

// An adapter as the system lists it: its tty, and the names under
// /dev/serial it has (by-id only with a serial number).
struct Listed {
    const char* tty;
    const char* serialNumber;
    const char* byPath;
};

struct ReplugCase {
    const char* name;
    const char* what;
    Listed before;
    const char* opened;  // the name the port was opened by: a tty, or "by-id"
    Listed after;
    const char* backAs;  // the tty followed to; empty: not followed
};

// The case's name, for the test's name in the list of tests.
void PrintTo(const ReplugCase& c, std::ostream* out) {
    *out << c.name;
}

class AdapterTrailTest : public ::testing::TestWithParam<ReplugCase> {
protected:
    PresentPort Port(const Listed& listed) const {
        TempFolder::WriteFile(folder.PathOf(listed.tty), "");  // the device node
        PresentPort port{folder.PathOf(listed.tty), {}, {}};
        port.serialNumber = listed.serialNumber;
        if (!port.serialNumber.empty()) port.byId = ById(listed.serialNumber);
        port.byPath = listed.byPath;
        return port;
    }
    std::string ById(const std::string& serial) const {
        return "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_" + serial + "-if00-port0";
    }

    TempFolder folder;
    std::vector<PresentPort> present;
    AdapterTrail trail{[this] { return present; }};
};

TEST_P(AdapterTrailTest, FollowsTheSameAdapterOnly) {
    const ReplugCase& c = GetParam();
    const PresentPort before = Port(c.before);
    present = {before};
    const std::string opened =
        std::string(c.opened) == "by-id" ? before.byId : folder.PathOf(c.opened);
    trail.Opened(opened);

    present = {Port(c.after)};
    const std::optional<std::string> backAs = trail.BackAs(opened);
    if (*c.backAs == '\0') {
        EXPECT_EQ(backAs, std::nullopt) << c.what;
    } else {
        EXPECT_EQ(backAs, folder.PathOf(c.backAs)) << c.what;
    }
}

const char kSocket1[] = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0";
const char kSocket2[] = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0";

INSTANTIATE_TEST_SUITE_P(
    Replugs, AdapterTrailTest,
    ::testing::Values(ReplugCase{"SerialNumberOtherSocket",
                                 "an adapter with a serial number, in another socket",
                                 {"ttyUSB0", "A1", kSocket1},
                                 "ttyUSB0",
                                 {"ttyUSB1", "A1", kSocket2},
                                 "ttyUSB1"},
                      ReplugCase{"NoSerialSameSocket",
                                 "one without, in the same socket",
                                 {"ttyUSB0", "", kSocket1},
                                 "ttyUSB0",
                                 {"ttyUSB1", "", kSocket1},
                                 "ttyUSB1"},
                      ReplugCase{"NoSerialOtherSocket",
                                 "one without, in another socket: it cannot be told from any other",
                                 {"ttyUSB0", "", kSocket1},
                                 "ttyUSB0",
                                 {"ttyUSB1", "", kSocket2},
                                 ""},
                      ReplugCase{"AnotherAdapter",
                                 "another adapter in the same socket",
                                 {"ttyUSB0", "A1", kSocket1},
                                 "ttyUSB0",
                                 {"ttyUSB1", "B2", kSocket1},
                                 ""},
                      ReplugCase{"OpenedById",
                                 "a port opened by its by-id name follows by that name itself",
                                 {"ttyUSB0", "A1", kSocket1},
                                 "by-id",
                                 {"ttyUSB1", "A1", kSocket1},
                                 ""},
                      ReplugCase{"NoLastingName",
                                 "a device with no lasting name leaves no trail",
                                 {"pts3", "", ""},
                                 "pts3",
                                 {"pts4", "", ""},
                                 ""}),
    [](const ::testing::TestParamInfo<ReplugCase>& info) { return std::string(info.param.name); });

// The trail is taken at each open: an adapter the operator swapped for
// another while the port was closed is the one followed.
TEST_F(AdapterTrailTest, EachOpenTakesTheAdapterThatIsThereNow) {
    present = {Port({"ttyUSB0", "A1", kSocket1})};
    trail.Opened(folder.PathOf("ttyUSB0"));
    present = {Port({"ttyUSB0", "B2", kSocket1})};
    trail.Opened(folder.PathOf("ttyUSB0"));

    present = {Port({"ttyUSB1", "A1", kSocket1}), Port({"ttyUSB2", "B2", kSocket1})};
    EXPECT_EQ(trail.BackAs(folder.PathOf("ttyUSB0")), folder.PathOf("ttyUSB2"));
}

}  // namespace
