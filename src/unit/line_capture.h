// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modbus/serial_port.h"
#include "modbus/transaction.h"

// A capture of the line: every frame the tool sent and received, in a file of
// JSON Lines (one JSON object a line, UTF-8, each line ended by "\n"). The
// first line says what was captured where; every line after it is one frame,
// in the order seen. docs/capture-format.md describes every field.
//
//   {"format":"vantrel-line-capture","version":1,"tool":"1.0.0.0",
//    "started":"2026-12-18T09:30:05.123+01:00","port":"/dev/ttyUSB0","baud":115200,
//    "line":"8N1","flow":"none","dtr":"inactive","rts":"inactive",
//    "adapter":"FTDI FT232R USB UART, ftdi_sio, 0403:6001, serial A12345"}
//   {"time":"2026-12-18T09:30:05.200+01:00","dir":"tx","bytes":"000303E80012C5B4"}
//   {"time":"2026-12-18T09:30:05.217+01:00","dir":"rx","bytes":"0003...","outcome":"good",
//    "first":2}

inline constexpr const char* kCaptureFormat = "vantrel-line-capture";
inline constexpr int kCaptureVersion = 1;

struct CaptureHeader {
    std::string tool;     // the tool's version, "1.0.0.0"
    std::string started;  // "2026-12-18T09:30:05.123+01:00"
    std::string port;
    uint32_t baud = 0;
    LineSettings line;
    std::string adapter;  // what is known of the adapter behind the port; may be empty

    friend bool operator==(const CaptureHeader&, const CaptureHeader&) = default;
};

// One frame as the capture holds it. A request is "tx"; everything else came
// off the line, or (a no-reply record, which has no bytes) did not.
struct CaptureFrame {
    std::string time;  // sent, or complete (a reply) or given up on (no reply, cut short)
    int64_t msSinceEpoch = 0;
    FrameKind kind = FrameKind::Request;
    std::vector<uint8_t> bytes;
    DamageReason damage = DamageReason::None;  // with FrameKind::DamagedReply
    uint8_t exceptionCode = 0;                 // with FrameKind::ExceptionReply
    // A frame received: milliseconds from its request going out to its first byte.
    std::optional<uint32_t> firstByteMs;
    // A request: bytes found waiting on the line before it went, and discarded.
    uint16_t strayBytes = 0;
    // A request that wrote the write-unlock code: its value is masked (see
    // UnlockMasked), and the record says so.
    bool unlockMasked = false;

    friend bool operator==(const CaptureFrame&, const CaptureFrame&) = default;
};

// The lines of a capture, each ended by "\n".
std::string CaptureHeaderLine(const CaptureHeader& header);
std::string CaptureFrameLine(const CaptureFrame& frame);

// "good", "damaged", "exception", "echo", "no reply" for a frame received;
// "sent" for a request. The outcome field of a record.
std::string CaptureOutcomeWord(FrameKind kind);

// One line of a capture that cannot be read, and why.
struct CaptureProblem {
    size_t line = 0;  // from 1
    std::string what;

    friend bool operator==(const CaptureProblem&, const CaptureProblem&) = default;
};

struct CaptureContents {
    CaptureHeader header;
    std::vector<CaptureFrame> frames;
    // Every line that could not be taken, in the order of the file. A capture
    // with problems is not replayed.
    std::vector<CaptureProblem> problems;
};

// Reads a capture's bytes. Names each line that is not UTF-8, not a JSON
// object, has a field this format does not know or lacks one it needs, or a
// time earlier than the frame before it; and a last line cut off in the
// middle (a capture truncated).
CaptureContents ReadCapture(const QByteArray& bytes);

// "line 3: unknown field \"colour\"", one line each; after `limit` lines,
// how many more there are.
std::string CaptureProblemsText(const std::vector<CaptureProblem>& problems, size_t limit = 20);

// "000303E80012C5B4"
std::string CaptureHex(const std::vector<uint8_t>& bytes);

// A request that writes the write-unlock code to register 1000 with its value
// as 0 and the CRC made anew: the code is a key of the unit, and a capture
// leaves the laptop. Any other frame as it is.
std::vector<uint8_t> UnlockMasked(const std::vector<uint8_t>& request);
