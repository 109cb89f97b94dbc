// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows about the link besides the status line: values that
// have grown old look old (on the fake clock), the value panels stay legible
// in a dark scheme, the layout scales with the display, and the traffic view
// lists the frames.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "session/status_decoder.h"
#include "support/temp_folder.h"
#include "support/widget_helpers.h"
#include "support/window_fixture.h"
#include "widgets/panel_look.h"

namespace {

std::vector<QLabel*> AllValuePanels(const TFmain& window) {
    std::vector<QLabel*> panels;
    for (QLabel* label : window.TSinfo()->findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (name.startsWith('P') && name != "PMcopy") panels.push_back(label);
    }
    return panels;
}

QColor Face(const QLabel* panel) {
    return panel->palette().color(QPalette::Window);
}
QColor TextColour(const QLabel* panel) {
    return panel->palette().color(QPalette::WindowText);
}

bool IsStatusColour(const QColor& colour) {
    for (const Rgb& rgb : {panel_color::kSilver, panel_color::kLime, panel_color::kYellow,
                           panel_color::kAqua, panel_color::kClosedRed})
        if (colour == QColor(rgb.r, rgb.g, rgb.b)) return true;
    return false;
}

// --- stale values ------------------------------------------------------------

class StaleValuesTest : public ::testing::Test {
protected:
    // One live block read; the unit has the extended features, so the live
    // read is 86 registers: at 57600 baud 185 bytes take 33 ms of line, and
    // with the pause of 75 ms a poll period is 108 ms.
    TFmain& StartSteady() {
        StartupSettings settings;
        settings.rtuBaud = 57600;
        settings.pollInterval = 75;
        f_.CreateOnSimulatedUnit(settings);
        f_.Ticks(4);
        return f_.Window();
    }
    static constexpr uint32_t kThreePeriodsMs = 3 * 108;

    WindowFixture f_;
};

TEST_F(StaleValuesTest, GreyAfterThreePollPeriodsWithoutALiveRead) {
    TFmain& window = StartSteady();
    QLabel* tick = window.Info().Ptick;
    QLabel* input = window.Info().Pdigin(1);
    const QString tickText = tick->text();
    const QColor inputFace = Face(input);
    const QColor freshText = TextColour(tick);
    ASSERT_FALSE(tickText.isEmpty());
    ASSERT_TRUE(IsStatusColour(inputFace));

    f_.clock.Advance(kThreePeriodsMs - 1);
    window.RefreshStaleLook();
    EXPECT_FALSE(window.Staleness().Stale());
    EXPECT_EQ(TextColour(tick), freshText);

    f_.clock.Advance(1);
    window.RefreshStaleLook();
    EXPECT_TRUE(window.Staleness().Stale());
    EXPECT_EQ(TextColour(tick), StaleLook::kStaleText);
    EXPECT_EQ(tick->text(), tickText) << "the value stays, marked old";
    EXPECT_EQ(Face(input), StaleLook::Dimmed(inputFace));
    EXPECT_EQ(Face(input).hsvHue(), inputFace.hsvHue()) << "the colour keeps its meaning";
    for (QLabel* panel : AllValuePanels(window))
        EXPECT_EQ(TextColour(panel), StaleLook::kStaleText) << panel->objectName().toStdString();
}

TEST_F(StaleValuesTest, ASilentUnitTurnsThemGreyUntilTheNextLiveRead) {
    TFmain& window = StartSteady();
    const QColor freshText = TextColour(window.Info().Ptick);
    f_.Slave().Faults().silence = 1;
    f_.Tick();  // 75 ms pause and 450 ms without a reply
    EXPECT_TRUE(window.Staleness().Stale());

    // After a failed read the cycle starts over with the info block (the
    // serial number is still confirmed): the info block and the pressure range
    // are not the live values.
    f_.Slave().Faults() = {};
    f_.Ticks(2);
    EXPECT_TRUE(window.Staleness().Stale());
    EXPECT_EQ(TextColour(window.Info().Ptick), StaleLook::kStaleText);

    f_.Tick();  // the live block
    EXPECT_FALSE(window.Staleness().Stale());
    EXPECT_EQ(TextColour(window.Info().Ptick), freshText);
    for (int n = 1; n <= 7; ++n) EXPECT_TRUE(IsStatusColour(Face(window.Info().Pdigin(n)))) << n;
    for (int n = 1; n <= 5; ++n) EXPECT_TRUE(IsStatusColour(Face(window.Info().Pdigout(n)))) << n;
}

// No transaction ends any more (the cable is out): the window's own timer
// turns the values grey, a little after the next poll was due.
TEST_F(StaleValuesTest, ValuesTurnGreyByThemselvesWhenPollsStop) {
    TFmain& window = StartSteady();
    window.Tmodbus().stop();
    f_.clock.Advance(kThreePeriodsMs);
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.Staleness().Stale(); }, 2000));
    EXPECT_EQ(TextColour(window.Info().Ptick), StaleLook::kStaleText);
}

