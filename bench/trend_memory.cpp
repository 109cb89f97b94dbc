// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of an hour of the trend: a TrendBuffer filled with an hour of
// reads at INTERVAL 75 (the fastest poll), then a trend window drawing eight
// of its values, the resident memory measured after each step (VmRSS of
// /proc/self/status). Runs on the offscreen platform.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "trend/trend_buffer.h"
#include "trend/trend_window.h"
#include "widgets/dialogs.h"
#include "widgets/file_dialogs.h"
#include "widgets/settings_file.h"

namespace {

// Finds the VmRSS line and gives its number in KiB: "VmRSS:    5120 kB" loses its six-character
// label, is trimmed to "5120 kB", and its first word becomes 5120. Returns -1 when the file does
// not open or has no such line.
long ResidentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Answers every dialog at once, since nobody can press a button on the offscreen platform; errors
// still reach stderr.
class QuietDialogs final : public Dialogs {
public:
    void ShowError(const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
    bool ConfirmWarning(const std::string&) override { return false; }
    void ShowWarning(const std::string&) override {}
    size_t Choose(const std::string&, const std::vector<std::string>& buttons) override {
        // An empty list would wrap to the largest size_t, so callers must pass at least one
        // button.
        return buttons.size() - 1;  // the last button: leave things as they are
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform while QApplication is constructed, so this has to come first; it also
    // replaces a value set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long start = ResidentKib();

    TrendBuffer buffer;
    buffer.SetStaleAfterMs(300);
    QTemporaryDir folder;
    const std::string ini = (folder.path() + "/tool.ini").toStdString();
    QFile file(QString::fromStdString(ini));
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write("[TREND]\nVALUES=ANALOG1,ANALOG2,ANALOG3,ANALOG4,FREQUENCYA,COUNTA,DIGIN1,DIGOUT1\n"
               "SPAN=60\n");
    // Closing flushes the text to disk before SettingsFile gets the path.
    file.close();
    const SettingsFile settings(ini);
    QuietDialogs dialogs;
    QtFileDialogs files(nullptr);
    const int64_t t0 = 1'800'000'000'000;
    const int64_t end = t0 + TrendBuffer::kLongestSpanMs;
    // The window's clock stands still at the end of the span, so its time does not move between
    // the measurements.
    TrendWindow window(TrendWindowDeps{buffer, dialogs, settings, [end] { return end; },
                                       [] { return std::string("trend"); }, "\u00B0F"},
                       files);
    window.resize(1200, 800);
    window.show();
    app.processEvents();
    const long opened = ResidentKib();

    TrendValues values{};
    for (std::size_t i = 0; i < TrendBuffer::kCapacity; ++i) {
        // The offset s sets the curves apart: at i = 0 the first value is 0 and the second sin(1),
        // about 0.84. One wave takes about 6283 samples.
        for (std::size_t s = 0; s < values.size(); ++s) values[s] = std::sin(0.001 * i + s);
        buffer.AddSample(t0 + static_cast<int64_t>(i) * TrendBuffer::kFastestPollMs, values);
    }
    const long filled = ResidentKib();
    // The events are processed before the next measurement so that pending painting is counted in
    // it.
    window.Refresh();
    app.processEvents();
    const long drawn = ResidentKib();

    std::printf("entries                  %zu of %zu bytes (sizeof(TrendPoint))\n", buffer.Size(),
                sizeof(TrendPoint));
    std::printf("buffer, computed         %.1f MiB\n",
                buffer.Size() * sizeof(TrendPoint) / 1048576.0);
    std::printf("trend window, empty      %.1f MiB\n", (opened - start) / 1024.0);
    std::printf("buffer, measured (RSS)   %.1f MiB\n", (filled - opened) / 1024.0);
    // With 48000 entries this would be 8 x 48000 x 16 = 6144000 bytes, printed as 5.9 MiB.
    std::printf("graphs, computed         %.1f MiB (8 x %zu points of 16 bytes)\n",
                8.0 * buffer.Size() * 16 / 1048576.0, buffer.Size());
    std::printf("graphs, measured (RSS)   %.1f MiB\n", (drawn - filled) / 1024.0);
    std::printf("an hour of 8 values      %.1f MiB over the empty window\n", (drawn - opened) / 1024.0);
    std::fflush(stdout);
    return 0;
}
