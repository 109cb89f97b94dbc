// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/port_setup_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "modbus/com_port.h"
#include "support/fake_clock.h"
#include "support/pty_pair.h"
#include "support/recording_port.h"
#include "support/scripted_port.h"
#include "support/temp_folder.h"
#include "widgets/settings_file.h"

namespace {

// Drives a serial port setup dialog the way an operator would and checks both what it shows and
// what it gives back. Helpers find its widgets by object name and pick, type or click on them.
// Some tests build the dialog directly and read its choice; others queue the operator's actions
// first, then enter the blocking modal call and apply its result to a port. The settings below are
// the common starting point, so a changed field is recognised by differing from them.
const PortSetupChoice kInForce{"/dev/ttyUSB3",
                               BaudRate::br19200,
                               {DataBits::Seven, StopBits::Two, Parity::Even, FlowControl::Hardware,
                                LineLevel::Active, LineLevel::Inactive}};

// A failed lookup is reported under the widget's name, but null is still returned: gtest's ASSERT
// macros return without a value, so they can't be used in a function that returns one.
QComboBox* Combo(QWidget* dialog, const char* name) {
    auto* combo = dialog->findChild<QComboBox*>(name);
    EXPECT_NE(combo, nullptr) << name;
    return combo;
}

// What the operator sees and picks, field by field.
void Pick(QWidget* dialog, const char* name, const char* itemText) {
    QComboBox* combo = Combo(dialog, name);
    const int index = combo->findText(itemText);
    // findText gives -1 for an unknown text, and setting that index would clear the selection. The
    // ASSERT leaves only this helper; the calling test runs on.
    ASSERT_GE(index, 0) << name << " has no item " << itemText;
    combo->setCurrentIndex(index);
}

void TypePort(QWidget* dialog, const QString& text) {
    // lineEdit() is null for a combo box that isn't editable, so the check below also covers that.
    QLineEdit* edit = Combo(dialog, "CBport")->lineEdit();
    ASSERT_NE(edit, nullptr);
    // Selecting everything and deleting it makes the typed keys replace the path already shown
    // instead of adding to it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void Click(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(which), Qt::LeftButton);
}

// Runs `operate` on the setup dialog once its modal loop runs.
void WhenDialogShows(const std::function<void(QWidget*)>& operate) {
    // A zero timer fires only once an event loop runs, so this has to be queued before the call
    // that opens the dialog and blocks. The function is captured by value because it runs after
    // this helper has returned. It must end by closing the dialog, or the modal loop goes on.
    QTimer::singleShot(0, [operate] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->objectName(), "PortSetupDialog");
        operate(dialog);
    });
}

TEST(PortSetupDialog, ShowsTheSettingsInForceAndEveryChoice) {
    PortSetupDialog dialog(kInForce);

    EXPECT_EQ(Combo(&dialog, "CBport")->currentText(), "/dev/ttyUSB3");
    EXPECT_TRUE(Combo(&dialog, "CBport")->isEditable());
    const std::pair<const char*, const char*> shown[] = {
        {"CBbaud", "19200"},    {"CBdatabits", "7"}, {"CBstopbits", "2"},  {"CBparity", "Even"},
        {"CBflow", "Hardware"}, {"CBdtr", "Active"}, {"CBrts", "Inactive"}};
    for (const auto& [name, text] : shown) EXPECT_EQ(Combo(&dialog, name)->currentText(), text);
    // With nothing touched, the choice read back must equal the one put in, so merely opening the
    // dialog changes no setting.
    EXPECT_EQ(dialog.Choice(), kInForce);

    QStringList rates;
    // The length is passed along with the pointer, so the conversion doesn't depend on a
    // terminating zero.
    for (auto name : kBaudRateNames) rates << QString::fromLatin1(name.data(), name.size());
    // Collects the texts in list order, so the comparisons below check order and number of items
    // as well as their wording.
    const auto items = [&](const char* name) {
        QStringList texts;
        QComboBox* combo = Combo(&dialog, name);
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        return texts;
    };
    EXPECT_EQ(items("CBbaud"), rates);
    EXPECT_EQ(items("CBdatabits"), (QStringList{"5", "6", "7", "8"}));
    EXPECT_EQ(items("CBstopbits"), (QStringList{"1", "1.5", "2"}));
    EXPECT_EQ(items("CBparity"), (QStringList{"None", "Odd", "Even", "Mark", "Space"}));
    EXPECT_EQ(items("CBflow"), (QStringList{"None", "Hardware", "Software"}));
    EXPECT_EQ(items("CBdtr"), (QStringList{"Inactive", "Active"}));
    EXPECT_EQ(items("CBrts"), (QStringList{"Inactive", "Active"}));
}

