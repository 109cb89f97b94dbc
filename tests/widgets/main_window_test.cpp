// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "support/poll_phase_print.h"
#include "support/register_reply.h"
#include "support/widget_helpers.h"
#include "support/window_fixture.h"

namespace {

// Records what the window set; never opens anything.
class FakeSerialPort : public SerialPort {
public:
    std::string Port() const override { return port; }
    void SetPort(const std::string& name) override { port = name; }
    BaudRate GetBaudRate() const override { return rate; }
    void SetBaudRate(BaudRate r) override { rate = r; }
    // Line settings are not recorded: whatever was set, the default comes back.
    LineSettings GetLineSettings() const override { return {}; }
    void SetLineSettings(const LineSettings&) override {}
    // Close leaves this flag alone, so it tells whether the port was ever opened, not whether it
    // is open now.
    void Open() override { opened = true; }
    void Close() override {}
    bool Connected() const override { return opened; }
    // There is never a byte to read, so each request made through this port goes unanswered. The
    // tests of the tab change rely on that to see "not read" in the slave address.
    int InputCount() override { return 0; }
    uint8_t ReadByte() override { return 0; }
    void Write(const uint8_t*, int) override {}

    // The name and rate start with values that no test expects, so a window that failed to set
    // them would be noticed.
    std::string port = "unset";
    BaudRate rate = BaudRate::Custom;
    bool opened = false;
};

// A good info-block read from a unit that holds this slave address.
TransactionResult InfoReadHolding(uint8_t address) {
    TransactionResult result;
    result.outcome = LinkOutcome::Good;
    result.functionCode = kFnReadHolding;
    result.startRegister = reg::kInfoBlock;
    result.count = reg::kInfoCount;
    result.reply = RegisterReply(reg::kInfoBlock, reg::kInfoCount)
                       .Set(reg::kUnitType, 10008)
                       .Set(reg::kSlaveAddress, address)
                       .buffer;
    // The address that replied and the address in the register block agree, as they would for a
    // real unit.
    result.replyAddress = address;
    return result;
}

class MainWindowTest : public ::testing::Test {
protected:
    // Makes a window on a fake port. Tests call this repeatedly in loops; port_ and window_ then
    // refer to the latest window, so a control fetched from an earlier one must not be used after
    // the call.
    void Create(const StartupSettings& settings = {}) {
        auto port = std::make_unique<FakeSerialPort>();
        // The plain pointer is taken before the move, which leaves port empty. Ownership goes to
        // the fixture; the test only looks.
        port_ = port.get();
        window_ = &fixture_.Create(std::move(port), settings);
    }
    // For tests that click, press keys or open the pop-up, which need the window on the screen.
    void CreateShown() {
        Create();
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    }
    // The poll read the identity of a unit that holds this slave address
    // alike twice: the unit is confirmed.
    void UnitConfirmedHolding(uint8_t address) {
        // The results go straight to the poll cycle and nothing is sent. Two equal reads are
        // needed because a single one does not yet confirm a unit.
        for (int read = 0; read < 2; ++read) window_->Cycle().TakeResult(InfoReadHolding(address));
    }
    QTabBar* Tabs() const { return window_->PageControl1()->tabBar(); }
    // A real mouse click on the middle of the tab, so the change counts as the operator's. Calling
    // setCurrentWidget instead counts as the program's and runs less work.
    void ClickTab(int index) {
        QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(index).center());
    }
    const ConfigTabControls& Config() const { return window_->Config(); }
    const InfoTabControls& Info() const { return window_->Info(); }

    WindowFixture fixture_;
    // Bound to a part of fixture_, which therefore has to be declared before it: members are
    // initialised in order of declaration.
    FakeDialogs& dialogs_ = fixture_.dialogs;
    FakeSerialPort* port_ = nullptr;
    TFmain* window_ = nullptr;
};

// --- creation ---------------------------------------------------------------

