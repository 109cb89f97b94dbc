// SPDX-License-Identifier: GPL-3.0-or-later
// The main window from the keyboard, and what it tells while it works: the
// mnemonics and shortcuts, copying any value, AutoBaud's progress and the
// output test's banner.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QProgressDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <map>
#include <set>

#include "app/exe_paths.h"
#include "comms/port_setup_dialog.h"
#include "config/ip_config.h"
#include "modbus/baud_detection.h"
#include "modbus/link.h"
#include "support/forwarding_port.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"

namespace {

// The letter after the one '&' of a caption, lower case; 0 when the caption has
// none or more than one ("&&" is a literal ampersand).
QChar Mnemonic(QString text) {
    text.replace(QStringLiteral("&&"), QString());
    if (text.count('&') != 1) return QChar();
    const qsizetype at = text.indexOf('&');
    return at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

struct Caption {
    QString where;  // the menu or window whose captions share the Alt keys
    QString text;
};

// Every caption a key can reach: the menu bar's menus, the items of each
// menu, and the push buttons, check boxes and tabs of each window.
std::vector<Caption> CaptionsOf(QWidget* window) {
    std::vector<Caption> captions;
    const QString top = window->objectName();
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        for (QAction* menu : main->menuBar()->actions()) {
            captions.push_back({top, menu->text()});
            for (QAction* item : menu->menu()->actions())
                if (!item->isSeparator()) captions.push_back({menu->text(), item->text()});
        }
    }
    for (QMenu* popup : window->findChildren<QMenu*>()) {
        if (popup->menuAction()->associatedObjects().size() > 1) continue;  // in the bar
        for (QAction* item : popup->actions())
            if (!item->isSeparator()) captions.push_back({popup->objectName(), item->text()});
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QPushButton*>(button) == nullptr &&
            qobject_cast<QCheckBox*>(button) == nullptr)
            continue;
        if (button->text().isEmpty() || button->window() != window) continue;
        captions.push_back({top, button->text()});
    }
    if (auto* tabs = window->findChild<QTabWidget*>()) {
        for (int n = 0; n < tabs->count(); ++n) captions.push_back({top, tabs->tabText(n)});
    }
    return captions;
}

// Each caption has exactly one mnemonic, and no two captions that share the
// Alt keys have the same one. The captions of the configuration tab's check
// boxes come from the unit's names and are reached by Tab; they are left out.
void ExpectMnemonics(const std::vector<Caption>& captions) {
    std::map<QString, std::map<QChar, QString>> taken;
    for (const Caption& c : captions) {
        const QChar key = Mnemonic(c.text);
        EXPECT_FALSE(key.isNull()) << c.where.toStdString() << ": " << c.text.toStdString();
        if (key.isNull()) continue;
        auto [at, added] = taken[c.where].emplace(key, c.text);
        EXPECT_TRUE(added) << c.where.toStdString() << ": " << c.text.toStdString() << " and "
                           << at->second.toStdString() << " share Alt+" << QString(key).toStdString();
    }
}

TEST(Keyboard, EveryMenuItemAndButtonHasItsOwnMnemonic) {
    WindowFixture f;
    StartupSettings settings;
    settings.outputCycleShown = true;
    TFmain& window = f.CreateOnSimulatedUnit(settings);
    std::vector<Caption> captions = CaptionsOf(&window);
    // The configuration tab's inversion boxes carry the unit's I/O names.
    std::erase_if(captions, [&window](const Caption& c) {
        for (QCheckBox* box : window.TSconfig()->findChildren<QCheckBox*>())
            if (box->text() == c.text) return true;
        return false;
    });
    EXPECT_GE(captions.size(), 15u) << "menus, items, tabs, buttons";
    ExpectMnemonics(captions);

    window.Traffic1()->trigger();
    ASSERT_NE(window.TrafficView(), nullptr);
    ExpectMnemonics(CaptionsOf(window.TrafficView()));

    PortSetupDialog setup(PortSetupChoice{}, &window);
    setup.setObjectName(QStringLiteral("PortSetupDialog"));
    ExpectMnemonics(CaptionsOf(&setup));
    TFconfig network(f.dialogs, &window);
    std::vector<Caption> networkCaptions = CaptionsOf(&network);
    ASSERT_FALSE(networkCaptions.empty());
    ExpectMnemonics(networkCaptions);
}