TEST(PortSetupDialog, TakesEveryPickAndATypedPathAsItStands) {
    PortSetupDialog dialog(kInForce);
    // The blanks at both ends are deliberate: the expected port is "/dev/pts/7", without them.
    TypePort(&dialog, "  /dev/pts/7 ");
    Pick(&dialog, "CBbaud", "Custom");
    Pick(&dialog, "CBdatabits", "5");
    Pick(&dialog, "CBstopbits", "1.5");
    Pick(&dialog, "CBparity", "Space");
    Pick(&dialog, "CBflow", "Software");
    Pick(&dialog, "CBdtr", "Inactive");
    Pick(&dialog, "CBrts", "Active");

    // Every field named here differs from the starting settings, for example 7 data bits became 5,
    // so a combo box whose pick was ignored would show up as a mismatch.
    const PortSetupChoice expected{"/dev/pts/7",
                                   BaudRate::Custom,
                                   {DataBits::Five, StopBits::OnePointFive, Parity::Space,
                                    FlowControl::Software, LineLevel::Inactive, LineLevel::Active}};
    EXPECT_EQ(dialog.Choice(), expected);
}

// The by-id entries are links to the devices; they are offered under their
// own lasting names, not resolved.
TEST(PortSetupDialog, OffersTheAdaptersListedByIdOnceEach) {
    TempFolder byId;
    const QString link = QString::fromStdString(byId.PathOf("usb-Maker_Adapter_A1B2-if00-port0"));
    // The link points at a device that exists without any adapter. Finding the link's own path in
    // the list shows that it wasn't replaced by its target.
    ASSERT_TRUE(QFile::link("/dev/null", link));

    QStringList offered = OfferedPortNames(PresentPorts(), QString::fromStdString(byId.Path()));
    EXPECT_EQ(offered.count(link), 1) << offered.join(' ').toStdString();
    // removeDuplicates() returns how many entries it dropped, so 0 means that no name was offered
    // twice.
    EXPECT_EQ(offered.removeDuplicates(), 0);
    // A folder that doesn't exist must be accepted too, and the link's absence here shows that it
    // came from the folder given above.
    EXPECT_EQ(OfferedPortNames(PresentPorts(), QString::fromStdString(byId.PathOf("none")))
                  .count(link),
              0);
}

class AskPortSetupTest : public ::testing::Test {
protected:
    // The starting settings go straight to the scripted port, past the recording one, so the
    // recorder's count of changes still stands at 0 when a test begins.
    AskPortSetupTest() { ApplyPortSetup(scripted, link, kInForce); }

    // Declaration order matters: members are built from top to bottom, and each later one holds on
    // to earlier ones passed to it.
    FakeClock clock;
    ScriptedPort scripted{clock};
    RecordingPort port{scripted};
    ModbusLink link{port, clock};
};

// What Comms > Setup does with the port: ask, then apply what OK gave.
TEST_F(AskPortSetupTest, OkGivesEveryChoiceForThePort) {
    WhenDialogShows([](QWidget* dialog) {
        TypePort(dialog, "/dev/serial/by-id/usb-adapter-if00-port0");
        Pick(dialog, "CBbaud", "14400");
        Pick(dialog, "CBparity", "None");
        Pick(dialog, "CBdtr", "Inactive");
        Pick(dialog, "CBrts", "Active");
        auto* replyTimeout = dialog->findChild<QSpinBox*>("SEreplyTimeout");
        ASSERT_NE(replyTimeout, nullptr);
        EXPECT_EQ(replyTimeout->value(), 100) << "the time-out in force";
        EXPECT_EQ(replyTimeout->minimum(), 10);
        EXPECT_EQ(replyTimeout->maximum(), 10'000);
        // 400 lies within the limits of 10 and 10000 checked above; a QSpinBox would pull a value
        // outside them back to the nearest limit.
        replyTimeout->setValue(400);
        Click(dialog, QDialogButtonBox::Ok);
    });

    const std::optional<PortSetupChoice> choice = AskPortSetup(CurrentPortSetup(port, link));
    ASSERT_TRUE(choice.has_value());
    ApplyPortSetup(port, link, *choice);

    // Data bits, stop bits and flow control weren't picked, so they keep their starting values:
    // Seven, Two and Hardware. The settings went in through the recording port and are read from
    // the scripted one behind it.
    const PortSetupChoice expected{"/dev/serial/by-id/usb-adapter-if00-port0",
                                   BaudRate::br14400,
                                   {DataBits::Seven, StopBits::Two, Parity::None,
                                    FlowControl::Hardware, LineLevel::Inactive, LineLevel::Active},
                                   400};
    EXPECT_EQ(CurrentPortSetup(scripted, link), expected);
}

TEST_F(AskPortSetupTest, CancelGivesNothing) {
    WhenDialogShows([](QWidget* dialog) {
        TypePort(dialog, "/dev/ttyS9");
        Pick(dialog, "CBbaud", "2400");
        Click(dialog, QDialogButtonBox::Cancel);
    });

    EXPECT_EQ(AskPortSetup(CurrentPortSetup(port, link)), std::nullopt);

    // The operator changed two fields before cancelling, so this shows that edits in the dialog
    // don't reach the port by themselves.
    EXPECT_EQ(port.settingChanges, 0);
    EXPECT_EQ(CurrentPortSetup(scripted, link), kInForce);
}

// The port is open and the newly chosen one cannot be opened: the error
// reaches Setup's caller, the dialog long closed, and nothing is stored.
TEST(PortSetupFlow, APortThatCannotTakeTheChoiceStoresNothing) {
    PtyPair pty;
    ComPort port;
    // A real port on a pseudo-terminal is opened first, so that the later change of port meets one
    // already in use.
    port.SetPort(pty.SlavePath());
    port.Open();
    FakeClock clock;
    ModbusLink link{port, clock};
    TempFolder folder;
    const SettingsFile settings(folder.PathOf("vantrel-tool.ini"));
    WhenDialogShows([](QWidget* dialog) {
        TypePort(dialog, "/dev/ttyVantrelNoSuchPort");
        Click(dialog, QDialogButtonBox::Ok);
    });

    const std::optional<PortSetupChoice> choice = AskPortSetup(CurrentPortSetup(port, link));
    // The dialog accepts a path that doesn't exist; the failure comes only when the choice is
    // applied.
    ASSERT_TRUE(choice.has_value());

    EXPECT_THROW(RunPortSetup(port, link, settings,
                              [&](SerialPort& p) { ApplyPortSetup(p, link, *choice); }),
                 PortError);

    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The folder is new and nothing here writes the file beforehand, so its mere existence would
    // mean that settings were stored.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(settings.Path())));
}

}  // namespace

