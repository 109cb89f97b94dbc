// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/unit_read.h"

#include <QGuiApplication>
#include <memory>

#include "session/unit_report_read.h"

void ReadUnitForReportAsJob(LinkJobs& jobs, Dialogs& dialogs, char16_t tempUnit, UnitReport start,
                            UnitReadDone done) {
    auto report = std::make_shared<UnitReport>(std::move(start));
    auto answered = std::make_shared<UnitRead>(UnitRead::NoUnitAnswered);
    auto failure = std::make_shared<std::exception_ptr>();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The job keeps its own error, so that the cursor comes back and the
    // operator hears of it from here whatever happened on the link.
    jobs.Run(
        [report, answered, failure, tempUnit](Transactor& link) {
            try {
                // What a poll left on the line goes first.
                link.DrainInput();
                *answered = ReadUnitForReport(link, tempUnit, *report);
            } catch (...) {
                *failure = std::current_exception();
            }
        },
        [&dialogs, report, answered, failure, done = std::move(done)] {
            QGuiApplication::restoreOverrideCursor();
            RunHandler(dialogs, [&] {
                if (*failure) std::rethrow_exception(*failure);
                done(*report, *answered);
            });
        });
}
