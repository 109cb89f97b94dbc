// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "line_responder.h"
#include "modbus/serial_port.h"
#include "platform/clock.h"
#include "rtu_slave.h"

// A serial port with the simulated unit at the other end of its cable, in the
// same process (or a capture of one replayed). What the master writes goes to
// the responder, the RtuSlave or the replay; the reply bytes
// become readable at the times the line would deliver them, measured on the
// injected clock, so a test clock that advances on Sleep gives exact timing.
// The unit hears a request only while the port runs at the unit's line rate
// with 8 data bits and no parity; otherwise it stays silent.
class SimulatedPort final : public SerialPort {
public:
    // A request frame as it went over the wire.
    struct Request {
        uint32_t tickMs;
        std::vector<uint8_t> bytes;
    };
    // A reply as the unit put it on the line, with the faults it carries.
    struct SentReply {
        uint32_t requestTickMs;  // when the request it answers was written
        Reply reply;
        // Nothing else was waiting or still on its way when the request was
        // written: the reply's first byte is the first the master reads.
        bool lineClear;
    };

    SimulatedPort(LineResponder& slave, Clock& clock, std::string deviceName = "/dev/ttySIM0");

    std::string Port() const override { return port_; }
    void SetPort(const std::string& name) override { port_ = name; }
    BaudRate GetBaudRate() const override { return baudRate_; }
    void SetBaudRate(BaudRate rate) override { baudRate_ = rate; }
    LineSettings GetLineSettings() const override { return lineSettings_; }
    void SetLineSettings(const LineSettings& settings) override { lineSettings_ = settings; }

    // Open succeeds only under the device name given at construction.
    void Open() override;
    void Close() override;
    bool Connected() const override { return open_; }
    // The line as set; no adapter stands between the master and the unit. Asked on the thread
    // the port runs on, as the simulated port is used only in line.
    PortFacts Facts() const override {
        PortFacts facts;
        facts.open = open_;
        facts.port = port_;
        facts.rate = baudRate_;
        facts.line = lineSettings_;
        facts.modemLinesSet = open_;  // its cable takes the lines as they are set
        return facts;
    }

    int InputCount() override;
    uint8_t ReadByte() override;  // std::logic_error when no byte is waiting
    void Write(const uint8_t* data, int count) override;

    // Paced (the default): each byte takes 10 bits of line time, the request
    // before its reply as well. Unpaced: a reply is there as soon as the
    // request is written, only fault gaps delay bytes.
    void SetPaced(bool paced) { paced_ = paced; }

    // The adapter is pulled out: every operation but Close throws PortError
    // until PlugCable().
    void PullCable() { cablePulled_ = true; }
    void PlugCable() { cablePulled_ = false; }

    const std::vector<Request>& Requests() const { return requests_; }
    void ClearRequests() { requests_.clear(); }
    const std::vector<SentReply>& RepliesSent() const { return repliesSent_; }
    void ClearRepliesSent() { repliesSent_.clear(); }

private:
    struct TimedByte {
        double atMs;
        uint8_t byte;
    };

    double Now();  // ms since construction; also moves the unit's time on
    void CheckUsable(const char* operation) const;
    bool UnitHearsUs() const;
    int BytesArrived(double now) const;

    LineResponder& slave_;
    Clock& clock_;
    const std::string deviceName_;
    std::string port_;
    BaudRate baudRate_ = BaudRate::br9600;
    LineSettings lineSettings_;
    bool open_ = false;
    bool paced_ = true;
    bool cablePulled_ = false;

    uint32_t lastTick_;
    double nowMs_ = 0;
    std::deque<TimedByte> input_;  // reply bytes, in order of arrival
    double lastReplyEndMs_ = -1;   // < 0: no reply on its way
    std::vector<Request> requests_;
    std::vector<SentReply> repliesSent_;
};