TEST_F(MainWindowTest, SetsPortNameAndRateFromSettings) {
    struct Case {
        int32_t rtuBaud;
        BaudRate expected;
    };
    // The first three are supported rates and map to themselves. 1000 is no supported rate and
    // -9600 is negative; both fall back to 9600.
    const Case cases[] = {{19200, BaudRate::br19200},
                          {56000, BaudRate::br56000},
                          {57600, BaudRate::br57600},
                          {1000, BaudRate::br9600},
                          {-9600, BaudRate::br9600}};
    for (const Case& c : cases) {
        StartupSettings settings;
        settings.rtuPort = "/dev/ttyUSB3";
        settings.rtuBaud = c.rtuBaud;
        Create(settings);
        EXPECT_EQ(port_->port, "/dev/ttyUSB3");
        EXPECT_EQ(port_->rate, c.expected) << c.rtuBaud;
        EXPECT_FALSE(port_->opened) << "the poll cycle opens the port, not the window";
        // The window must use the very port object it was given.
        EXPECT_EQ(&window_->RtuPort(), port_);
    }
}

TEST_F(MainWindowTest, KeepsPollIntervalAndTemperatureUnit) {
    StartupSettings settings;
    settings.pollInterval = 512;
    settings.tempUnit = u'C';
    Create(settings);
    // This is the setting as kept. The timer itself starts at 500 ms and takes the interval over
    // with the first tick.
    EXPECT_EQ(window_->PollInterval(), 512);
    EXPECT_EQ(window_->TempUnit(), u'C');
    EXPECT_EQ(window_->Paths().IniPath, "/opt/tool/tool.ini");
}