TEST_F(StaleValuesTest, FieldsNeverReadStayEmptyAndUnmarked) {
    StartupSettings settings;
    f_.CreateOnSimulatedUnit(settings);
    f_.Slave().Faults().silence = 1;
    f_.Ticks(3);
    f_.clock.Advance(60'000);
    f_.Window().RefreshStaleLook();
    EXPECT_FALSE(f_.Window().Staleness().Stale());
    for (QLabel* panel : AllValuePanels(f_.Window())) {
        EXPECT_EQ(panel->text(), "") << panel->objectName().toStdString();
        EXPECT_NE(TextColour(panel), StaleLook::kStaleText) << panel->objectName().toStdString();
    }
}

// --- colour schemes ------------------------------------------------------------

// A dark desktop scheme in which the highlighted-text colour is white, as in
// most of them: panels painted with it alone would be white on white.
QPalette DarkScheme() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    return dark;
}

class ColourSchemeTest : public ::testing::Test {
protected:
    ~ColourSchemeTest() override { QApplication::setPalette(original_); }

    const QPalette original_ = QApplication::palette();
    WindowFixture f_;
};

TEST_F(ColourSchemeTest, PanelTextContrastsWithItsFaceInADarkScheme) {
    const QPalette dark = DarkScheme();
    QApplication::setPalette(dark);
    StartupSettings settings;
    TFmain& window = f_.CreateOnSimulatedUnit(settings);
    const auto panels = AllValuePanels(window);
    ASSERT_EQ(panels.size(), 33u);
    for (QLabel* panel : panels) {
        const std::string name = panel->objectName().toStdString();
        EXPECT_EQ(Face(panel), dark.color(QPalette::Base)) << name;
        EXPECT_EQ(TextColour(panel), dark.color(QPalette::Text)) << name;
        EXPECT_GE(std::abs(TextColour(panel).lightness() - Face(panel).lightness()), 150) << name;
    }

    // The status colours keep dark text on them.
    f_.Ticks(4);
    for (int n = 1; n <= 7; ++n) {
        QLabel* input = window.Info().Pdigin(n);
        ASSERT_TRUE(IsStatusColour(Face(input))) << n;
        EXPECT_EQ(TextColour(input), kTextOnStatusColour) << n;
    }
    EXPECT_EQ(TextColour(window.Info().Ptick), dark.color(QPalette::Text));
}

TEST_F(ColourSchemeTest, PanelsKeepTheirLookInALightScheme) {
    StartupSettings settings;
    TFmain& window = f_.CreateOnSimulatedUnit(settings);
    ASSERT_FALSE(IsDarkPalette(QApplication::palette()));
    for (QLabel* panel : AllValuePanels(window)) {
        EXPECT_EQ(Face(panel), QApplication::palette().color(QPalette::HighlightedText));
        EXPECT_EQ(TextColour(panel), QApplication::palette().color(QPalette::WindowText));
    }
}

// --- scaling with the display ---------------------------------------------------

