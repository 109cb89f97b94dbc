// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the port is there for the link, as the poll cycle finds it, told
// only when that changes. The port is lost when a look finds it missing or it
// fails (it cannot be opened, a read on it fails); it is back once a
// transaction reaches it again, whatever the unit answered. A port that is
// found but still cannot be opened is not back.
class PortWatch {
public:
    enum class Change { None, Lost, Back };

    Change PortChecked(bool present) { return present ? Change::None : Lose(); }
    Change PortFailed() { return Lose(); }
    Change TransactionEnded() {
        if (!lost_) return Change::None;
        lost_ = false;
        return Change::Back;
    }
    bool Lost() const { return lost_; }

private:
    Change Lose() {
        if (lost_) return Change::None;
        lost_ = true;
        return Change::Lost;
    }

    bool lost_ = false;
};