TEST_F(MainWindowTest, OptionLocksDisableOnlyTheirControls) {
    struct Case {
        FileLock lock;
        // A pointer to a member rather than to a control, because each case creates a new window
        // and the controls exist only after that.
        QLineEdit* ConfigTabControls::*edit;  // null for the list
    };
    // PRESSURE_RANGE locks both ends of the range.
    const Case cases[] = {{FileLock::PressureSource, nullptr},
                          {FileLock::PressureSlave, &ConfigTabControls::Epcorslave},
                          {FileLock::PressureCorrection, &ConfigTabControls::Epcorreg},
                          {FileLock::PressureRange, &ConfigTabControls::Epcorma4},
                          {FileLock::PressureRange, &ConfigTabControls::Epcorma20}};
    for (const Case& locked : cases) {
        StartupSettings settings;
        settings.locks.Set(locked.lock, true);
        Create(settings);
        // Every control is checked under every lock, by comparing locks and not rows. With
        // PressureRange locked, the last two rows must be disabled and the first three enabled;
        // with PressureSlave locked, only Epcorslave is disabled.
        for (const Case& c : cases) {
            // The casts give both branches one type, as an edit and a combo box have no implicit
            // common pointer type. In the member access, c.edit is evaluated first and then
            // applied to the controls.
            QWidget* control = c.edit ? static_cast<QWidget*>(Config().*c.edit)
                                      : static_cast<QWidget*>(Config().CBpcorchan);
            // isEnabled is also false when a parent is disabled, so this holds the group around
            // the controls to staying enabled too.
            EXPECT_EQ(control->isEnabled(), c.lock != locked.lock)
                << control->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, OutputCycleSettingShowsOrHidesTheOutputTestControls) {
    for (bool shown : {false, true}) {
        StartupSettings settings;
        settings.outputCycleShown = shown;
        Create(settings);
        // isHidden reports the control's own state. The window is never shown here, so isVisible
        // would be false in both cases and prove nothing.
        EXPECT_EQ(Info().CBcycle->isHidden(), !shown);
        EXPECT_EQ(Info().Bclroutputs->isHidden(), !shown);
    }
}

TEST_F(MainWindowTest, StartsOnTheInfoTabWithThePollTimerRunning) {
    Create();
    EXPECT_EQ(window_->PageControl1()->currentWidget(), window_->TSinfo());
    EXPECT_TRUE(window_->Tmodbus().isActive());
    // The first tick comes after 500 ms whatever the poll interval is; the interval from the
    // settings applies from then on.
    EXPECT_EQ(window_->Tmodbus().interval(), 500);
    // The timer can be found by its object name, so renaming the object breaks such lookups.
    EXPECT_EQ(window_->findChild<QTimer*>("Tmodbus"), &window_->Tmodbus());
    EXPECT_EQ(window_->Cycle().Phase(), PollPhase::Info);
    EXPECT_FALSE(window_->Unit().settings[SettingId::SlaveAddress].Known());
    EXPECT_EQ(window_->PageControl1()->tabText(0), "Vantrel &Info");
    EXPECT_EQ(window_->PageControl1()->tabText(1), "Vantrel Co&nfig");
}

TEST_F(MainWindowTest, NameLabelsAndAllPanelsStartEmpty) {
    Create();
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(Info().Ldin(n)->text(), "");
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(Info().Ldout(n)->text(), "");

    const std::pair<const char*, int> rows[] = {
        {"Pfreq", 3}, {"Pcnt", 3}, {"Pdigin", 7}, {"Pdigout", 5}, {"Panal", 8}};
    // These seven stand alone; the numbered panels are added from the table above.
    QStringList names = {"Psno", "Pversion", "Ptick", "Ppollcnt", "Panalcnt", "Ptemp", "Pcor"};
    for (const auto& [stem, count] : rows) {
        for (int n = 1; n <= count; ++n) names.append(RowName(stem, n));
    }
    // 3 + 3 + 7 + 5 + 8 gives 26 numbered panels, and the seven single ones make 33. A change to
    // either list has to change this number.
    ASSERT_EQ(names.size(), 33);
    const QColor panelColour = QApplication::palette().color(QPalette::HighlightedText);
    for (const QString& name : names) {
        // Searched below the information page, so a panel of the right name on another page would
        // not be found.
        auto* panel = window_->TSinfo()->findChild<QLabel*>(name);
        ASSERT_NE(panel, nullptr) << name.toStdString();
        EXPECT_EQ(panel->text(), "");
        EXPECT_EQ(panel->alignment(), Qt::AlignCenter);
        EXPECT_EQ(panel->frameShape(), QFrame::Box);
        EXPECT_EQ(panel->frameShadow(), QFrame::Plain);
        // Without this flag a label does not paint its own background, and the window colour
        // checked next would not be seen.
        EXPECT_TRUE(panel->autoFillBackground());
        EXPECT_EQ(panel->palette().color(QPalette::Window), panelColour);
    }
    EXPECT_EQ(Info().Pdigin(3), window_->findChild<QLabel*>("Pdigin3"));
    // The correction panel and its caption stay hidden until an identity read shows a unit type
    // that has the extended features.
    EXPECT_TRUE(Info().Pcor->isHidden());
    EXPECT_TRUE(Info().Lpcor->isHidden());
}

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThem) {
    Create();
    // The places below were measured with Liberation Sans (Debian's
    // fonts-liberation2, which scripts/setup-debian.sh installs); another
    // face moves them, and that is the failure to report, not a rectangle.
    const std::string face = QFontInfo(window_->font()).family().toStdString();
    // Stops the test here, so a wrong font gives one clear message instead of a long list of moved
    // rectangles.
    ASSERT_EQ(face, "Liberation Sans")
        << "the form's font resolved to another face: install fonts-liberation2 (scripts/setup-debian.sh does) to measure the layout";
    // Each rectangle is x, y, width and height relative to the control's parent. A control inside
    // a group box is therefore measured from that box, not from the page.
    const std::pair<const char*, QRect> places[] = {
        {"Pfreq1", {110, 23, 121, 24}},       {"Pcnt3", {263, 85, 121, 24}},
        {"Psno", {526, 23, 120, 24}},         {"Ptemp", {526, 177, 120, 24}},
        {"Pdigin1", {110, 232, 121, 24}},     {"Pdigin7", {110, 412, 121, 24}},
        {"Pdigout1", {265, 232, 120, 24}},    {"Pdigout5", {265, 352, 121, 24}},
        {"Panal8", {526, 442, 120, 24}},      {"Pcor", {526, 494, 120, 24}},
        {"Lpcor", {521, 476, 130, 16}},       {"Bclroutputs", {282, 410, 97, 25}},
        {"GBinvdigin", {18, 11, 139, 206}},   {"CBinvdigin7", {18, 176, 97, 17}},
        {"GBinvdigout", {172, 11, 149, 206}}, {"CBinvdigout5", {18, 130, 97, 17}},
        {"GBcom1", {330, 11, 233, 206}},      {"CBbaud422", {80, 34, 70, 24}},
        {"LEfwdrevtout", {18, 266, 139, 24}}, {"LEslave_addr", {172, 266, 139, 24}},
        {"LEdebounce", {18, 316, 139, 24}},   {"GBprescomp", {330, 256, 233, 187}},
        {"CBpcorchan", {112, 27, 83, 24}},    {"Epcorma20", {112, 147, 83, 24}},
        {"Bapply", {18, 486, 75, 25}}};
    for (const auto& [name, rect] : places) {
        auto* control = window_->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->geometry(), rect) << name;
    }
    // The check box keeps its place and height and is at least as wide as
    // the layout says; a wider face widens it rather than cutting its caption.
    const QRect cycle = Info().CBcycle->geometry();
    EXPECT_EQ(cycle.topLeft(), QPoint(282, 387));
    EXPECT_EQ(cycle.height(), 17);
    EXPECT_GE(cycle.width(), 97);
    EXPECT_GE(cycle.width(), Info().CBcycle->sizeHint().width());
    // Right-aligned labels keep their right edge, whatever text they get.
    Info().Ldin(2)->setText("Reverse End Stop");
    // QRect::right() is the last column inside the rectangle, left + width - 1. It must be 107
    // here, so that the edge just after it lies at 108 even with the longer text.
    EXPECT_EQ(Info().Ldin(2)->geometry().right() + 1, 108);
    EXPECT_EQ(Info().Ldin(2)->alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(Info().Ldout(1)->x(), 387);
    // A labelled edit's caption stands above it.
    QLabel* caption = Config().LEslave_addr->EditLabel();
    EXPECT_EQ(caption->text(), "Modbus Slave Addr");
    EXPECT_EQ(caption->x(), 172);
    // bottom() is likewise the last row inside. The caption ends at 262, the next row is 263, and
    // a gap of 3 leads to 266, the top of the edit in the table above.
    EXPECT_EQ(caption->geometry().bottom() + 1 + 3, 266);
}

TEST_F(MainWindowTest, WindowHasItsSizeFontAndMenus) {
    Create();
    EXPECT_EQ(window_->centralWidget(), window_->PageControl1());
    // QFont gives the family that was asked for, while QFontInfo, used in the layout test, gives
    // the face actually found. So Tahoma here and Liberation Sans there are both right.
    EXPECT_EQ(window_->font().family(), "Tahoma");
    EXPECT_EQ(window_->font().pixelSize(), 13);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    EXPECT_EQ(window_->centralWidget()->size(), QSize(685, 573));
    EXPECT_EQ(window_->PageControl1()->tabBar()->height(), 32);
    // The frame's geometry includes the title bar and borders, and the available geometry leaves
    // out the desktop's reserved areas. The window is centred as the operator sees it.
    EXPECT_EQ(window_->frameGeometry().center(), window_->screen()->availableGeometry().center());

    QMenuBar* bar = window_->menuBar();
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[0]->text(), "&File");
    EXPECT_EQ(bar->actions()[1]->text(), "&Comms");
    EXPECT_EQ(bar->actions()[2]->text(), "&View");
    EXPECT_EQ(window_->Traffic1()->text(), "&Traffic");
    EXPECT_EQ(window_->Exit1()->text(), "E&xit");
    EXPECT_EQ(window_->Setup1()->text(), "&Setup");
    EXPECT_EQ(window_->AutoBaud1()->text(), "&AutoBaud");
    EXPECT_EQ(window_->findChild<QAction*>("AutoBaud1"), window_->AutoBaud1());
    EXPECT_EQ(window_->Copy1()->text(), "&Copy");
}

