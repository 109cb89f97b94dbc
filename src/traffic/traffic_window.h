// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "traffic/traffic_log.h"
#include "widgets/dialogs.h"

// The rows of the traffic view: time, direction, outcome, bytes. It holds the
// frames as the log gave them and makes a row's text only when the view asks
// for it, so a refresh costs what was added, not what is held.
class TrafficModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Direction, Outcome, Bytes, ColumnCount };

    // Drops the rows the log no longer holds and appends the frames it added,
    // as row removals and insertions (so a selection stays on its frames).
    // Returns how many rows went from the top.
    int CatchUp(TrafficChanges changes);
    // The sequence numbers of the first frame held and of the first not yet held.
    uint64_t First() const { return first_; }
    uint64_t Next() const { return first_ + entries_.size(); }

    TrafficRow Row(int row) const;
    // One line each, as the clipboard and the saved file get them.
    std::string Text(const std::vector<int>& rows) const;
    std::string AllText() const;
    // The frames held, oldest first, for a capture.
    std::vector<LinkFrame> Frames() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::deque<TrafficEntry> entries_;
    uint64_t first_ = 0;  // the sequence number of entries_.front()
};

// View > Traffic: a window beside the main window, not modal, listing the
// frames of the traffic log. It reads the log only while it is open; Pause
// holds the list still (the log goes on recording), Clear empties the log,
// Copy (and Ctrl+C) puts the selected rows (all rows when none is selected)
// on the clipboard as text, Save writes all rows shown to a text file. The
// line under the list shows the current row whole; so does a row's tooltip.
// At the end of the list the view follows the newest frame for as long as it
// runs; scrolled back, it keeps its rows in place. Selected rows that the
// log has dropped are not copied, and the line under the list says so.
class TrafficWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 250;

    // chooseSavePath returns the file to save to, empty when the operator
    // cancelled; by default the system's save dialog asks.
    TrafficWindow(TrafficLog& log, Dialogs& dialogs, QWidget* parent = nullptr,
                  std::function<std::string(QWidget*)> chooseSavePath = {});

    // Takes what the log added since the last look, unless paused; the
    // refresh timer runs it.
    void Refresh();

    QTableView* Table() const { return table_; }
    const TrafficModel& Model() const { return model_; }
    QLabel* DetailLine() const { return detail_; }
    // The line above the list: the adapter the frames went through.
    void ShowAdapter(const QString& text) { adapter_->setText(text); }
    QLabel* AdapterLine() const { return adapter_; }
    QPushButton* PauseButton() const { return pause_; }
    QPushButton* ClearButton() const { return clear_; }
    QPushButton* CopyButton() const { return copy_; }
    QPushButton* SaveButton() const { return save_; }
    QPushButton* SaveCaptureButton() const { return saveCapture_; }

    // Save capture... writes what `capture` makes of the frames the view holds
    // (a capture of the line, JSON Lines); choosePath asks for the file, by
    // default the system's save dialog. Until this is set the button is off.
    using CaptureOfFrames = std::function<std::string(const std::vector<LinkFrame>&)>;
    void SetCaptureSave(CaptureOfFrames capture,
                        std::function<std::string(QWidget*)> choosePath = {});

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPushButton* AddButton(const char* name, const char* caption);
    void ShowCurrentRow(const QModelIndex& current);
    // Selected rows about to be dropped from the top, `dropped` of them.
    int SelectedAmongFirst(int dropped) const;
    void ClearClick();
    void CopyClick();
    void SaveClick();
    void SaveCaptureClick();

    TrafficLog& log_;
    Dialogs& dialogs_;
    std::function<std::string(QWidget*)> chooseSavePath_;
    TrafficModel model_;
    QTableView* table_;
    QLabel* detail_;
    QLabel* adapter_;
    QPushButton* pause_;
    QPushButton* clear_;
    QPushButton* copy_;
    QPushButton* save_;
    QPushButton* saveCapture_;
    CaptureOfFrames captureOfFrames_;
    std::function<std::string(QWidget*)> chooseCapturePath_;
    QTimer refresh_;
    // Rows of the operator's selection that the log has dropped since it was made.
    int selectedRowsGone_ = 0;
    // The operator left the view at the end of the list (or never moved it).
    bool following_ = true;
    bool refreshing_ = false;  // the view's own scrolling, not the operator's
};
