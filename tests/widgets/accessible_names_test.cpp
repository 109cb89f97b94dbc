// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds in every window: each object that takes the
// focus says what it is, never merely the value it shows; the value panels
// carry their value and unit apart from their name, and a caption on the
// form is tied to the field it names.

#include "widgets/accessible_names.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <string>
#include <vector>

#include "comms/link_window.h"
#include "comms/port_setup_dialog.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "traffic/traffic_window.h"
#include "trend/trend_window.h"

namespace {

// What the control shows now: a label's or an edit's text, a list's current
// item, and for the object that takes the focus of a value panel the panel's
// text.
QString ShownValue(const QWidget& control) {
    if (auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(&control)) return edit->text();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(&control)) return edit->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(&control)) return combo->currentText();
    auto* panel = qobject_cast<const QLabel*>(control.parentWidget());
    if (panel != nullptr && panel->focusProxy() == &control) return panel->text();
    return {};
}

std::string Describe(const QAccessibleInterface& node) {
    QObject* object = node.object();
    return (object != nullptr ? object->metaObject()->className() + std::string(" ") +
                                    object->objectName().toStdString()
                              : std::string("(no object)")) +
           " named '" + node.text(QAccessible::Name).toStdString() + "'";
}

// The focusable controls under node without a name, or named by their value.
// The cells of a table and the items of a list are named by what they hold:
// their view is named.
void CollectUnnamed(QAccessibleInterface* node, std::vector<std::string>& faults) {
    if (node == nullptr) return;
    auto* control = qobject_cast<QWidget*>(node->object());
    if (control != nullptr && node->state().focusable) {
        const QString name = node->text(QAccessible::Name).trimmed();
        const QString value = ShownValue(*control).trimmed();
        if (name.isEmpty()) {
            faults.push_back("no name: " + Describe(*node));
        } else if (!value.isEmpty() && name == value) {
            faults.push_back("named by its value: " + Describe(*node));
        }
    }
    for (int i = 0; i < node->childCount(); ++i) CollectUnnamed(node->child(i), faults);
}

std::vector<std::string> UnnamedIn(QWidget* window) {
    std::vector<std::string> faults;
    CollectUnnamed(QAccessible::queryAccessibleInterface(window), faults);
    return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The walk finds what a reader would stumble on, hidden controls included
// (they show once the unit offers them), and passes a named control by.
TEST(AccessibleTreeWalk, FindsAControlWithoutANameAndOneNamedByItsValue) {
    QWidget window;
    // Named first, as a window names its controls while it builds them.
    NameForReaders(new QLineEdit("12", &window), "Modbus Slave Addr");
    auto* unnamed = new QLineEdit(&window);
    unnamed->setObjectName("Eunnamed");
    unnamed->hide();
    auto* byValue = new QComboBox(&window);
    byValue->setObjectName("CBbyValue");
    byValue->addItem("57600");
    byValue->setAccessibleName("57600");

    const std::vector<std::string> faults = UnnamedIn(&window);
    ASSERT_EQ(faults.size(), 2u) << Joined(faults);
    EXPECT_NE(faults[0].find("no name: QLineEdit Eunnamed"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("named by its value: QComboBox CBbyValue"), std::string::npos)
        << faults[1];
}

class AccessibleNamesTest : public ::testing::Test {
protected:
    // A window over a 10008 (every control in use) whose panels hold values.
    TFmain& Polled() {
        f_.paths = DeriveExePaths(folder_.PathOf("tool"));  // the trend keeps its choices there
        TFmain& window = f_.CreateOnSimulatedUnit();
        f_.Ticks(4);
        return window;
    }

    static QAccessibleInterface* Node(QWidget* window, const char* name) {
        auto* widget = window->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget != nullptr ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }

    TempFolder folder_;
    WindowFixture f_;
};

TEST_F(AccessibleNamesTest, EveryFocusableObjectOfEveryWindowHasANameOfItsOwn) {
    TFmain& window = Polled();
    ASSERT_FALSE(window.findChild<QLabel*>("Pfreq1")->text().isEmpty()) << "panels hold values";
    EXPECT_EQ(Joined(UnnamedIn(&window)), "") << "main window, information tab";

    window.PageControl1()->setCurrentWidget(window.TSconfig());
    f_.Ticks(2);
    EXPECT_EQ(Joined(UnnamedIn(&window)), "") << "main window, configuration tab";

    window.Traffic1()->trigger();
    ASSERT_NE(window.TrafficView(), nullptr);
    EXPECT_EQ(Joined(UnnamedIn(window.TrafficView())), "") << "traffic";
    window.Trend1()->trigger();
    ASSERT_NE(window.TrendView(), nullptr);
    EXPECT_EQ(Joined(UnnamedIn(window.TrendView())), "") << "trend";
    window.Link1()->trigger();
    ASSERT_NE(window.LinkView(), nullptr);
    EXPECT_EQ(Joined(UnnamedIn(window.LinkView())), "") << "link";

    PortSetupDialog setup({"/dev/ttyUSB0", BaudRate::br57600, {}}, nullptr, {});
    EXPECT_EQ(Joined(UnnamedIn(&setup)), "") << "setup";
}

// The name says what a control is, the value what it shows now, the
// description its unit; the focus of a panel goes to an object that says the
// same as the panel.
TEST_F(AccessibleNamesTest, ValuePanelsAndFieldsSayWhatTheyAreAndInWhatUnit) {
    TFmain& window = Polled();
    struct Expected {
        const char* control;
        const char* name;
        const char* unitIn;  // a part of the description
    };
    const Expected rows[] = {
        {"Pfreq1", "Channel A frequency", "Hz"},
        {"Pcnt3", "Channel C pulse count", "pulses"},
        {"Ptemp", "Orvik Temperature", "°"},
        {"Panal8", "Analog input 8", "mA"},
        {"Pdigin2", "Digital input 2", ""},
        {"Pdigout5", "Digital output 5", ""},
        {"LEfwdrevtout", "Fwd/Rev Timeout", "seconds"},
        {"LEslave_addr", "Modbus Slave Addr", ""},
        {"LEdebounce", "SS Debounce", "milliseconds"},
        {"Epcorma4", "Pressure @4mA", ""},
        {"Epcorma20", "Pressure @20mA", ""},
        {"CBpcorchan", "Source Channel", ""},
        {"CBbaud422", "RS422/485 Baud Rate", "baud"},
    };
    for (const Expected& row : rows) {
        QAccessibleInterface* node = Node(&window, row.control);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(QAccessible::Name).toStdString(), row.name) << row.control;
        EXPECT_NE(node->text(QAccessible::Description).indexOf(QString::fromUtf8(row.unitIn)), -1)
            << row.control << ": " << node->text(QAccessible::Description).toStdString();
    }

    auto* panel = window.findChild<QLabel*>("Pfreq1");
    QAccessibleInterface* focus = QAccessible::queryAccessibleInterface(panel->focusProxy());
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->state().focusable);
    EXPECT_EQ(focus->text(QAccessible::Name), "Channel A frequency");
    EXPECT_EQ(focus->text(QAccessible::Value), panel->text());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Value),
              panel->text());
}