TEST(Keyboard, FrequentCommandsHaveShortcutsThatDoNotClash) {
    WindowFixture f;
    TFmain& window = f.CreateOnSimulatedUnit();
    const std::map<std::string, QKeySequence> expected = {
        {"AutoBaud1", QKeySequence(Qt::Key_F6)},
        {"SaveUnitReport1", QKeySequence(QKeySequence::Save)},
        {"Traffic1", QKeySequence(Qt::Key_F7)},
        {"LogValues1", QKeySequence(Qt::Key_F8)},
    };
    for (const auto& [name, keys] : expected) {
        auto* action = window.findChild<QAction*>(QString::fromStdString(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->shortcut(), keys) << name;
    }
    std::set<QString> seen;
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->shortcut().isEmpty()) continue;
        // The panels' Copy keys each act on their own panel only.
        if (action->shortcutContext() == Qt::WidgetShortcut) continue;
        EXPECT_NE(action->shortcut(), QKeySequence(QKeySequence::Copy))
            << action->objectName().toStdString();
        EXPECT_TRUE(seen.insert(action->shortcut().toString()).second)
            << action->shortcut().toString().toStdString();
    }
}

// Any value panel: the pop-up's Copy, and Ctrl+C while the panel has the focus.
TEST(Keyboard, EveryValuePanelCopiesFromItsPopupAndWithCtrlC) {
    WindowFixture f;
    TFmain& window = f.CreateOnSimulatedUnit();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QClipboard* clipboard = QGuiApplication::clipboard();
    const InfoTabControls& info = window.Info();
    for (QLabel* panel : {info.Pfreq(2), info.Panal(8), info.Ptemp, info.Pdigout(5), info.Psno}) {
        const QString name = panel->objectName();
        panel->setText(name + QStringLiteral(" value"));
        clipboard->setText(QStringLiteral("left over"));
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3), panel->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(panel, &click);
        ASSERT_TRUE(window.PMcopy()->isVisible()) << name.toStdString();
        window.Copy1()->trigger();
        window.PMcopy()->close();
        EXPECT_EQ(clipboard->text(), panel->text()) << "pop-up on " << name.toStdString();

        clipboard->setText(QStringLiteral("left over"));
        // The focus goes to the panel's proxy: a QLabel that takes the focus
        // itself lays its text out through a text document at every poll.
        EXPECT_EQ(panel->focusPolicy(), Qt::NoFocus) << name.toStdString();
        ASSERT_NE(panel->focusProxy(), nullptr) << name.toStdString();
        EXPECT_NE(panel->focusProxy()->focusPolicy() & Qt::TabFocus, 0) << name.toStdString();
        panel->setFocus();
        ASSERT_TRUE(panel->focusProxy()->hasFocus()) << name.toStdString();
        QTest::keySequence(panel->focusProxy(), QKeySequence::Copy);
        EXPECT_EQ(clipboard->text(), panel->text()) << "Ctrl+C on " << name.toStdString();
    }
    EXPECT_TRUE(f.dialogs.errors.empty());
}

// A click puts the focus on the panel clicked, which shows it with a wider
// frame: Ctrl+C then copies the value the operator pointed at.
TEST(Keyboard, AClickedPanelTakesTheFocusShowsItAndCopiesWithCtrlC) {
    WindowFixture f;
    TFmain& window = f.CreateOnSimulatedUnit();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QLabel* first = window.Info().Pfreq(1);
    QLabel* second = window.Info().Pfreq(2);
    first->setText(QStringLiteral("1240.40"));
    second->setText(QStringLiteral("505.097"));

    QTest::mouseClick(first, Qt::LeftButton);
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_TRUE(second->focusProxy()->hasFocus());
    EXPECT_EQ(second->lineWidth(), 2);
    EXPECT_EQ(first->lineWidth(), 1) << "the panel left shows its plain frame again";
    QGuiApplication::clipboard()->setText(QStringLiteral("left over"));
    QTest::keySequence(second->focusProxy(), QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "505.097");
}

// --- what the window tells while it works -----------------------------------------

// Records when each request went out and what it read, and lets the test act
// at the moment the first one is written (the operator clicks then).
class WatchedPort final : public ForwardingPort {
public:
    explicit WatchedPort(std::unique_ptr<SimulatedPort> sim, Clock& clock)
        : ForwardingPort(*sim), sim_(std::move(sim)), clock_(clock) {}

