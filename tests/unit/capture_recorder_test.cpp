// SPDX-License-Identifier: GPL-3.0-or-later
// The capture from start-up: every frame the link sees goes into its file,
// which reaches the disk at least once a second and reads back whole.
#include "traffic/capture_recorder.h"

#include <gtest/gtest.h>

#include "support/frame_bytes.h"
#include "support/temp_folder.h"

namespace {

CaptureHeader SiteHeader() {
    CaptureHeader header;
    header.tool = "1.0.0.0";
    header.started = "2026-12-18T09:30:05.000+01:00";
    header.port = "/dev/ttyUSB0";
    header.baud = 57600;
    return header;
}

TEST(CaptureRecorder, FramesReachTheFileEverySecondAndReadBackWhole) {
    TempFolder folder;
    const std::string path = folder.PathOf("new/line.jsonl");  // the folder is made
    CaptureRecorder recorder(TickWallClock(5000, QDateTime::currentDateTime()));
    LinkFrame ignored{FrameKind::Request, 4000, WithCrc({0x00, 0x03})};
    recorder.FrameSeen(ignored);  // not recording yet
    recorder.Start(path, SiteHeader());
    ASSERT_TRUE(recorder.Recording());

    const Bytes request = WithCrc({0x00, 0x03, 0x03, 0xE8, 0x00, 0x12});
    // The first frame goes through at once; those of the next 0.9 s wait,
    // and one a second after it writes them all.
    recorder.FrameSeen({FrameKind::Request, 5000, request});
    const size_t firstWritten = TempFolder::ReadFile(path).size();
    EXPECT_GT(firstWritten, CaptureHeaderLine(SiteHeader()).size());
    for (uint32_t tick = 5100; tick < 6000; tick += 100)
        recorder.FrameSeen({FrameKind::Request, tick, request});
    EXPECT_EQ(TempFolder::ReadFile(path).size(), firstWritten);
    recorder.FrameSeen({FrameKind::Request, 6000, request});
    const size_t record = firstWritten - CaptureHeaderLine(SiteHeader()).size();
    EXPECT_EQ(TempFolder::ReadFile(path).size(), firstWritten + 10 * record);

    recorder.FrameSeen({FrameKind::NoReply, 6300, {}});
    const CaptureContents read = ReadCapture(recorder.Contents());
    EXPECT_TRUE(read.problems.empty()) << CaptureProblemsText(read.problems);
    EXPECT_EQ(read.header, SiteHeader());
    ASSERT_EQ(read.frames.size(), 12u);
    EXPECT_EQ(read.frames.back().kind, FrameKind::NoReply);
}

TEST(CaptureRecorder, AFileThatCannotBeWrittenIsNamed) {
    TempFolder folder;
    CaptureRecorder recorder(TickWallClock(0, QDateTime::currentDateTime()));
    try {
        recorder.Start(folder.Path(), SiteHeader());  // a folder, not a file
        FAIL() << "started on a folder";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write the capture of the line to " + folder.Path());
    }
    EXPECT_FALSE(recorder.Recording());
    EXPECT_TRUE(recorder.Contents().isEmpty());
}

}  // namespace
