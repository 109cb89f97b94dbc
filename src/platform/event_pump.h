#pragma once

// Lets the window handle what is pending while the link waits for bytes.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void ProcessMessages() = 0;
};

// Processes pending window events but holds operator input back until the
// transaction that is waiting has ended: timers and painting go on, clicks and
// keys wait their turn.
class QtEventPump final : public EventPump {
public:
    void ProcessMessages() override;
};

// For code that runs without a window (the simulator, benchmarks, unit tests).
class NoEventPump final : public EventPump {
public:
    void ProcessMessages() override {}
};