    struct Write {
        uint32_t tick;
        uint16_t startRegister;
        BaudRate rate;
    };
    std::vector<Write> writes;
    std::function<void()> onFirstWrite;
    std::function<void()> onEveryWrite;

    void Write(const uint8_t* data, int count) override {
        const auto start = static_cast<uint16_t>(count >= 4 ? data[2] << 8 | data[3] : 0);
        writes.push_back({clock_.TickCount(), start, GetBaudRate()});
        ForwardingPort::Write(data, count);
        if (writes.size() == 1 && onFirstWrite) onFirstWrite();
        if (onEveryWrite) onEveryWrite();
    }

private:
    std::unique_ptr<SimulatedPort> sim_;
    Clock& clock_;
};

// The window at 57600 baud on a simulated unit, its port watched (`port`
// set once the window is made), with a settings file of its own in `folder`
// for AutoBaud to store its rate in.
TFmain& CreateWatched(WindowFixture& f, const TempFolder& folder, WatchedPort*& port,
                      const UnitConfig& unit = {}) {
    f.paths = DeriveExePaths(folder.PathOf("tool"));
    f.wrapPort = [&f, &port](std::unique_ptr<SimulatedPort> sim) {
        auto watched = std::make_unique<WatchedPort>(std::move(sim), f.clock);
        port = watched.get();
        return watched;
    };
    StartupSettings settings;
    settings.rtuBaud = 57600;
    return f.CreateOnSimulatedUnit(settings, unit);
}

// AutoBaud clicked while a poll waits on a silent unit: the poll's remaining
// attempts give way, and the detection's first request follows the attempt
// under way and its drain, not three attempts.
TEST(AutoBaudFeedback, StartsAtOnceDuringAFailingPoll) {
    WindowFixture f;
    TempFolder folder;
    WatchedPort* port = nullptr;
    TFmain& window = CreateWatched(f, folder, port);
    f.Slave().Faults().silence = 1;
    uint32_t clickedAt = 0;
    port->onFirstWrite = [&] {
        clickedAt = f.clock.TickCount();
        window.AutoBaud1()->trigger();
    };
    f.Tick();
    ASSERT_GE(port->writes.size(), 2u);
    EXPECT_EQ(port->writes[0].startRegister, 1000) << "the poll's info block";
    EXPECT_EQ(port->writes[1].startRegister, kDetectionProbeRegister)
        << "no second attempt of the poll";
    EXPECT_LE(port->writes[1].tick - clickedAt,
              static_cast<uint32_t>(150 + ModbusLink::DrainQuietMs));
    EXPECT_TRUE(f.dialogs.errors.empty()) << f.dialogs.errors.front();
    ASSERT_EQ(f.dialogs.warnings.size(), 1u) << "the silent unit is not found";
}

// AutoBaud clicked while a poll waits on a unit at another rate: one detection
// finds the unit, the poll goes on at the rate found, and no second detection
// follows, neither from what the click left queued nor from later ticks.
TEST(AutoBaudFeedback, ChosenDuringAFailingPollRunsOnce) {
    WindowFixture f;
    TempFolder folder;
    WatchedPort* port = nullptr;
    UnitConfig unit;
    unit.baudRate = 115200;
    TFmain& window = CreateWatched(f, folder, port, unit);
    port->onFirstWrite = [&] { window.AutoBaud1()->trigger(); };

    f.Tick();
    EXPECT_EQ(window.LinkState().DetectionText(), "Unit found at 115200 baud");
    QCoreApplication::processEvents();  // what the click and the detection left queued
    f.Ticks(5);

    std::vector<BaudRate> probeRates;
    size_t lastProbe = 0;
    for (size_t i = 0; i < port->writes.size(); ++i) {
        if (port->writes[i].startRegister != kDetectionProbeRegister) continue;
        probeRates.push_back(port->writes[i].rate);
        lastProbe = i;
    }
    EXPECT_EQ(probeRates, (std::vector<BaudRate>{BaudRate::br57600, BaudRate::br57600,
                                                 BaudRate::br57600, BaudRate::br115200}));
    ASSERT_GE(port->writes.size(), lastProbe + 6) << "the poll goes on after the detection";
    for (size_t i = lastProbe + 1; i < port->writes.size(); ++i)
        EXPECT_EQ(port->writes[i].rate, BaudRate::br115200) << "request " << i;
    EXPECT_TRUE(UnitAnswered(window.Unit()));
    EXPECT_TRUE(f.dialogs.errors.empty());
    EXPECT_TRUE(f.dialogs.warnings.empty());
}