// --- configuration tab as created -------------------------------------------

TEST_F(MainWindowTest, ConfigTabStartsWithItsInitialStates) {
    Create();
    // Both groups belong to the extended features and stay hidden until a unit is known to have
    // them.
    EXPECT_TRUE(Config().GBcom1->isHidden());
    EXPECT_TRUE(Config().GBprescomp->isHidden());
    EXPECT_TRUE(Config().Bapply->isHidden());
    EXPECT_FALSE(Config().LEdebounce->isHidden());
    // Index 5 is the sixth entry, so its data is 6. Code that writes the register has to take the
    // data and not the index.
    EXPECT_EQ(Config().CBbaud422->currentIndex(), 5);
    EXPECT_EQ(Config().CBbaud422->currentText(), "57600");
    EXPECT_EQ(Config().CBbaud422->currentData().toInt(), 6) << "register 1017 holds index + 1";
    EXPECT_EQ(Config().CBbaud422->count(), 7);
    EXPECT_EQ(Config().CBpcorchan->currentText(), "Disabled");
    // "Disabled" and eight further entries. The last has index 8 and data 8, so this list carries
    // no offset, unlike the baud rates.
    EXPECT_EQ(Config().CBpcorchan->count(), 9);
    EXPECT_EQ(Config().CBpcorchan->itemData(8).toInt(), 8);
    EXPECT_EQ(Config().CBpcorchan->maxVisibleItems(), 9);
    EXPECT_FALSE(Config().CBbaud422->isEditable());
    EXPECT_FALSE(Config().CBpcorchan->isEditable());
    for (int n = 1; n <= 7; ++n) {
        EXPECT_FALSE(Config().CBinvdigin(n)->isChecked());
        EXPECT_EQ(Config().CBinvdigin(n)->text(), RowName("DigIn ", n));
    }
    EXPECT_EQ(Config().CBinvdigout(5)->text(), "DigOut 5");
}

