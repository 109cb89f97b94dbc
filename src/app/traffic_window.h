#pragma once

#include <QAbstractTableModel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "monitor/traffic_log.h"
#include "ui/dialogs.h"

// The rows of the traffic view: time, direction, outcome, bytes.
class TrafficModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Direction, Outcome, Bytes, ColumnCount };

    void SetRows(std::vector<TrafficRow> rows);
    const std::vector<TrafficRow>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TrafficRow> rows_;
};

// View > Traffic: a window beside the main window, not modal, listing the
// frames of the traffic log. It reads the log only while it is open; Pause
// holds the list still (the log goes on recording), Clear empties the log,
// Copy puts the selected rows (all rows when none is selected) on the
// clipboard as text, Save writes all rows shown to a text file.
class TrafficWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 250;

    // chooseSavePath returns the file to save to, empty when the operator
    // cancelled; by default the system's save dialog asks.
    TrafficWindow(TrafficLog& log, Dialogs& dialogs, QWidget* parent = nullptr,
                  std::function<std::string(QWidget*)> chooseSavePath = {});

    // Takes what the log holds now, unless paused; the refresh timer runs it.
    void Refresh();

    QTableView* Table() const { return table_; }
    const TrafficModel& Model() const { return model_; }
    QPushButton* PauseButton() const { return pause_; }
    QPushButton* ClearButton() const { return clear_; }
    QPushButton* CopyButton() const { return copy_; }
    QPushButton* SaveButton() const { return save_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPushButton* AddButton(const char* name, const char* caption);
    void ClearClick();
    void CopyClick();
    void SaveClick();

    TrafficLog& log_;
    Dialogs& dialogs_;
    std::function<std::string(QWidget*)> chooseSavePath_;
    TrafficModel model_;
    QTableView* table_;
    QPushButton* pause_;
    QPushButton* clear_;
    QPushButton* copy_;
    QPushButton* save_;
    QTimer refresh_;
    uint64_t shownGeneration_ = 0;
};