// Runs at whatever scale the process was started with (QT_SCALE_FACTOR); the
// test below starts it again at 150 %.
TEST(LayoutScale, TheWindowScalesWithTheDisplay) {
    const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                             ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                             : 1.0;
    WindowFixture f;
    StartupSettings settings;
    TFmain& window = f.CreateOnSimulatedUnit(settings);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    f.Ticks(4);

    EXPECT_DOUBLE_EQ(window.devicePixelRatioF(), scale);
    // The layout keeps its places in units of the 96-dpi layout...
    EXPECT_EQ(window.centralWidget()->size(), QSize(685, 573));
    EXPECT_EQ(window.Info().Pfreq(1)->geometry(), QRect(110, 23, 121, 24));
    // ...and the pixels on the screen grow with the scale.
    const QPixmap shot = window.grab();
    EXPECT_EQ(shot.size(), (QSizeF(window.size()) * scale).toSize());

    // The status line sits below the pages, inside the window, its texts uncut.
    StatusLine* status = window.Status();
    QCoreApplication::processEvents();  // the layout follows the new texts
    EXPECT_GE(status->geometry().top(), window.centralWidget()->geometry().bottom());
    EXPECT_LE(status->geometry().bottom(), window.rect().bottom());
    for (QLabel* label : status->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
}

TEST(LayoutScale, AtOneAndAHalfEverythingIsHalfAsLargeAgain) {
    const ChildTestRun child = RunTestInChild(
        "LayoutScale.TheWindowScalesWithTheDisplay",
        {{"QT_SCALE_FACTOR", "1.5"}, {"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// --- the traffic view -------------------------------------------------------------

class TrafficViewTest : public ::testing::Test {
protected:
    TFmain& StartSteady() {
        StartupSettings settings;
        f_.CreateOnSimulatedUnit(settings);
        f_.Ticks(4);
        return f_.Window();
    }
    TrafficWindow* Open(TFmain& window) {
        window.Traffic1()->trigger();
        TrafficWindow* view = window.TrafficView();
        if (view != nullptr) view->Refresh();
        return view;
    }
    static TrafficRow Row(const TrafficWindow* view, int n) {
        return view->Model().Row(n);
    }

    WindowFixture f_;
};

TEST_F(TrafficViewTest, ListsEveryFrameSentAndReceived) {
    TFmain& window = StartSteady();
    TrafficWindow* view = Open(window);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowModality(), Qt::NonModal);
    ASSERT_EQ(view->Model().rowCount(), 8) << "four requests, four replies";
    EXPECT_EQ(Row(view, 0).direction, "TX");
    EXPECT_EQ(Row(view, 0).hex, "00 03 03 E8 00 12 44 66");
    EXPECT_EQ(Row(view, 0).outcome, "sent");
    EXPECT_EQ(Row(view, 1).direction, "RX");
    EXPECT_EQ(Row(view, 1).outcome, "good");
    EXPECT_EQ(Row(view, 1).hex.substr(0, 8), "01 03 24") << "18 registers from address 1";

    f_.Slave().Faults().silence = 1;
    f_.Tick();
    f_.Slave().Faults() = {};
    f_.Slave().Faults().badCrc = 1;
    f_.Tick();
    view->Refresh();
    std::vector<std::string> outcomes;
    for (int n = 8; n < view->Model().rowCount(); ++n) outcomes.push_back(Row(view, n).outcome);
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"sent", "no reply", "sent", "no reply", "sent",
                                        "no reply after 3 attempts", "sent",
                                        "damaged reply (bad CRC)"}));
}

// The frames' adapter is named above the list, as on the status line.
TEST_F(TrafficViewTest, NamesTheAdapterTheFramesWentThrough) {
    TFmain& window = StartSteady();
    TrafficWindow* view = Open(window);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->AdapterLine()->text().startsWith("No adapter the system names"))
        << view->AdapterLine()->text().toStdString();
    EXPECT_EQ(view->AdapterLine()->text(), window.Status()->PortLabel()->toolTip());
}

TEST_F(TrafficViewTest, PauseHoldsTheListClearEmptiesIt) {
    TFmain& window = StartSteady();
    TrafficWindow* view = Open(window);
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->PauseButton(), Qt::LeftButton);
    f_.Tick();
    view->Refresh();
    EXPECT_EQ(view->Model().rowCount(), 8);
    EXPECT_EQ(window.Traffic().Size(), 10u) << "the log goes on recording";

    QTest::mouseClick(view->PauseButton(), Qt::LeftButton);
    EXPECT_EQ(view->Model().rowCount(), 10);

    QTest::mouseClick(view->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(view->Model().rowCount(), 0);
    EXPECT_EQ(window.Traffic().Size(), 0u);
    f_.Tick();
    view->Refresh();
    EXPECT_EQ(view->Model().rowCount(), 2);
}

TEST_F(TrafficViewTest, CopiesTheSelectedRowsOrAll) {
    TFmain& window = StartSteady();
    TrafficWindow* view = Open(window);
    ASSERT_NE(view, nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();

    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboard->text().count('\n'), 8);

    view->Table()->selectRow(0);
    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    const QString line = clipboard->text();
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_TRUE(line.endsWith("  TX  sent  00 03 03 E8 00 12 44 66\n")) << line.toStdString();
}