TEST_F(MainWindowTest, EditsAcceptWhatTheirInputRulesAllow) {
    Create();
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* kept;
    };
    // Rejected characters are dropped and the length limit applies to what remains. "1a2-34"
    // leaves 1234, cut to 123; "25 47" leaves 2547, cut to 254. The two range edits keep
    // everything typed here, even the letters of "bar".
    const Case cases[] = {
        {Config().LEfwdrevtout, "1a2-34", "123"},  {Config().LEslave_addr, "25 47", "254"},
        {Config().LEdebounce, "1234567", "12345"}, {Config().Epcorslave, "x12345678", "12345678"},
        {Config().Epcorreg, "1.5", "15"},          {Config().Epcorma4, "-1.5e2 bar", "-1.5e2 bar"},
        {Config().Epcorma20, "20.0", "20.0"}};
    for (const Case& c : cases) {
        // Typed key by key, because setText bypasses a line edit's validator.
        QTest::keyClicks(c.edit, c.typed);
        EXPECT_EQ(c.edit->text(), c.kept) << c.edit->objectName().toStdString();
    }
    for (QLineEdit* edit : {static_cast<QLineEdit*>(Config().LEfwdrevtout),
                            static_cast<QLineEdit*>(Config().LEslave_addr),
                            static_cast<QLineEdit*>(Config().LEdebounce)}) {
        EXPECT_EQ(edit->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }
}

// The caption is a label of its own above the edit, so it has to follow both the visibility and
// the enabled state of the edit.
TEST_F(MainWindowTest, HidingALabelledEditHidesItsCaption) {
    Create();
    Config().LEdebounce->hide();
    EXPECT_TRUE(Config().LEdebounce->EditLabel()->isHidden());
    Config().LEdebounce->show();
    EXPECT_FALSE(Config().LEdebounce->EditLabel()->isHidden());
    Config().LEdebounce->setEnabled(false);
    EXPECT_FALSE(Config().LEdebounce->EditLabel()->isEnabled());
}

TEST_F(MainWindowTest, ConfigTabHasItsTabOrder) {
    Create();
    // The order does not follow the layout: Bapply comes between the input and the output check
    // boxes. It is listed although it starts hidden, so the order covers controls that are not on
    // the screen yet.
    const QStringList expected = {"CBinvdigin1",  "CBinvdigin2",  "CBinvdigin3",  "CBinvdigin4",
                                  "CBinvdigin5",  "CBinvdigin6",  "CBinvdigin7",  "Bapply",
                                  "CBinvdigout1", "CBinvdigout2", "CBinvdigout3", "CBinvdigout4",
                                  "CBinvdigout5", "LEfwdrevtout", "LEslave_addr", "Epcorslave",
                                  "Epcorreg",     "Epcorma4",     "Epcorma20",    "CBpcorchan",
                                  "CBbaud422",    "LEdebounce"};
    EXPECT_EQ(TabFocusOrder(window_->TSconfig()), expected);
}

// --- tab change ---------------------------------------------------------------

