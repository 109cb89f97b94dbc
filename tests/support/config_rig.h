#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "config/config_tab.h"
#include "config/config_tab_layout.h"
#include "modbus/link.h"
#include "monitor/link_jobs.h"
#include "monitor/output_test.h"
#include "monitor/status_decoder.h"
#include "platform/clock.h"
#include "support/fake_dialogs.h"
#include "support/fake_status_view.h"

// Hands every good reply to the status decoding, as the main window does.
class DecoderListener final : public LinkListener {
public:
    explicit DecoderListener(StatusDecoder& decoder) : decoder_(decoder) {}
    void DecodeBlock(const FrameBuffer& rx, uint16_t blockStart, uint8_t functionCode,
                     uint16_t count) override {
        decoder_.DecodeBlock(rx, blockStart, functionCode, count);
    }
    bool SerialConfirmed() const override { return decoder_.SerialConfirmed(); }

private:
    StatusDecoder& decoder_;
};

// The configuration tab on a page of its own, over a real link to whatever
// port and clock the test gives, with the window's part played here: the
// information tab and baud-rate detection are counted, and the tab change
// is done as the main window does it.
class ConfigRig {
public:
    ConfigRig(SerialPort& port, Clock& clock, uint16_t unlockCode)
        : link(port, clock, listener, phase),
          tab({controls, jobs, decoder, outputTest, dialogs, [this] { tmodbus.stop(); },
               [this] {
                   phase = 0;
                   if (!tmodbus.isActive()) tmodbus.start();
               },
               [this] { infoTabShown.push_back(CallMoment()); },
               [this](const std::function<void()>& then) {
                   autoBaudRuns.push_back(CallMoment());
                   if (onAutoBaud) onAutoBaud();
                   then();
               },
               unlockCode}) {
        page.resize(685, 573);
        page.show();
    }

    // The operator selects the configuration tab: its show work, then the
    // tab change (slave address refilled from a good reply, Apply hidden).
    void SelectConfigTab() {
        tab.TSconfigShow();
        if (tab.UnitAddress) controls.LEslave_addr->setText(QString::number(*tab.UnitAddress));
        controls.Bapply->hide();
    }

    bool ApplyShown() const { return !controls.Bapply->isHidden(); }

    // Set by the test to the number of requests seen so far, so each call of
    // the two callbacks records when it came.
    std::function<size_t()> requestCount = [] { return size_t{0}; };
    // What baud-rate detection does besides being counted.
    std::function<void()> onAutoBaud;

    QWidget page;
    ConfigTabControls controls = BuildConfigTab(&page);
    FakeStatusView view;
    OutputTest outputTest;
    StatusDecoder decoder{view, outputTest};
    DecoderListener listener{decoder};
    int phase = 0;
    ModbusLink link;
    InlineLinkJobs jobs{link};
    FakeDialogs dialogs;
    QTimer tmodbus;
    std::vector<size_t> infoTabShown;  // requests sent before each call
    std::vector<size_t> autoBaudRuns;
    ConfigTab tab;

private:
    size_t CallMoment() const { return requestCount(); }
};