// The frames come in while the operator points at one: the row stays selected
// and in view as the oldest frames are dropped, and Copy takes that one row.
TEST(TrafficWindowRefresh, KeepsTheSelectedRowAndItsPlace) {
    TrafficLog log([] { return 3'600'000u; }, 40);
    uint8_t next = 0;  // frame n goes out at tick n with the one byte n
    const auto addFrames = [&log, &next](int count) {
        for (int n = 0; n < count; ++n, ++next) log.FrameSeen({FrameKind::Request, next, {next}, 0});
    };
    addFrames(30);
    FakeDialogs dialogs;
    TrafficWindow view(log, dialogs);
    view.resize(400, 300);
    view.show();
    QTableView* table = view.Table();
    table->selectRow(20);
    table->scrollTo(view.Model().index(18, 0), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(table->rowAt(0), 18);

    addFrames(15);  // five of the thirty are dropped
    view.Refresh();
    ASSERT_EQ(view.Model().rowCount(), 40);
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(view.Model().Row(selected.front().row()).hex, "14") << "frame 20 stays selected";
    EXPECT_EQ(view.Model().Row(table->rowAt(0)).hex, "12") << "frame 18 stays at the top";

    QTest::mouseClick(view.CopyButton(), Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, "01:00:00.020  TX  sent  14\n");
    EXPECT_EQ(view.DetailLine()->text(), "01:00:00.020  TX  sent  14");
}

// Frames of two bytes, frame n holding n: the row of any frame can be told.
class NumberedFrames {
public:
    explicit NumberedFrames(TrafficLog& log) : log_(log) {}
    void Add(int count) {
        for (int n = 0; n < count; ++n, ++next_) {
            const auto hi = static_cast<uint8_t>(next_ >> 8), lo = static_cast<uint8_t>(next_);
            log_.FrameSeen({FrameKind::Request, next_, {hi, lo}, 0});
        }
    }
    static std::string Hex(uint32_t n) {
        char text[8];
        std::snprintf(text, sizeof text, "%02X %02X", (n >> 8) & 0xFF, n & 0xFF);
        return text;
    }

private:
    TrafficLog& log_;
    uint32_t next_ = 0;
};

bool RowInView(const QTableView* table, int row) {
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    return rect.isValid() && table->viewport()->rect().contains(rect);
}

// The view at the end of the list follows the newest frame for as long as it
// runs, past the 10,000 frames the log keeps, whatever row is current and
// however its height changes; scrolled back, it stays on its rows.
TEST(TrafficWindowRefresh, FollowsTheNewestFramePastTheFullLogUnlessScrolledAway) {
    TrafficLog log([] { return 3'600'000u; });
    NumberedFrames frames(log);
    frames.Add(9'000);
    FakeDialogs dialogs;
    TrafficWindow view(log, dialogs);
    view.resize(500, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTableView* table = view.Table();
    const TrafficModel& model = view.Model();
    table->selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(RowInView(table, model.rowCount() - 1));

    uint32_t added = 9'000;
    for (const int more : {1'000, 1, 250, 2'500, 7'000}) {
        SCOPED_TRACE(added + more);
        frames.Add(more);
        added += more;
        view.Refresh();
        QApplication::processEvents();  // the table's delayed layout
        ASSERT_EQ(model.rowCount(), std::min<int>(added, 10'000));
        EXPECT_EQ(model.Row(model.rowCount() - 1).hex, NumberedFrames::Hex(added - 1));
        EXPECT_TRUE(RowInView(table, model.rowCount() - 1)) << "the newest frame is in view";
    }

    // The list grows shorter and taller (the window resized, the line under it wrapping): the
    // view still follows.
    for (const int height : {220, 400, 260}) {
        SCOPED_TRACE(height);
        view.resize(500, height);
        QApplication::processEvents();
        frames.Add(40);
        added += 40;
        view.Refresh();
        QApplication::processEvents();
        EXPECT_EQ(model.Row(model.rowCount() - 1).hex, NumberedFrames::Hex(added - 1));
        EXPECT_TRUE(RowInView(table, model.rowCount() - 1)) << "the newest frame is in view";
    }

    // Scrolled back to the middle: the frame at the top stays there as 500 older ones go.
    table->scrollTo(model.index(5'250, 0), QAbstractItemView::PositionAtTop);
    const std::string top = model.Row(5'250).hex;
    ASSERT_EQ(model.Row(table->rowAt(0)).hex, top);
    frames.Add(500);
    view.Refresh();
    QApplication::processEvents();
    EXPECT_EQ(model.Row(table->rowAt(0)).hex, top);
    EXPECT_FALSE(RowInView(table, model.rowCount() - 1));

    // Back at the end, it follows again.
    table->scrollToBottom();
    frames.Add(300);
    view.Refresh();
    QApplication::processEvents();
    EXPECT_TRUE(RowInView(table, model.rowCount() - 1));
}

// Rows selected and then dropped by the log are not copied; neither are all
// rows in their place. What is copied is what is left of the selection, and
// the line under the list says what was not.
TEST(TrafficWindowCopy, SelectedRowsTheLogDroppedAreNotCopiedAndTheViewSaysSo) {
    TrafficLog log([] { return 3'600'000u; }, 40);
    NumberedFrames frames(log);
    frames.Add(40);
    FakeDialogs dialogs;
    TrafficWindow view(log, dialogs);
    view.resize(500, 300);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTableView* table = view.Table();
    QClipboard* clipboard = QGuiApplication::clipboard();

    table->selectRow(2);  // frame 2
    frames.Add(5);        // frames 0 to 4 go
    view.Refresh();
    ASSERT_TRUE(table->selectionModel()->selectedRows().empty());
    clipboard->setText("before");
    QTest::keySequence(table, QKeySequence::Copy);
    EXPECT_EQ(clipboard->text(), "before") << "nothing copied";
    EXPECT_EQ(view.DetailLine()->text(),
              "Nothing copied: the selected rows have left the traffic log (the traffic log keeps "
              "the newest 40 frames).");

    // Frames 10 and 30 selected; 10 goes.
    table->clearSelection();
    table->selectionModel()->select(view.Model().index(5, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(view.Model().index(25, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    frames.Add(10);
    view.Refresh();
    QTest::keySequence(table, QKeySequence::Copy);
    EXPECT_EQ(clipboard->text(), "01:00:00.030  TX  sent  00 1E\n");
    EXPECT_EQ(view.DetailLine()->text(),
              "Copied the 1 selected rows still held; 1 more had left the traffic log (the "
              "traffic log keeps the newest 40 frames).");

    // A selection made afresh is copied as it stands.
    table->clearSelection();
    table->selectRow(0);
    QTest::keySequence(table, QKeySequence::Copy);
    EXPECT_EQ(clipboard->text(), "01:00:00.015  TX  sent  00 0F\n");
}

// A long reply is cut in its cell but whole in its tooltip; rows that went
// wrong stand out from good ones.
TEST(TrafficWindowRows, WholeFrameInTheTooltipAndFailuresTinted) {
    TrafficLog log([] { return 3'600'000u; });
    log.FrameSeen({FrameKind::Reply, 0, std::vector<uint8_t>(80, 0xAB), 0});
    log.FrameSeen({FrameKind::DamagedReply, 1, {0x01, 0x03}, 0});
    log.FrameSeen({FrameKind::NoReply, 2, {}, 0});
    FakeDialogs dialogs;
    TrafficWindow view(log, dialogs);
    view.show();
    const TrafficModel& model = view.Model();
    const QString tooltip = model.data(model.index(0, TrafficModel::Time), Qt::ToolTipRole).toString();
    EXPECT_EQ(tooltip.count("AB"), 80);
    const QString cell = model.data(model.index(0, TrafficModel::Bytes), Qt::DisplayRole).toString();
    EXPECT_TRUE(cell.endsWith(QChar(0x2026))) << "the cell is cut, the tooltip is not";
    EXPECT_LT(cell.count("AB"), 80);
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid()) << "good";
    const QVariant damaged = model.data(model.index(1, 0), Qt::BackgroundRole);
    const QVariant silent = model.data(model.index(2, 0), Qt::BackgroundRole);
    ASSERT_TRUE(damaged.isValid());
    ASSERT_TRUE(silent.isValid());
    EXPECT_NE(damaged.value<QColor>(), silent.value<QColor>());
}

TEST(TrafficWindowSave, WritesTheRowsShownAsText) {
    TempFolder folder;
    TrafficLog log([] { return 3'600'000u; });
    log.FrameSeen({FrameKind::Request, 100, {0x00, 0x03}, 0});
    log.FrameSeen({FrameKind::EchoSkipped, 101, {0x00, 0x03}, 0});
    log.FrameSeen({FrameKind::NoReply, 550, {}, 0});
    FakeDialogs dialogs;
    std::string asked;
    const std::string path = folder.PathOf("traffic.txt");
    TrafficWindow view(log, dialogs, nullptr, [&](QWidget*) { return asked = path; });
    view.show();
    QTest::mouseClick(view.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(asked, path);
    EXPECT_EQ(TempFolder::ReadFile(path),
              "01:00:00.000  TX  sent  00 03\n"
              "01:00:00.001  RX  echo skipped  00 03\n"
              "01:00:00.450  RX  no reply after 3 attempts\n");
    EXPECT_TRUE(dialogs.errors.empty());

    const std::string unwritable = folder.PathOf("missing/folder/traffic.txt");
    TrafficWindow failing(log, dialogs, nullptr, [&](QWidget*) { return unwritable; });
    failing.show();
    QTest::mouseClick(failing.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Unable to write to " + unwritable}));
}

}  // namespace
