// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "trend/trend_buffer.h"

class Dialogs;
class FileDialogs;
class LastFolders;
class QCPAxis;
class QCPAxisRect;
class QCPGraph;
class QCPItemStraightLine;
class QCPMarginGroup;
class QCustomPlot;
class SettingsFile;

// Everything the trend view works with, owned by the main window.
struct TrendWindowDeps {
    TrendBuffer& buffer;
    Dialogs& dialogs;
    const SettingsFile& settings;                  // where the choices are remembered
    std::function<int64_t()> nowMs;                // wall time on the link's clock
    std::function<std::string()> suggestedName;    // export file name, no folder or ending
    std::string tempUnit;                          // "°F"
    LastFolders& folders;                          // where the last export went
    // The unit the picture's title names: "unit 001234-56789A".
    std::function<std::string()> unitName;
};

// View > Trend: a window beside the main window, not modal, that draws the
// chosen values of the information tab against time, one strip each over a
// common time axis; digital inputs and outputs are drawn as steps. A line
// has a gap wherever no good read came, and ends at the last read once its
// value has gone stale. While running, the time axis shows the chosen span
// up to now; Pause holds the picture still (the buffer goes on recording),
// and dragging or turning the wheel over it pans and zooms the time axis
// and pauses. The cursor reads out the time and every chosen value under
// the mouse. The picture exports as PNG under a title line (the unit, the
// date, the span), the entries on the time axis as CSV. The strips share
// their left and right edges, so a moment has the same x in every strip, and
// the chart takes its colours from the window's palette (a dark scheme too).
// The chosen values and the span are kept in the settings file, [TREND].
class TrendWindow final : public QWidget {
public:
    // The picture is brought up to date at most every kRefreshMs, at least
    // every kSlowestRefreshMs, and no more often than the line moves by a pixel.
    static constexpr int kRefreshMs = 500;
    static constexpr int kSlowestRefreshMs = 2000;
    static constexpr const char* kSection = "TREND";
    // The spans to choose from, in minutes.
    static const std::vector<int>& SpanMinutes();

    TrendWindow(TrendWindowDeps deps, FileDialogs& files, QWidget* parent = nullptr);
    ~TrendWindow() override;

    void SetFileDialogs(FileDialogs& files) { files_ = &files; }

    // Takes what the buffer gained since the last refresh and moves the time
    // axis to now, unless paused; the refresh timer runs it while shown.
    void Refresh();
    int RefreshIntervalMs() const;

    // The values drawn, by index into TrendSignals, in the order of the list.
    std::vector<std::size_t> Chosen() const;
    void Choose(std::size_t signal, bool chosen);
    int SpanMinutesShown() const;
    bool Paused() const;
    // The time axis as shown, milliseconds since the epoch.
    std::pair<int64_t, int64_t> TimeRangeMs() const;
    // Puts the cursor at a time: the read-out says the time and the value of
    // every chosen signal there.
    void MoveCursorTo(int64_t timeMs);
    void ExportPngClick();
    void ExportCsvClick();

    QCustomPlot* Plot() const { return plot_; }
    // The graph of a chosen signal; none when it is not chosen.
    QCPGraph* GraphOf(std::size_t signal) const;
    QListWidget* SignalList() const { return list_; }
    QComboBox* SpanBox() const { return span_; }
    QPushButton* PauseButton() const { return pause_; }
    QPushButton* ExportPngButton() const { return exportPng_; }
    QPushButton* ExportCsvButton() const { return exportCsv_; }
    QLabel* CursorReadout() const { return readout_; }
    // The x in the plot of a moment, in the strip at `index` (top first).
    double PixelOfTime(std::size_t index, int64_t timeMs) const;
    // The line above the exported picture: "Unit 001234-56789A, 2026-12-18
    // 09:12 to 09:22 (10 min)".
    QString PictureTitle() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Strip {
        std::size_t signal;
        QCPAxisRect* rect;
        QCPGraph* graph;
        QCPItemStraightLine* cursor;
    };

    void BuildControls();
    void LoadChoices();
    void SaveChoices();
    void RebuildStrips();
    void AddStrip(std::size_t signal);
    void AppendEntries(std::size_t from);
    void FollowNow();
    void SetTimeRange(double lowerSeconds, double upperSeconds);
    void OperatorMovedTimeAxis();
    void ShowCursor(double seconds);
    void FollowPalette();
    void FollowPalette(QCPAxis* axis) const;
    bool SavePicture(const std::string& path);
    std::optional<std::string> AskExportPath(const std::string& title, const std::string& ending,
                                             const std::string& filter);

    TrendWindowDeps deps_;
    FileDialogs* files_;
    std::vector<TrendSignal> signals_;
    QListWidget* list_ = nullptr;
    QComboBox* span_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* exportPng_ = nullptr;
    QPushButton* exportCsv_ = nullptr;
    QLabel* readout_ = nullptr;
    QCustomPlot* plot_ = nullptr;
    std::vector<Strip> strips_;
    QCPMarginGroup* edges_ = nullptr;  // the strips' left and right edges, in common
    uint64_t shownAdded_ = 0;  // the buffer's Added() at the last refresh
    std::optional<double> cursorSeconds_;
    bool loading_ = false;  // choices being put in from the settings file
    QTimer refresh_;
};
