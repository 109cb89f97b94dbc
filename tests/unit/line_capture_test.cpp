// SPDX-License-Identifier: GPL-3.0-or-later
// The capture of the line: its records written and read back, and the
// captures that cannot be read, each named by its line.
#include "unit/line_capture.h"

#include <gtest/gtest.h>

#include "support/frame_bytes.h"
#include "traffic/capture_recorder.h"

namespace {

// Turns frames of the line into capture text and back, and checks the exact JSON, the problem
// reported for each unreadable line, the masking of the unlock code and the naming of capture
// files. CaptureText writes a header line and one line for each frame; ReadCapture returns header,
// frames and problems together. The round trip alone would miss a mistake that writer and reader
// share, so other tests compare with literal text. kStarted is the wall time that TickWallClock
// ties to tick 1000, and the expected times are counted from there.
const QDateTime kStarted =
    QDateTime::fromString(QStringLiteral("2026-12-18T09:30:05.000+01:00"), Qt::ISODateWithMs);

// The started text is the same moment as kStarted. Flow control and RTS are left as CaptureHeader
// sets them, and the header line expected further down shows them as none and inactive.
CaptureHeader Header() {
    CaptureHeader header;
    header.tool = "1.0.0.0";
    header.started = "2026-12-18T09:30:05.000+01:00";
    header.port = "/dev/ttyUSB0";
    header.baud = 115200;
    header.line.parity = Parity::Even;
    header.line.dtr = LineLevel::Active;
    header.adapter = "FTDI FT232R USB UART, ftdi_sio, 0403:6001, serial A12345";
    return header;
}

// firstByteTick is left at 0 for frames without a received first byte, which here are the requests
// and the NoReply frame.
LinkFrame Frame(FrameKind kind, Bytes bytes, uint32_t tickMs, uint32_t firstByteTick = 0) {
    LinkFrame frame{kind, tickMs, std::move(bytes)};
    frame.firstByteTickMs = firstByteTick;
    return frame;
}

// One frame of every kind, a damaged reply for every reason among them.
std::vector<LinkFrame> EveryKindOfFrame() {
    const Bytes request = WithCrc({0x00, 0x03, 0x03, 0xE8, 0x00, 0x01});
    const Bytes good = ReadReply(1, {0x1234});
    std::vector<LinkFrame> frames;
    // Starts at the tick the clock is tied to, so the first frame's time is kStarted itself.
    uint32_t tick = 1000;
    LinkFrame sent = Frame(FrameKind::Request, request, tick);
    // Set on one frame only, to show that the count of stray bytes survives the round trip.
    sent.strayBytes = 3;
    frames.push_back(sent);
    frames.push_back(Frame(FrameKind::EchoSkipped, request, tick + 2, tick + 1));
    frames.push_back(Frame(FrameKind::Reply, good, tick + 9, tick + 4));
    for (DamageReason reason :
         {DamageReason::CutShort, DamageReason::Crc, DamageReason::WrongFunction,
          DamageReason::WrongByteCount, DamageReason::WrongEcho, DamageReason::TooLong}) {
        // 200 ms between requests leaves room for the damaged reply, which ends 105 ms after its
        // own request. Times must not run backwards, since the reader rejects a record earlier
        // than the one before it.
        tick += 200;
        frames.push_back(Frame(FrameKind::Request, request, tick));
        LinkFrame damaged =
            Frame(FrameKind::DamagedReply, {0x01, 0x03, 0x02}, tick + 105, tick + 5);
        // The reason is set by hand: nothing here examines the bytes, so the same three stand for
        // every kind of damage.
        damaged.damage = reason;
        frames.push_back(damaged);
    }
    frames.push_back(Frame(FrameKind::Request, request, tick + 200));
    // 0x83 is function 3 with its top bit set, the mark of a Modbus exception, and the byte after
    // it is the exception code. The field below has to repeat that 4, as no link decodes the frame
    // here.
    LinkFrame exception =
        Frame(FrameKind::ExceptionReply, WithCrc({0x01, 0x83, 0x04}), tick + 206, tick + 203);
    exception.exceptionCode = 4;
    frames.push_back(exception);
    frames.push_back(Frame(FrameKind::Request, request, tick + 300));
    frames.push_back(Frame(FrameKind::NoReply, {}, tick + 700));
    return frames;
}

TEST(LineCapture, EveryRecordReadsBackAsWritten) {
    const std::vector<LinkFrame> frames = EveryKindOfFrame();
    const TickWallClock clock(1000, kStarted);
    const std::string text = CaptureText(Header(), frames, clock);
    const CaptureContents read = ReadCapture(QByteArray::fromStdString(text));

    // Checked first and printed in words, so a record the reader refuses is explained before the
    // comparisons that would fail because of it.
    EXPECT_EQ(read.problems, std::vector<CaptureProblem>{}) << CaptureProblemsText(read.problems);
    EXPECT_EQ(read.header, Header());
    // An ASSERT, because the loop and the lines after it index both lists.
    ASSERT_EQ(read.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const CaptureFrame& frame = read.frames[i];
        EXPECT_EQ(frame.kind, frames[i].kind);
        EXPECT_EQ(frame.bytes, frames[i].bytes);
        EXPECT_EQ(frame.damage, frames[i].damage);
        EXPECT_EQ(frame.exceptionCode, frames[i].exceptionCode);
        // Tick 1000 is kStarted, so the good reply at tick 1009 must come back as kStarted plus 9
        // ms.
        EXPECT_EQ(frame.msSinceEpoch, kStarted.toMSecsSinceEpoch() + frames[i].tickMs - 1000);
    }
    EXPECT_EQ(read.frames[0].strayBytes, 3);
    EXPECT_EQ(read.frames[0].time, "2026-12-18T09:30:05.000+01:00");
    EXPECT_EQ(read.frames[1].firstByteMs, 1u);  // the echo, a millisecond after its request
    // Counted from the request at tick 1000 and not from the echo: the reply's first byte came at
    // 1004.
    EXPECT_EQ(read.frames[2].firstByteMs, 4u);
    EXPECT_EQ(read.frames.back().firstByteMs, std::nullopt);  // no reply has no first byte
}

TEST(LineCapture, RecordsAreOneLineOfJsonEachWithTheDocumentedFields) {
    const TickWallClock clock(1000, kStarted);
    CaptureStamper stamper(clock);
    const Bytes request = WithCrc({0x00, 0x03, 0x03, 0xE8, 0x00, 0x12});
    // The whole line is compared, with its keys in alphabetical order and its closing newline. A
    // request carries no first, outcome or reason field.
    EXPECT_EQ(CaptureFrameLine(stamper.Record(Frame(FrameKind::Request, request, 1000))),
              "{\"bytes\":\"000303E800124466\",\"dir\":\"tx\","
              "\"time\":\"2026-12-18T09:30:05.000+01:00\"}\n");
    // The time is that of tick 1017, the end of the frame, hence 05.017. The first byte at 1003
    // came 3 ms after the request at 1000, so first is 3.
    LinkFrame crc = Frame(FrameKind::DamagedReply, {0x01, 0x03}, 1017, 1003);
    crc.damage = DamageReason::Crc;
    EXPECT_EQ(CaptureFrameLine(stamper.Record(crc)),
              "{\"bytes\":\"0103\",\"dir\":\"rx\",\"first\":3,\"outcome\":\"damaged\","
              "\"reason\":\"bad CRC\",\"time\":\"2026-12-18T09:30:05.017+01:00\"}\n");
    // The 8E1 in the expected text shows the even parity set in Header().
    EXPECT_EQ(CaptureHeaderLine(Header()),
              "{\"adapter\":\"FTDI FT232R USB UART, ftdi_sio, 0403:6001, serial A12345\","
              "\"baud\":115200,\"dtr\":\"active\",\"flow\":\"none\",\"format\":"
              "\"vantrel-line-capture\",\"line\":\"8E1\",\"port\":\"/dev/ttyUSB0\","
              "\"rts\":\"inactive\",\"started\":\"2026-12-18T09:30:05.000+01:00\","
              "\"tool\":\"1.0.0.0\",\"version\":1}\n");
}

// The bad captures: each is named by the line that cannot be read and why,
// and the lines around it are still read.
TEST(LineCapture, BadCapturesAreNamedLineByLine) {
    const std::string header = CaptureHeaderLine(Header());
    // Stamped 20 ms before rx, so tx followed by rx is in order, and swapping the two is enough to
    // make the out of order case.
    const std::string tx =
        "{\"time\":\"2026-12-18T09:30:05.100+01:00\",\"dir\":\"tx\",\"bytes\":\"0003\"}\n";
    const std::string rx =
        "{\"time\":\"2026-12-18T09:30:05.120+01:00\",\"dir\":\"rx\",\"bytes\":\"01\","
        "\"outcome\":\"good\"}\n";
    const struct {
        const char* name;
        std::string text;
        size_t line;
        const char* what;  // a part of the problem's words
        size_t framesRead;
    } cases[] = {
        {"empty", "", 1, "the file is empty", 0},
        {"truncated in its last record", header + tx + rx.substr(0, 30), 3,
         "the file ends in the middle of this record (truncated)", 1},
        {"not UTF-8", header + tx + "{\"time\":\"\xff\xfe\"}\n" + rx, 3, "not UTF-8 text", 2},
        {"not JSON", header + "time=05.100 tx 0003\n" + tx, 2, "not JSON", 1},
        {"a JSON array", header + "[1,2]\n" + tx, 2, "not a JSON object", 1},
        {"out of order", header + rx + tx, 3,
         "is earlier than line 2's 09:30:05.120: the records are out of order", 1},
        {"an unknown field",
         header + "{\"time\":\"2026-12-18T09:30:05.100+01:00\",\"dir\":\"tx\",\"bytes\":\"0003\","
                  "\"colour\":\"red\"}\n",
         2, "unknown field \"colour\"", 0},
        {"an unknown field in the header",
         "{\"format\":\"vantrel-line-capture\",\"version\":1,\"tool\":\"1\",\"started\":"
         "\"2026-12-18T09:30:05.000+01:00\",\"port\":\"p\",\"baud\":9600,\"line\":\"8N1\","
         "\"flow\":\"none\",\"dtr\":\"inactive\",\"rts\":\"inactive\",\"adapter\":\"\","
         "\"operator\":\"Kim\"}\n" +
             tx,
         1, "unknown field \"operator\"", 1},
        {"no header", tx + rx, 1, "the first line is not the header of a capture", 1},
        {"a newer version", "{\"format\":\"vantrel-line-capture\",\"version\":2}\n" + tx, 1,
         "version 2 is not the version this program reads (1)", 1},
        {"a time without its offset",
         header + "{\"time\":\"2026-12-18T09:30:05.100\",\"dir\":\"tx\",\"bytes\":\"0003\"}\n", 2,
         "\"time\" is not a time with milliseconds and its UTC offset", 0},
        {"odd hex",
         header + "{\"time\":\"2026-12-18T09:30:05.100+01:00\",\"dir\":\"tx\","
                  "\"bytes\":\"003\"}\n",
         2, "\"bytes\" is not pairs of hexadecimal digits", 0},
        {"a reply without its outcome",
         header + "{\"time\":\"2026-12-18T09:30:05.100+01:00\",\"dir\":\"rx\",\"bytes\":\"01\"}\n",
         2, "\"outcome\" is missing", 0},
        {"a damaged reply without its reason",
         header + "{\"time\":\"2026-12-18T09:30:05.100+01:00\",\"dir\":\"rx\",\"bytes\":\"01\","
                  "\"outcome\":\"damaged\"}\n",
         2, "\"reason\" is missing", 0},
        {"an unknown reason",
         header + "{\"time\":\"2026-12-18T09:30:05.100+01:00\",\"dir\":\"rx\",\"bytes\":\"01\","
                  "\"outcome\":\"damaged\",\"reason\":\"gremlins\"}\n",
         2, "\"reason\" is none of cut short, bad CRC", 0},
        {"a direction of neither",
         header + "{\"time\":\"2026-12-18T09:30:05.100+01:00\",\"dir\":\"up\",\"bytes\":\"01\"}\n",
         2, "\"dir\" is neither tx nor rx: up", 0},
        {"an empty line", header + tx + "\n" + rx, 3, "an empty line", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureContents read = ReadCapture(QByteArray::fromStdString(c.text));
        // Exactly one problem is allowed, so a bad line must not set off further complaints about
        // the good ones after it.
        ASSERT_EQ(read.problems.size(), 1u) << CaptureProblemsText(read.problems);
        EXPECT_EQ(read.problems[0].line, c.line);
        EXPECT_NE(read.problems[0].what.find(c.what), std::string::npos) << read.problems[0].what;
        EXPECT_EQ(read.frames.size(), c.framesRead);
    }
}

// The write-unlock code leaves the laptop with no capture: the write of it
// (and an adapter's echo of that write) carries 0 with a CRC that holds.
TEST(LineCapture, TheUnlockCodeIsMaskedInItsWriteOnly) {
    const Bytes unlock = WithCrc({0x00, 0x10, 0x03, 0xE8, 0x00, 0x01, 0x02, 0x5A, 0x17});
    const Bytes masked = WithCrc({0x00, 0x10, 0x03, 0xE8, 0x00, 0x01, 0x02, 0x00, 0x00});
    // Carries the same value as the unlock write but goes to register 0x03EE instead of 0x03E8, so
    // masking has to go by the register and not by the value.
    const Bytes timeout = WithCrc({0x00, 0x10, 0x03, 0xEE, 0x00, 0x01, 0x02, 0x5A, 0x17});
    // Names the unlock register too, but as the start of a read, which must pass unchanged.
    const Bytes infoRead = WithCrc({0x00, 0x03, 0x03, 0xE8, 0x00, 0x12});
    // masked has its own CRC from WithCrc, so zeroing the value and keeping the old CRC would fail
    // here.
    EXPECT_EQ(UnlockMasked(unlock), masked);
    EXPECT_EQ(UnlockMasked(timeout), timeout);
    EXPECT_EQ(UnlockMasked(infoRead), infoRead);

    const TickWallClock clock(1000, kStarted);
    const std::string text = CaptureText(
        Header(),
        {Frame(FrameKind::Request, unlock, 1000), Frame(FrameKind::EchoSkipped, unlock, 1002, 1001),
         Frame(FrameKind::Request, timeout, 1100)},
        clock);
    // The search starts after the header line. When the first match and the last are at the same
    // place, the value does not occur twice.
    EXPECT_EQ(text.find("5A17", text.find('\n')), text.rfind("5A17"));  // the timeout's value only
    const CaptureContents read = ReadCapture(QByteArray::fromStdString(text));
    ASSERT_EQ(read.frames.size(), 3u) << CaptureProblemsText(read.problems);
    // The flag comes from the text that was read back, so a reader of the capture can tell a
    // masked value from a real 0.
    EXPECT_TRUE(read.frames[0].unlockMasked);
    EXPECT_EQ(read.frames[0].bytes, masked);
    EXPECT_EQ(read.frames[1].bytes, masked);
    EXPECT_FALSE(read.frames[2].unlockMasked);
}

TEST(LineCapture, ProblemsAreListedUpToALimit) {
    std::vector<CaptureProblem> problems;
    for (size_t line = 1; line <= 5; ++line) problems.push_back({line, "not JSON"});
    // With five problems and a limit of 2, two are listed and the last line counts the other 3.
    EXPECT_EQ(CaptureProblemsText(problems, 2),
              "line 1: not JSON\nline 2: not JSON\nand 3 more lines\n");
}

TEST(LineCapture, AFolderTargetGetsAFileNamedAfterTheStart) {
    const QDateTime at = QDateTime::fromString(QStringLiteral("2026-12-18T09:30:05"), Qt::ISODate);
    // A path that names a file is used as it stands, and the start time plays no part.
    EXPECT_EQ(CaptureFileFor("/tmp/site.jsonl", at), "/tmp/site.jsonl");
    // The closing slash marks a folder, and the name is made from the date and time of the start:
    // 2026-12-18 09:30:05 becomes 20261218-093005.
    EXPECT_EQ(CaptureFileFor("/srv/captures/", at), "/srv/captures/line-20261218-093005.jsonl");
    // No slash marks this one as a folder, so the case relies on /tmp being there on the machine
    // that runs the test.
    EXPECT_EQ(CaptureFileFor("/tmp", at), "/tmp/line-20261218-093005.jsonl");
}

}  // namespace
