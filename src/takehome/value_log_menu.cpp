// SPDX-License-Identifier: GPL-3.0-or-later
#include "takehome/value_log_menu.h"

#include <QDateTime>
#include <QMenu>
#include <stdexcept>

#include "modbus/frames.h"
#include "unit/register_map.h"
#include "widgets/dialogs.h"
#include "widgets/file_dialogs.h"
#include "widgets/last_folders.h"
#include "widgets/unused_name.h"

// Ties two menu items and a timer to at most one running CSV log. Start opens the chosen file and
// puts a ValueLog over it, Take turns each record of the line into a row, and Close takes both
// down again. Whether log_ is set is the one test for a running log, used by the timer, Take and
// the menu state alike. Start and Stop also show the new state, while the destructor goes straight
// to Close and shows nothing.
ValueLogMenu::ValueLogMenu(ValueLogMenuDeps deps, FileDialogs& files, QMenu* file, QAction* before,
                           QObject* parent)
    : QObject(parent), deps_(std::move(deps)), files_(&files), flushTimer_(this) {
    logValues1_ = new QAction(QStringLiteral("&Log Values To CSV..."), file);
    logValues1_->setObjectName(QStringLiteral("LogValues1"));
    logValues1_->setShortcut(Qt::Key_F8);
    stopLogging1_ = new QAction(QStringLiteral("S&top Logging"), file);
    stopLogging1_->setShortcut(Qt::SHIFT | Qt::Key_F8);
    stopLogging1_->setObjectName(QStringLiteral("StopLogging1"));
    stopLogging1_->setEnabled(false);
    file->insertAction(before, logValues1_);
    file->insertAction(before, stopLogging1_);
    connect(logValues1_, &QAction::triggered, this, &ValueLogMenu::LogValues1Click);
    connect(stopLogging1_, &QAction::triggered, this, &ValueLogMenu::StopLogging1Click);
    // The timer only asks; FlushIfDue decides. With a check every 250 ms, a flush follows within
    // about one check of falling due.
    flushTimer_.setInterval(kFlushCheckMs);
    connect(&flushTimer_, &QTimer::timeout, this, [this] {
        if (log_) log_->FlushIfDue();
    });
}

// The window is going: the last rows are written, nothing is shown.
ValueLogMenu::~ValueLogMenu() {
    Close();
}

void ValueLogMenu::LogValues1Click() {
    RunHandler(deps_.dialogs, [this] {
        const std::string folder = deps_.folders.FolderFor(FileKind::Log);
        const std::string suggested = UnusedBase(folder + "/" + deps_.suggestedName(), {".csv"});
        const std::optional<std::string> chosen =
            files_->AskSaveFile("Log Values To CSV", suggested + ".csv", "CSV files (*.csv)");
        // Cancelling leaves a log that is already running untouched, since only Start stops it.
        if (!chosen) return;
        Start(*chosen);
    });
}

// A log already open ends before the next begins, so no file is left half
// written and unclosed.
void ValueLogMenu::Start(const std::string& path) {
    // This comes before the open, so choosing the running log's own file closes it before it is
    // truncated. If the open then fails, no log is running.
    Stop();
    auto file = std::make_unique<QFile>(QString::fromLocal8Bit(path));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("Cannot write " + path + ": " +
                                 file->errorString().toLocal8Bit().toStdString());
    // The members take the file only once it is open, so a failed open leaves no half-started log
    // behind.
    file_ = std::move(file);
    path_ = path;
    deps_.folders.Remember(FileKind::Log, path);
    // The log keeps a reference to the QFile, which stays at its heap address for as long as file_
    // owns it. The wall time is taken right here because the log pairs it with the clock's current
    // tick.
    log_ = std::make_unique<ValueLog>(*file_, deps_.clock, QDateTime::currentDateTime(),
                                      deps_.tempUnit);
    flushTimer_.start();
    ShowState();
}

void ValueLogMenu::Stop() {
    if (!log_) return;
    Close();
    ShowState();
}

void ValueLogMenu::Close() {
    if (!log_) return;
    flushTimer_.stop();
    log_->Flush();
    // The log goes before the file, because its destructor flushes the device once more.
    log_.reset();
    file_->close();
    file_.reset();
}

void ValueLogMenu::ShowState() {
    // Logging can be started while a log runs; that replaces the running one.
    logValues1_->setEnabled(true);
    stopLogging1_->setEnabled(Logging());
    // This callback may be left empty, and calling an empty std::function would throw. path_
    // outlives Close, so the closed file can still be named.
    if (deps_.showLogState)
        deps_.showLogState(Logging() ? "Logging to " + path_ : "Log closed: " + path_);
}

// A read the unit did not answer well is a gap in the line, whichever block
// it asked for; while the unit is silent the poll asks for the info block.
void ValueLogMenu::Take(const LineRecord& record) {
    if (!log_) return;
    switch (record.kind) {
        case LineRecord::Kind::Sample:
            // The values come from the information tab and not from the record, so the tab must
            // already show this read when Take is called.
            log_->AppendValues(deps_.snapshot());
            break;
        case LineRecord::Kind::Gap:
            log_->AppendGap(record.outcome, record.exceptionCode);
            break;
        case LineRecord::Kind::PortLost:
            log_->AppendPortLost();
            break;
        case LineRecord::Kind::PortBack:
            log_->AppendPortBack();
            break;
        case LineRecord::Kind::AnotherUnit:
            log_->AppendAnotherUnit();
            break;
        case LineRecord::Kind::PollingPaused:
            log_->AppendPollingPaused();
            break;
    }
}