TEST_F(MainWindowTest, OperatorSelectingConfigRunsShowWorkThenTheChange) {
    CreateShown();
    // Address 17 is confirmed on purpose: the tab must still show "not read", not the address
    // known from the poll.
    UnitConfirmedHolding(17);
    // Runs after the tab's own show work, and makes Apply visible, which the
    // change then hides. The show work's loading asks who is there; this port
    // answers nothing, so the slave address is shown as not read.
    QStringList seen;
    // Qt calls the slots of a signal in the order they were connected. The window connected its
    // own first, so the placeholder recorded here is what its show work left behind.
    QObject::connect(window_->PageControl1(), &PageControl::PageShown, [&](QWidget* page) {
        seen.append(page->objectName() + ":" + Config().LEslave_addr->placeholderText());
        Config().Bapply->show();
    });
    ClickTab(1);
    EXPECT_EQ(window_->PageControl1()->currentWidget(), window_->TSconfig());
    // Exactly one entry: a single click must run the show work once and for that page only.
    EXPECT_EQ(seen, QStringList{"TSconfig:not read"});
    EXPECT_EQ(Config().LEslave_addr->text(), "");
    // The slot above showed the button, so finding it hidden proves that the change work ran after
    // the show work.
    EXPECT_TRUE(Config().Bapply->isHidden());
    EXPECT_TRUE(dialogs_.errors.empty());
}

TEST_F(MainWindowTest, OperatorSelectingInfoRestartsAStoppedTimer) {
    CreateShown();
    ClickTab(1);
    // Stopped by hand, so a timer found running afterwards can only have been restarted by the tab
    // change.
    window_->Tmodbus().stop();
    Config().Bapply->show();
    ClickTab(0);
    EXPECT_EQ(window_->PageControl1()->currentWidget(), window_->TSinfo());
    EXPECT_TRUE(window_->Tmodbus().isActive());
    EXPECT_EQ(Config().LEslave_addr->text(), "") << "no reply yet";
    EXPECT_EQ(Config().LEslave_addr->placeholderText(), "not read");
    EXPECT_TRUE(Config().Bapply->isHidden());
}

TEST_F(MainWindowTest, SelectingTheActiveTabRunsNothing) {
    CreateShown();
    // The stopped timer, the 99 and the visible button are all states that the show or change work
    // would alter. Finding them untouched shows that neither ran.
    window_->Tmodbus().stop();
    Config().LEslave_addr->setText("99");
    Config().Bapply->show();
    // Created after the window is shown, so signals from the start do not count.
    QSignalSpy shown(window_->PageControl1(), &PageControl::PageShown);
    ClickTab(0);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(window_->Tmodbus().isActive());
    EXPECT_EQ(Config().LEslave_addr->text(), "99");
    EXPECT_FALSE(Config().Bapply->isHidden());
}

TEST_F(MainWindowTest, ProgramSelectingAPageRunsOnlyItsShowWork) {
    CreateShown();
    UnitConfirmedHolding(5);
    Config().Bapply->show();
    QSignalSpy shown(window_->PageControl1(), &PageControl::PageShown);
    QSignalSpy changed(window_->PageControl1(), &PageControl::OperatorChangedPage);
    window_->PageControl1()->setCurrentWidget(window_->TSconfig());
    // Stopped between the two selections, so the check below covers the way back to the
    // information tab: a selection by the program does not restart the timer.
    window_->Tmodbus().stop();
    window_->PageControl1()->setCurrentWidget(window_->TSinfo());
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(window_->Tmodbus().isActive());
    EXPECT_EQ(Config().LEslave_addr->placeholderText(), "not read")
        << "the show work ran: its loading asked this silent port who is there";
    EXPECT_FALSE(Config().Bapply->isHidden()) << "the change work, which hides it, did not run";
}

