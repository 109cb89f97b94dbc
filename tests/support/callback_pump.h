#pragma once

#include <functional>

#include "platform/event_pump.h"

// An event pump for tests: runs a handler, as a window event would, every
// time the code under test lets pending events be processed.
class CallbackPump final : public EventPump {
public:
    std::function<void()> onProcess;
    int calls = 0;

    void ProcessMessages() override {
        ++calls;
        if (onProcess) onProcess();
    }
};
