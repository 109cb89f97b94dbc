// SPDX-License-Identifier: GPL-3.0-or-later
// View > Link on a simulated unit whose line misbehaves: what it shows of the
// port and the replies, the cause it names for each fault, and that it looks
// only while it is open. The refusal of low latency said once on the status
// line.

#include "comms/link_window.h"

#include <gtest/gtest.h>

#include "support/forwarding_port.h"
#include "support/window_fixture.h"

namespace {

// The simulated port behind an adapter whose driver refused low latency.
class RefusingAdapterPort final : public ForwardingPort {
public:
    // The base class is initialised before the member, so *inner is read while inner still owns
    // the port. The move then hands over only the pointer; the port object keeps its address.
    explicit RefusingAdapterPort(std::unique_ptr<SimulatedPort> inner)
        : ForwardingPort(*inner), inner_(std::move(inner)) {}
    // Open state, name and rate are asked of the port at each call. The adapter and latency facts
    // are fixed, so the last test can expect exact words: its "16 ms" and "Operation not
    // permitted" come from here.
    PortFacts Facts() const override {
        PortFacts facts;
        facts.open = Connected();
        facts.port = Port();
        facts.rate = GetBaudRate();
        facts.adapter = {"ttyUSB0", "ftdi_sio", "FTDI", "FT232R USB UART", 16};
        facts.latencyTimerAtOpenMs = 16;
        facts.lowLatency = LowLatency::Refused;
        facts.lowLatencyRefusal = "Operation not permitted";
        return facts;
    }

private:
    // Owns the port that the base class forwards to.
    std::unique_ptr<SimulatedPort> inner_;
};

class LinkWindowTest : public ::testing::Test {
protected:
    // Four ticks take the poll through start-up: two identity reads, the pressure range and one
    // live block. The link thus has good replies behind it before a test adds a fault.
    TFmain& Start(const StartupSettings& settings = {}) {
        f_.CreateOnSimulatedUnit(settings);
        f_.Ticks(4);
        return f_.Window();
    }
    LinkWindow* Open(TFmain& window) {
        window.Link1()->trigger();
        return window.LinkView();
    }
    // Refreshes first, so the text is that of this moment and no test has to wait for the view's
    // own timer. The name must belong to an existing row, as the label is used unchecked.
    static std::string Row(LinkWindow* view, const char* name) {
        view->Refresh();
        return view->Row(name)->text().toStdString();
    }
    static std::string Causes(LinkWindow* view) {
        view->Refresh();
        return view->Causes().toStdString();
    }

    WindowFixture f_;
};

TEST_F(LinkWindowTest, ShowsThePortTheLinesAndTheTimingAgainstTheTimeOuts) {
    StartupSettings settings;
    settings.line.dtr = LineLevel::Active;
    TFmain& window = Start(settings);
    EXPECT_EQ(window.RtuPort().GetLineSettings().dtr, LineLevel::Active);
    LinkWindow* view = Open(window);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowModality(), Qt::NonModal);
    EXPECT_EQ(Row(view, "Llines"), "DTR active, RTS inactive");
    EXPECT_NE(Row(view, "Lline").find("57600 baud, 8 data bits, no parity"), std::string::npos);
    // The match stops at the word "margin", so the figure after it is free to vary.
    EXPECT_NE(Row(view, "LfirstByte").find("time-out 100 ms, margin"), std::string::npos);
    EXPECT_EQ(Row(view, "Ldamaged"), "none");
    EXPECT_EQ(Causes(view), "None seen.");
}

