// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "modbus/transaction.h"

// The one way anything but the poll tick gets at the unit: a job has the link
// to itself from its start to its end, jobs run one at a time in the order
// they were asked for, and `done` runs afterwards on the window's thread. A job
// touches no widget; it works only on what it was given and what it returns
// through its captures to `done`.
class LinkJobs {
public:
    virtual ~LinkJobs() = default;
    virtual void Run(std::function<void(Transactor&)> job, std::function<void()> done) = 0;
};