namespace {

// An empty serial number or by-id name stands for an adapter that has none.
PresentPort Adapter(const std::string& name, const std::string& serial, const std::string& byId,
                    const std::string& byPath) {
    PresentPort port{name, "FT232R USB UART", {}};
    port.adapter.manufacturer = "FTDI";
    port.adapter.product = "FT232R USB UART";
    port.adapter.driver = "ftdi_sio";
    port.vendorProduct = "0403:6001";
    port.serialNumber = serial;
    port.byId = byId;
    port.byPath = byPath;
    return port;
}

// Under the port: its adapter, and the name that will still lead to it after
// a replug brings it back as another ttyUSB.
TEST(PortSetupDialogAdapter, NamesTheAdapterAndTheNameThatSurvivesAReplug) {
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0";
    const std::string byPath = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0";
    const std::string socketOnly = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0";
    PortSetupChoice current = kInForce;
    current.port = "/dev/ttyUSB0";
    PortSetupDialog dialog(current, nullptr,
                           {Adapter("/dev/ttyUSB0", "A12345", byId, byPath),
                            Adapter("/dev/ttyUSB1", "", "", socketOnly)});
    // Reads the label afresh on each call, since its text follows the port name chosen.
    const auto shown = [&dialog] { return dialog.AdapterLabel()->text().toStdString(); };
    // Both lasting names are known for this adapter, and the by-id one is preferred to the by-path
    // one.
    EXPECT_EQ(shown(), "FTDI FT232R USB UART, ftdi_sio, 0403:6001, serial A12345\n"
                       "The name that survives a replug: " + byId);

    auto* port = dialog.findChild<QComboBox*>(QStringLiteral("CBport"));
    ASSERT_NE(port, nullptr);
    // The adapter is also recognised by its by-id name. As that name is already the lasting one,
    // the second line no longer suggests another.
    port->setCurrentText(QString::fromStdString(byId));
    EXPECT_EQ(shown(), "FTDI FT232R USB UART, ftdi_sio, 0403:6001, serial A12345\n"
                       "This name survives a replug.");

    port->setCurrentText(QStringLiteral("/dev/ttyUSB1"));  // no serial number: the socket
    // Without a serial number the first line ends after the 0403:6001 pair, and with no by-id name
    // the by-path one is suggested.
    EXPECT_EQ(shown(), "FTDI FT232R USB UART, ftdi_sio, 0403:6001\n"
                       "The name that survives a replug: " + socketOnly);

    port->setCurrentText(QStringLiteral("/dev/ttyUSB7"));
    // The dialog is never shown in this test, so isVisible() would be false in any case;
    // isHidden() tells whether the label itself is hidden.
    EXPECT_TRUE(dialog.AdapterLabel()->isHidden()) << "no adapter of that name is present";
}

}  // namespace