TEST_F(AccessibleNamesTest, CaptionsAreTiedToTheFieldsTheyName) {
    TFmain& window = Polled();
    for (const char* control : {"Pfreq2", "Psno", "Ptemp", "Panal4", "Pdigin3", "LEslave_addr",
                                "Epcorreg", "CBpcorchan", "CBbaud422"}) {
        QAccessibleInterface* node = Node(&window, control);
        ASSERT_NE(node, nullptr);
        int captions = 0;
        for (const auto& [label, relation] : node->relations(QAccessible::Label)) {
            auto* caption = qobject_cast<QLabel*>(label->object());
            if (caption != nullptr && caption->buddy() == node->object()) ++captions;
        }
        EXPECT_EQ(captions, 1) << control << " is labelled by its caption";
    }
}

// A drop-down list is named by what it chooses, its current item is its value.
TEST_F(AccessibleNamesTest, DropDownListsCarryTheirChoiceAsTheirValue) {
    TFmain& window = Polled();
    auto* baud = window.findChild<QComboBox*>("CBbaud422");
    baud->setCurrentIndex(baud->findText("9600"));
    QAccessibleInterface* node = Node(&window, "CBbaud422");
    EXPECT_EQ(node->role(), QAccessible::ComboBox);
    EXPECT_EQ(node->text(QAccessible::Name), "RS422/485 Baud Rate");
    EXPECT_EQ(node->text(QAccessible::Value), "9600");

    PortSetupDialog setup({"/dev/ttyUSB0", BaudRate::br19200, {}}, nullptr, {});
    QAccessibleInterface* rate = Node(&setup, "CBbaud");
    EXPECT_EQ(rate->text(QAccessible::Name), "Baud rate");
    EXPECT_EQ(rate->text(QAccessible::Value), "19200");
}

TEST_F(AccessibleNamesTest, TheTrafficTableAndTheTrendsStripsAreNamed) {
    TFmain& window = Polled();
    window.Traffic1()->trigger();
    window.Trend1()->trigger();
    EXPECT_EQ(Node(window.TrafficView(), "TrafficTable")->text(QAccessible::Name), "Frames");
    EXPECT_EQ(Node(window.TrendView(), "TrendValues")->text(QAccessible::Name), "Values");
    QAccessibleInterface* chart = Node(window.TrendView(), "TrendPlot");
    EXPECT_EQ(chart->text(QAccessible::Name), "Chart");

    // The strips, named from the top down as they are chosen.
    auto* values = window.TrendView()->findChild<QListWidget*>("TrendValues");
    for (int row = 0; row < values->count(); ++row) values->item(row)->setCheckState(Qt::Unchecked);
    values->item(0)->setCheckState(Qt::Checked);
    values->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(chart->text(QAccessible::Description).toStdString(),
              (values->item(0)->text() + ", " + values->item(2)->text()).toStdString());
}

}  // namespace
