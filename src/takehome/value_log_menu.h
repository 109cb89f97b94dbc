// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "session/line_record.h"
#include "takehome/value_log.h"
#include "unit/info_snapshot.h"

class Clock;
class Dialogs;
class FileDialogs;
class LastFolders;
class QAction;
class QMenu;

// Everything the value log works with, owned by the window.
struct ValueLogMenuDeps {
    Dialogs& dialogs;
    Clock& clock;                            // the link's, by which the rows are stamped
    std::function<InfoSnapshot()> snapshot;  // the information tab as it shows now
    std::function<void(const std::string&)> showLogState;  // on the status line
    std::function<std::string()> suggestedName;  // file name without folder and ending
    std::string tempUnit;                                  // "°F"
    LastFolders& folders;  // where the last log went, also in an earlier run
};

// File > Log Values To CSV... and File > Stop Logging: while a log is open,
// every good read of the live block adds a row of the information tab's
// values, and every read the unit did not answer well adds a row that says
// so. Rows reach the file at least once a second.
class ValueLogMenu final : public QObject {
public:
    static constexpr int kFlushCheckMs = 250;

    ValueLogMenu(ValueLogMenuDeps deps, FileDialogs& files, QMenu* file, QAction* before,
                 QObject* parent = nullptr);
    ~ValueLogMenu() override;

    void SetFileDialogs(FileDialogs& files) { files_ = &files; }

    QAction* LogValues1() const { return logValues1_; }
    QAction* StopLogging1() const { return stopLogging1_; }

    void LogValues1Click();
    void StopLogging1Click() { Stop(); }

    // What the session records of the line: a sample is a row of the
    // information tab's values, a gap a row that says how the read ended, and
    // the port's going and coming back a row each, not a silent hole.
    void Take(const LineRecord& record);
    // Ends the log: its last rows are written and the file closed.
    void Stop();

    bool Logging() const { return log_ != nullptr; }
    // The running log's file with every row so far in it; empty when none runs.
    std::string FlushedPath() {
        if (log_ == nullptr) return {};
        log_->Flush();
        return path_;
    }

private:
    void Start(const std::string& path);
    void Close();
    void ShowState();

    ValueLogMenuDeps deps_;
    FileDialogs* files_;
    std::string path_;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<ValueLog> log_;
    QTimer flushTimer_;
    QAction* logValues1_ = nullptr;
    QAction* stopLogging1_ = nullptr;
};