// The operator's click runs the show work, and a slot of that work selects another page. The
// nested selection must neither be reported as the operator's nor swallow the report of the real
// click.
TEST_F(MainWindowTest, ProgramSelectionDuringTheShowWorkIsNotTheOperators) {
    CreateShown();
    QSignalSpy changed(window_->PageControl1(), &PageControl::OperatorChangedPage);
    bool reselected = false;
    QObject::connect(window_->PageControl1(), &PageControl::PageShown, [&](QWidget* page) {
        // The nested selection emits PageShown again, for the information page; the first
        // condition ends that call. The flag keeps the slot from selecting more than once.
        if (page != window_->TSconfig() || reselected) return;
        reselected = true;
        window_->PageControl1()->setCurrentWidget(window_->TSinfo());
    });
    ClickTab(1);
    ASSERT_EQ(changed.count(), 1);
    // First emission, first argument: the page the operator clicked, not the one the program
    // selected meanwhile.
    EXPECT_EQ(changed.at(0).at(0).value<QWidget*>(), window_->TSconfig());
}

TEST_F(MainWindowTest, KeyboardSelectionCountsAsTheOperators) {
    CreateShown();
    UnitConfirmedHolding(42);
    QTest::keyClick(Tabs(), Qt::Key_Right);
    EXPECT_EQ(window_->PageControl1()->currentWidget(), window_->TSconfig());
    EXPECT_EQ(Config().LEslave_addr->placeholderText(), "not read") << "its show work ran";

    window_->Tmodbus().stop();
    // Ctrl+Tab moves to the next tab and wraps round at the end, so from the configuration tab it
    // leads back to the information tab. The restarted timer shows that this counts as the
    // operator's change too.
    QTest::keyClick(window_->PageControl1(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window_->PageControl1()->currentWidget(), window_->TSinfo());
    EXPECT_TRUE(window_->Tmodbus().isActive());
}

// --- copy and exit -------------------------------------------------------------

class CopyTest : public MainWindowTest {
protected:
    // Right click on the panel, then "Copy" in the pop-up.
    void CopyFrom(QLabel* panel) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                panel->mapToGlobal(QPoint(5, 5)));
        // sendEvent returns only after the event was handled. The pop-up must therefore open
        // without waiting for a choice, or the next line would not be reached while it is visible.
        QApplication::sendEvent(panel, &click);
        ASSERT_TRUE(window_->PMcopy()->isVisible());
        window_->Copy1()->trigger();
        // Triggering the action from code does not close the menu. Left open, it would satisfy the
        // visibility check of the next call without having been opened by it.
        window_->PMcopy()->close();
    }
};

TEST_F(CopyTest, CopiesTheTextOfThePanelItWasOpenedOn) {
    CreateShown();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Something is put on the clipboard first, so that copying an empty panel shows: it must
    // replace the old text with nothing, not leave it there.
    clipboard->setText("left over");
    CopyFrom(Info().Psno);
    EXPECT_EQ(clipboard->text(), "") << "no serial number shown yet";

    // Both panels hold different texts before the copies, and the first is copied again last, so a
    // copy that stuck to an earlier panel would be caught.
    Info().Psno->setText("123456");
    Info().Pversion->setText("2.10 [A5C3]");
    CopyFrom(Info().Pversion);
    EXPECT_EQ(clipboard->text(), "2.10 [A5C3]");
    CopyFrom(Info().Psno);
    EXPECT_EQ(clipboard->text(), "123456");
    EXPECT_TRUE(dialogs_.errors.empty());
}

// Every value panel copies (the keyboard tests go through them); a caption
// beside one does not.
TEST_F(CopyTest, CaptionsHaveNoCopyPopup) {
    CreateShown();
    QLabel* caption = nullptr;
    // The caption is found by its text, so changing that wording makes the assertion below fail
    // before the pop-up is tried.
    for (QLabel* label : window_->TSinfo()->findChildren<QLabel*>())
        if (label->text() == "Tick ms") caption = label;
    ASSERT_NE(caption, nullptr);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            caption->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(caption, &click);
    // The event is handled by the time sendEvent returns, so there is no need to wait for a pop-up
    // that might come later.
    EXPECT_FALSE(window_->PMcopy()->isVisible());
}

TEST_F(MainWindowTest, ExitClosesWithoutAQuestion) {
    CreateShown();
    window_->Exit1()->trigger();
    EXPECT_FALSE(window_->isVisible());
    // Exit must neither ask for confirmation nor report an error.
    EXPECT_TRUE(dialogs_.questions.empty());
    EXPECT_TRUE(dialogs_.errors.empty());
}

}  // namespace
