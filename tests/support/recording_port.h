// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "forwarding_port.h"

// Passes every operation to another serial port and records the ones that
// configure it: the rate in force at each successful Open, and every call
// that changes a setting.
class RecordingPort final : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;

    std::vector<BaudRate> openedAt;  // the rate at each Open that succeeded
    int opens = 0;                   // calls of Open, failed ones included
    int closes = 0;
    int settingChanges = 0;  // SetPort, SetBaudRate, SetLineSettings

    void SetPort(const std::string& name) override {
        ++settingChanges;
        ForwardingPort::SetPort(name);
    }
    void SetBaudRate(BaudRate rate) override {
        ++settingChanges;
        ForwardingPort::SetBaudRate(rate);
    }
    void SetLineSettings(const LineSettings& settings) override {
        ++settingChanges;
        ForwardingPort::SetLineSettings(settings);
    }

    void Open() override {
        ++opens;
        ForwardingPort::Open();
        openedAt.push_back(GetBaudRate());
    }
    void Close() override {
        ++closes;
        ForwardingPort::Close();
    }
};