// Each fault the simulated line puts on the replies, and words the view must show for it.
TEST_F(LinkWindowTest, NamesTheCauseOfEachFaultOfTheLine) {
    // One fault, the place in the view to look at, and a part of the text expected there.
    struct Case {
        const char* name;
        std::function<void(FaultSettings&)> fault;
        const char* row;  // a row's label by name, or "causes"
        const char* shown;
    };
    const Case cases[] = {
        {"noise", [](FaultSettings& f) { f.badCrc = 1; }, "causes", "replies with a bad CRC"},
        {"noise counted", [](FaultSettings& f) { f.badCrc = 1; }, "Ldamaged", "bad CRC"},
        {"cut short", [](FaultSettings& f) { f.shortReply = 1; }, "causes", "replies cut short"},
        {"exception", [](FaultSettings& f) { f.exception = 1; }, "Lexceptions", "exception 4"},
        {"echo", [](FaultSettings& f) { f.echo = true; }, "causes", "hands every request back"},
        {"slow bytes",
         [](FaultSettings& f) {
             // 90 ms stays below the 100 ms limit between bytes, so the view has to warn of a gap
             // that is near the limit but not over it.
             f.gap = 1;
             f.gapMs = 90;
         },
         "causes", "close to the 100 ms limit between bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fixture of its own instead of f_, so the counts and faults of one case
        // cannot show up in the next.
        WindowFixture fixture;
        fixture.CreateOnSimulatedUnit();
        c.fault(fixture.Slave().Faults());
        // The faulty ticks run before the view is first opened, so what it shows must have been
        // gathered without it.
        fixture.Ticks(8);
        fixture.Window().Link1()->trigger();
        LinkWindow* view = fixture.Window().LinkView();
        ASSERT_NE(view, nullptr);
        view->Refresh();
        // The std::string makes this a comparison of text; two plain char pointers would compare
        // addresses.
        const std::string text = c.row == std::string("causes")
                                     ? view->Causes().toStdString()
                                     : view->Row(c.row)->text().toStdString();
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_NE(view->Causes(), "None seen.");
    }
}

TEST_F(LinkWindowTest, ASilentUnitWithTheLinesInactiveNamesTheirPower) {
    TFmain& window = Start();
    f_.Slave().Faults().silence = 1;
    f_.Ticks(2);
    LinkWindow* view = Open(window);
    ASSERT_NE(view, nullptr);
    // The ticks in Start got replies. Had they stayed in the counts, "no reply at all" would not
    // be true of this link.
    window.ResetCounters1()->trigger();  // only the silence counts
    f_.Ticks(2);
    const std::string causes = Causes(view);
    EXPECT_NE(causes.find("no reply at all, with DTR or RTS inactive"), std::string::npos)
        << causes;
    EXPECT_NE(causes.find("set DTR and RTS active in Comms > Setup"), std::string::npos);
}

// Closed, the view does not look at the link at all.
TEST_F(LinkWindowTest, RefreshesOnlyWhileOpen) {
    TFmain& window = Start();
    LinkWindow* view = Open(window);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->RefreshTimer().isActive());
    EXPECT_EQ(view->RefreshTimer().interval(), LinkWindow::kRefreshMs);
    // Closing must only hide the view: the pointer is used again below, and the menu has to bring
    // back the same object.
    view->close();
    EXPECT_FALSE(view->RefreshTimer().isActive());
    window.Link1()->trigger();
    EXPECT_EQ(window.LinkView(), view) << "one view, shown again";
    EXPECT_TRUE(view->RefreshTimer().isActive());
}

TEST_F(LinkWindowTest, ARefusedLowLatencyIsSaidOnceWithTheUdevRule) {
    // Set before Start, because the port is wrapped while the fixture creates the window.
    f_.wrapPort = [](std::unique_ptr<SimulatedPort> sim) {
        return std::make_unique<RefusingAdapterPort>(std::move(sim));
    };
    TFmain& window = Start();
    const auto notice = [&window] { return window.Status()->NoticeLabel()->text().toStdString(); };
    EXPECT_NE(notice().find("keeps its latency timer at 16 ms"), std::string::npos) << notice();
    EXPECT_NE(notice().find("ATTR{latency_timer}=\"1\""), std::string::npos);

    // With the label emptied, text found in it later can only have been written again.
    window.Status()->NoticeLabel()->clear();
    f_.Slave().Faults().silence = 1;  // the state changes twice: no reply, then polling
    f_.Ticks(2);
    // Assigning an empty value puts every fault back to its default, not just the silence.
    f_.Slave().Faults() = {};
    f_.Ticks(2);
    EXPECT_EQ(notice(), "");

    LinkWindow* view = Open(window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Row(view, "Llatency"), "16 ms, low latency refused: Operation not permitted");
    EXPECT_NE(Causes(view).find("replies arrive in 16 ms steps"), std::string::npos);
}

}  // namespace