// While detecting, the progress box names the rate tried; its Cancel ends the
// search before the next attempt. A rate found is named with where it went.
class AutoBaudProgressTest : public ::testing::Test {
protected:
    TFmain& Create(uint32_t unitRate) {
        UnitConfig unit;
        unit.baudRate = unitRate;
        TFmain& window = CreateWatched(f_, folder_, port_, unit);
        window.Tmodbus().stop();
        // Each request of the detection: what the box said as it went out.
        port_->onEveryWrite = [this, &window] {
            QProgressDialog* progress = window.AutoBaudProgress();
            if (progress == nullptr) return;
            const std::string text = progress->labelText().toStdString();
            if (!shown_.empty() && shown_.back() == text) return;  // the attempt's repeats
            shown_.push_back(text);
            if (static_cast<int>(shown_.size()) == cancelAt_)
                progress->findChild<QPushButton*>()->click();
        };
        return window;
    }
    std::string Notice(TFmain& window) {
        return window.Status()->NoticeLabel()->text().toStdString();
    }

    WindowFixture f_;
    TempFolder folder_;
    WatchedPort* port_ = nullptr;
    std::vector<std::string> shown_;
    int cancelAt_ = 0;
};

TEST_F(AutoBaudProgressTest, NamesEachRateAndWhereTheRateFoundWasStored) {
    TFmain& window = Create(19200);
    window.AutoBaud1()->trigger();
    EXPECT_EQ(shown_, (std::vector<std::string>{
                          "AutoBaud: trying 57600 baud (attempt 1 of 8)",
                          "AutoBaud: trying 115200 baud (attempt 2 of 8)",
                          "AutoBaud: trying 2400 baud (attempt 3 of 8)",
                          "AutoBaud: trying 4800 baud (attempt 4 of 8)",
                          "AutoBaud: trying 9600 baud (attempt 5 of 8)",
                          "AutoBaud: trying 19200 baud (attempt 6 of 8)",
                      }));
    EXPECT_EQ(window.AutoBaudProgress(), nullptr) << "the box closes at the end";
    EXPECT_EQ(Notice(window), "AutoBaud found the unit at 19200 baud; stored as RTUBAUD in " +
                                  f_.paths.IniPath);
    EXPECT_TRUE(f_.dialogs.warnings.empty());
}

TEST_F(AutoBaudProgressTest, CancelStopsBeforeTheNextAttempt) {
    TFmain& window = Create(19200);
    cancelAt_ = 3;
    window.AutoBaud1()->trigger();
    EXPECT_EQ(shown_.size(), 3u);
    EXPECT_EQ(Notice(window), "AutoBaud cancelled; the port is left at 2400 baud");
    EXPECT_TRUE(f_.dialogs.warnings.empty()) << "a cancel is no failure";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(f_.paths.IniPath)))
        << "no rate stored";
}

// The output test names what it drives from the click on, and says when the
// outputs are back as they were.
TEST(OutputTestBanner, NamesWhatItDrivesThenTellsTheOutputsAreRestored) {
    WindowFixture f;
    StartupSettings settings;
    settings.outputCycleShown = true;
    TFmain& window = f.CreateOnSimulatedUnit(settings);
    window.show();
    f.Ticks(4);
    QLabel* banner = window.Info().LoutputTest;
    EXPECT_FALSE(banner->isVisible());

    QTest::mouseClick(window.Info().CBcycle, Qt::LeftButton);
    ASSERT_TRUE(banner->isVisible()) << "before any output is driven";
    EXPECT_TRUE(banner->text().startsWith("Output test: driving DigOut 1\u20135"))
        << banner->text().toStdString();
    f.Ticks(6);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_NE(f.Unit().Register(1003), 0u) << "the test drives the outputs";

    QTest::mouseClick(window.Info().CBcycle, Qt::LeftButton);
    EXPECT_TRUE(banner->isVisible()) << "until the restore is out";
    EXPECT_NE(window.Status()->NoticeLabel()->text(), "Outputs restored");
    for (int n = 0; n < 4 && banner->isVisible(); ++n) f.Tick();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(f.Unit().Register(1003), 0u);
    EXPECT_EQ(window.Status()->NoticeLabel()->text(), "Outputs restored");
}

}  // namespace
