// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's part in the capture of the line and the support bundle:
// it owns the pieces (the recorder, the traffic log, the value log, the
// link's tallies), so it gathers them.
#include <QFile>

#include "app/file_version.h"
#include "app/main_window.h"
#include "comms/link_summary.h"
#include "modbus/baud_rate.h"

namespace {

QByteArray FileBytes(const std::string& path) {
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A capture that cannot be started is said in the error box; the tool runs on.
void TFmain::StartCapture(const std::string& target) {
    if (target.empty()) return;
    RunHandler(dialogs_, [&] {
        captureRecorder_.Start(CaptureFileFor(target, QDateTime::currentDateTime()),
                               CaptureHeaderNow());
    });
}

CaptureHeader TFmain::CaptureHeaderNow() const {
    const PortSetupChoice& setup = commsMenu_->PortSetup();
    return CaptureHeaderFor(session_->Port().Facts(), setup.port, BaudRateValue(setup.baudRate),
                            FileVersionText(), QDateTime::currentDateTime());
}

std::string TFmain::CaptureOf(const std::vector<LinkFrame>& frames) const {
    return CaptureText(CaptureHeaderNow(), frames, lineClock_);
}

// The capture from start-up when one runs, whole; otherwise what the traffic
// log holds.
BundleSessionFiles TFmain::BundleFiles() {
    BundleSessionFiles bundle;
    bundle.hasCapture = true;
    if (captureRecorder_.Recording()) {
        bundle.files.push_back(
            {"capture.jsonl",
             "the capture of the line since start-up (JSON Lines), from " + captureRecorder_.Path(),
             captureRecorder_.Contents()});
    } else {
        std::vector<LinkFrame> frames;
        for (TrafficEntry& entry : trafficLog_.ChangesFrom(0).added)
            frames.push_back(std::move(entry.frame));
        bundle.files.push_back({"capture.jsonl",
                                "the capture of the line (JSON Lines): the last " +
                                    std::to_string(frames.size()) + " frames View > Traffic held",
                                QByteArray::fromStdString(CaptureOf(frames))});
        bundle.notes.push_back(
            "The tool was not recording the line from start-up (CAPTURE under [TRAFFIC], or "
            "--capture), so the capture holds only the frames View > Traffic still held.");
    }
    const std::string logPath = valueLogMenu_->FlushedPath();
    if (!logPath.empty())
        bundle.files.push_back({"values.csv",
                                "the value log running when the bundle was taken, from " + logPath,
                                FileBytes(logPath)});
    AddSettingsToBundle(paths_.IniPath, bundle);
    const PortFacts facts = session_->Port().Facts();
    bundle.files.push_back({"adapter.txt",
                            "the port and the adapter behind it, as the system lists them",
                            QByteArray::fromStdString(AdapterFactsText(facts, PresentPorts()))});
    bundle.files.push_back(
        {"link.txt", "View > Link's summary: the last minute's timing, damage, likely causes",
         QByteArray::fromStdString(LinkSummaryText(
             DescribeLink(facts, linkTally_.Take(session_->LinkClock().TickCount()))))});
    bundle.files.push_back(VersionsBundleFile(FileVersionText()));
    return bundle;
}
