// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for the tool's window thread: a plain Qt program that does the information tab's
// label updates and nothing else. 33 fixed-size QLabels with the value panels' look (a box, one
// pixel of margin, centred plain text, a filled face), 17 of which get a new text on every
// update, as a poll of the simulated unit changes them. No link, no decoding, no status line.
//
// Usage: label_floor [--period-ms P] [--updates N] [--settle N] [--as-in-the-tool]
// Updates every P ms (92: the tool's poll period at 115200 baud); after `settle` updates it
// measures its own thread's CPU time over the next N and prints it per update, then ends.
// --as-in-the-tool puts the panels where the tool's window has them: on a tab's page, inside a
// scroll area, in a main window; the panels and their updates stay the same.

#include <time.h>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kPanels = 33;
constexpr int kChanging = 17;

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

QLabel* MakePanel(QWidget* parent, const QRect& box, const QFont& font) {
    auto* panel = new QLabel(parent);
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setLineWidth(1);
    panel->setMargin(1);
    panel->setAlignment(Qt::AlignCenter);
    panel->setTextFormat(Qt::PlainText);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::HighlightedText));
    panel->setPalette(palette);
    panel->setFont(font);
    panel->setGeometry(box);
    panel->setFixedSize(box.size());
    return panel;
}

// What the 17 changing panels show at update n: the tick, the packet and update counts, four
// frequencies, four pulse counts and six analog inputs, as a poll of the simulator leaves them.
QString TextOf(int panel, int n) {
    if (panel < 3) return QString::number(8414 + 91 * n + panel);
    if (panel < 7)
        return QString::number(1240.40 + (n * 7 + panel) % 100 / 100.0, 'f', 2).rightJustified(10);
    if (panel < 11) return QString::number(n * 12 + panel * 1000);
    return QString::number(4.0 + ((n * 13 + panel * 7) % 1600) / 100.0, 'f', 4);
}

// A main window with two tabs; the first page holds a scroll area whose content is returned.
QWidget* TabbedScrolledContent(QMainWindow& window) {
    auto* tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("Information"));
    tabs->addTab(new QWidget, QStringLiteral("Configuration"));
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setMinimumSize(560, 340);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return content;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int periodMs = 92;
    int updates = 200;
    int settle = 20;
    bool asInTheTool = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--as-in-the-tool") == 0)
            asInTheTool = true;
        else if (hasValue && std::strcmp(argv[i], "--period-ms") == 0)
            periodMs = std::atoi(argv[++i]);
        else if (hasValue && std::strcmp(argv[i], "--updates") == 0)
            updates = std::atoi(argv[++i]);
        else if (hasValue && std::strcmp(argv[i], "--settle") == 0)
            settle = std::atoi(argv[++i]);
    }

    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(13);
    QWidget plainWindow;
    QMainWindow mainWindow;
    QWidget* window = &plainWindow;
    QWidget* parent = &plainWindow;
    if (asInTheTool) {
        window = &mainWindow;
        parent = TabbedScrolledContent(mainWindow);
    }
    window->resize(680, 560);
    std::vector<QLabel*> panels;
    for (int i = 0; i < kPanels; ++i)
        panels.push_back(
            MakePanel(parent, QRect(10 + (i % 4) * 130, 10 + (i / 4) * 30, 121, 24), font));
    for (int i = kChanging; i < kPanels; ++i) panels[i]->setText(QStringLiteral("OFF-LO"));
    window->show();

    int n = 0;
    double cpuStart = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(periodMs);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (int i = 0; i < kChanging; ++i) panels[i]->setText(TextOf(i, n));
        ++n;
        if (n == settle) cpuStart = ThreadCpuMs();
        if (n == settle + updates) {
            std::printf("updates %d cpu_ms_per_update %.4f\n", updates,
                        (ThreadCpuMs() - cpuStart) / updates);
            app.quit();
        }
    });
    timer.start();
    return app.exec();
}
