// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/line_capture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>

#include "modbus/frames.h"
#include "unit/outcome_words.h"
#include "unit/register_map.h"

namespace {

// The outcome field of each kind of frame received.
struct KindWord {
    FrameKind kind;
    const char* word;
};
// CaptureOutcomeWord looks up a word by kind here and ReceivedKind looks up a kind by word, so
// writer and reader share one spelling. Changing a word makes the reader refuse captures that hold
// the old one.
constexpr std::array<KindWord, 8> kKindWords = {{
    {FrameKind::Request, "sent"},
    {FrameKind::Reply, "good"},
    {FrameKind::DamagedReply, "damaged"},
    {FrameKind::ExceptionReply, "exception"},
    {FrameKind::EchoSkipped, "echo"},
    {FrameKind::LateReply, "late reply"},
    {FrameKind::SilentAttempt, "silent attempt"},
    {FrameKind::NoReply, "no reply"},
}};

// Frames that tell of a wait that got nothing, and so have no bytes.
bool Silence(FrameKind kind) {
    return kind == FrameKind::NoReply || kind == FrameKind::SilentAttempt;
}

// ReasonFrom tries these against DamageWord. A reason that DamageWord knows but this list lacks
// would be written by CaptureFrameLine and then refused on reading.
constexpr std::array<DamageReason, 6> kDamageReasons = {
    DamageReason::CutShort,       DamageReason::Crc,       DamageReason::WrongFunction,
    DamageReason::WrongByteCount, DamageReason::WrongEcho, DamageReason::TooLong};

// The Parity value is the index, so the letters must stand in the order of the enum. LineFrom
// turns a position in "NOEMS" back into a Parity, so both orders must change together.
const char* ParityLetter(Parity parity) {
    static constexpr const char* kLetters[] = {"N", "O", "E", "M", "S"};
    return kLetters[static_cast<int>(parity)];
}

// Indexed by the enum value as well, so 1.5 stands between 1 and 2. LineFrom compares with the
// same three texts.
const char* StopBitsText(StopBits stop) {
    static constexpr const char* kTexts[] = {"1", "1.5", "2"};
    return kTexts[static_cast<int>(stop)];
}

const char* FlowText(FlowControl flow) {
    static constexpr const char* kTexts[] = {"none", "hardware", "software"};
    return kTexts[static_cast<int>(flow)];
}

const char* LevelText(LineLevel level) {
    return level == LineLevel::Active ? "active" : "inactive";
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Compact JSON has no line breaks of its own, and a line break inside a text is escaped, so one
// record stays one line. QJsonObject sorts its keys, so the fields come out in alphabetical order,
// whatever the order of insertion; the reader finds them by name.
std::string Line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

// --- reading ------------------------------------------------------------------

// A record's problem: thrown inside the reading of one line, caught for it.
struct RecordProblem {
    std::string what;
};

// Being noreturn, it can end a function that returns a value, as in Choice and FrameFrom.
// ReadCapture catches what is thrown and adds the line number.
[[noreturn]] void Refuse(std::string what) {
    throw RecordProblem{std::move(what)};
}

std::string Quoted(const QString& name) {
    return "\"" + name.toStdString() + "\"";
}

// Takes the names allowed for one kind of record, so a new optional field must be added to the
// caller's list as well as read there. The first unknown key ends the reading of the line.
void OnlyKnownFields(const QJsonObject& record, std::initializer_list<const char*> known) {
    for (const QString& key : record.keys()) {
        const bool isKnown = std::any_of(known.begin(), known.end(),
                                         [&key](const char* name) { return key == name; });
        if (!isKnown) Refuse("unknown field " + Quoted(key));
    }
}

QJsonValue Required(const QJsonObject& record, const char* name) {
    const QJsonValue value = record.value(QLatin1String(name));
    // A field set to JSON null is present, not undefined: it passes here and fails the type check
    // in Text or Number instead.
    if (value.isUndefined()) Refuse(Quoted(name) + " is missing");
    return value;
}

std::string Text(const QJsonObject& record, const char* name) {
    const QJsonValue value = Required(record, name);
    if (!value.isString()) Refuse(Quoted(name) + " is not a text");
    return value.toString().toStdString();
}

// A whole number from 0 to max.
uint32_t Number(const QJsonObject& record, const char* name, uint32_t max) {
    const QJsonValue value = Required(record, name);
    const double number = value.toDouble(-1);
    // The range is checked before the cast, because converting a double that does not fit uint32_t
    // is undefined. The last test refuses fractions: 2.5 becomes 2, which differs. A field that is
    // not a number reads as -1 and is refused too.
    if (!value.isDouble() || number < 0 || number > max || number != static_cast<uint32_t>(number))
        Refuse(Quoted(name) + " is not a whole number from 0 to " + std::to_string(max));
    return static_cast<uint32_t>(number);
}

// ISO 8601 with milliseconds and the offset from UTC: "2026-12-18T09:30:05.123+01:00".
int64_t TimeMs(const std::string& text, const char* name) {
    const QString time = Q(text);
    // Qt's ISO parser takes looser forms, such as no offset or a "Z", so the shape is fixed first.
    // The example above has 29 characters: "T" at 10, "." at 19, the sign at 23 and ":" at 26. The
    // size test comes first and guards the indexing.
    const bool shaped = time.size() == 29 && time[10] == u'T' && time[19] == u'.' &&
                        (time[23] == u'+' || time[23] == u'-') && time[26] == u':';
    const QDateTime moment = QDateTime::fromString(time, Qt::ISODateWithMs);
    if (!shaped || !moment.isValid())
        Refuse(Quoted(name) + " is not a time with milliseconds and its UTC offset: " + text);
    // Counted from the epoch in UTC, so times with different offsets compare correctly:
    // 09:30+01:00 equals 08:30+00:00.
    return moment.toMSecsSinceEpoch();
}

std::vector<uint8_t> HexBytes(const std::string& hex) {
    const QByteArray text = QByteArray::fromStdString(hex);
    // QByteArray::fromHex skips characters that are not hexadecimal, so a damaged text would
    // quietly give other bytes; it is refused before decoding. Both cases are taken. An empty text
    // passes and gives no bytes, as the records of a silence need.
    const bool digitsOnly = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
    if (!digitsOnly || text.size() % 2 != 0) Refuse("\"bytes\" is not pairs of hexadecimal digits");
    const QByteArray bytes = QByteArray::fromHex(text);
    return {bytes.begin(), bytes.end()};
}

// Reads the data bits, parity and stop bits that CaptureHeaderLine joins into one text; flow
// control and the two line levels are left for HeaderFrom to set. For "8N1", the first character
// gives 8, "N" is at position 0 of the parities and the rest, "1", is the stop bits.
LineSettings LineFrom(const std::string& line) {
    LineSettings settings;
    const std::string stop = line.size() >= 3 ? line.substr(2) : "";
    const char* const parities = "NOEMS";
    const char* parity = line.size() >= 2 ? std::strchr(parities, line[1]) : nullptr;
    const bool bits = !line.empty() && line[0] >= '5' && line[0] <= '8';
    // strchr also finds the terminating zero of the parities, so a zero character in the text must
    // be refused separately. The tests run from left to right: a text shorter than two characters
    // leaves parity null and ends the test before line[1] is read.
    if (!bits || parity == nullptr || line[1] == '\0' ||
        (stop != "1" && stop != "1.5" && stop != "2"))
        Refuse("\"line\" is not data bits, parity and stop bits such as 8N1: " + line);
    // The enum's value is taken to be the number of bits itself; CaptureHeaderLine prints it the
    // same way.
    settings.dataBits = static_cast<DataBits>(line[0] - '0');
    settings.parity = static_cast<Parity>(parity - parities);
    settings.stopBits = stop == "1"   ? StopBits::One
                        : stop == "2" ? StopBits::Two
                                      : StopBits::OnePointFive;
    return settings;
}

// Maps a text field to its value by exact, case-sensitive match. When nothing matches, the message
// lists the allowed words from the same table, so it cannot fall out of step with them.
template <typename T, size_t N>
T Choice(const QJsonObject& record, const char* name,
         const std::array<std::pair<const char*, T>, N>& choices) {
    const std::string text = Text(record, name);
    for (const auto& [word, value] : choices)
        if (text == word) return value;
    std::string words;
    for (const auto& choice : choices)
        words += (words.empty() ? "" : ", ") + std::string(choice.first);
    Refuse(Quoted(name) + " is none of " + words + ": " + text);
}

CaptureHeader HeaderFrom(const QJsonObject& record) {
    // Tested before anything else, so a file of another kind gets this message rather than one
    // about an unknown field. A missing format, or one that is not a text, reads as an empty
    // string and is refused here too.
    if (record.value(QLatin1String("format")).toString() != QLatin1String(kCaptureFormat))
        Refuse(std::string("the first line is not the header of a capture (\"format\":\"") +
               kCaptureFormat + "\")");
    OnlyKnownFields(record, {"format", "version", "tool", "started", "port", "baud", "line", "flow",
                             "dtr", "rts", "adapter"});
    const uint32_t version = Number(record, "version", 1000);
    if (version != kCaptureVersion)
        Refuse("version " + std::to_string(version) + " is not the version this program reads (" +
               std::to_string(kCaptureVersion) + ")");
    CaptureHeader header;
    header.tool = Text(record, "tool");
    header.started = Text(record, "started");
    // Called only to refuse a malformed time; the header keeps the text as written, and the number
    // is dropped.
    TimeMs(header.started, "started");
    header.port = Text(record, "port");
    header.baud = Number(record, "baud", 4000000);
    header.line = LineFrom(Text(record, "line"));
    constexpr std::array<std::pair<const char*, FlowControl>, 3> kFlows = {
        {{"none", FlowControl::None},
         {"hardware", FlowControl::Hardware},
         {"software", FlowControl::Software}}};
    header.line.flowControl = Choice(record, "flow", kFlows);
    constexpr std::array<std::pair<const char*, LineLevel>, 2> kLevels = {
        {{"inactive", LineLevel::Inactive}, {"active", LineLevel::Active}}};
    header.line.dtr = Choice(record, "dtr", kLevels);
    header.line.rts = Choice(record, "rts", kLevels);
    header.adapter = Text(record, "adapter");
    return header;
}

// "sent" is skipped although it is in the table: a request is told by its "dir", never by an
// outcome. The message spells out the words by hand, so a new kind must be added there too.
FrameKind ReceivedKind(const std::string& outcome) {
    for (const KindWord& entry : kKindWords)
        if (entry.kind != FrameKind::Request && outcome == entry.word) return entry.kind;
    Refuse(
        "\"outcome\" is none of good, damaged, exception, echo, late reply, silent attempt, no "
        "reply: " +
        outcome);
}

DamageReason ReasonFrom(const std::string& reason) {
    for (DamageReason known : kDamageReasons)
        if (reason == DamageWord(known)) return known;
    Refuse(
        "\"reason\" is none of cut short, bad CRC, wrong function, wrong byte count, wrong "
        "echo, too long: " +
        reason);
}

// FrameFrom has already filled in the time and bytes, and the kind is still the default, Request.
// Both optional fields keep their defaults when absent, matching CaptureFrameLine, which leaves
// them out for 0 and false.
CaptureFrame RequestFrom(const QJsonObject& record, CaptureFrame frame) {
    OnlyKnownFields(record, {"time", "dir", "bytes", "stray", "unlock"});
    if (frame.bytes.empty()) Refuse("a request without bytes");
    if (record.contains(QLatin1String("stray")))
        frame.strayBytes = static_cast<uint16_t>(Number(record, "stray", 0xFFFF));
    if (record.contains(QLatin1String("unlock"))) {
        if (Text(record, "unlock") != "masked") Refuse("\"unlock\" is not \"masked\"");
        frame.unlockMasked = true;
    }
    return frame;
}

CaptureFrame ReceivedFrom(const QJsonObject& record, CaptureFrame frame) {
    OnlyKnownFields(record, {"time", "dir", "bytes", "outcome", "reason", "code", "first"});
    frame.kind = ReceivedKind(Text(record, "outcome"));
    const bool damaged = frame.kind == FrameKind::DamagedReply;
    const bool exception = frame.kind == FrameKind::ExceptionReply;
    // A field that does not fit the outcome is refused rather than ignored. The lines after these
    // two tests then demand "reason" for a damaged reply and "code" for an exception.
    if (record.contains(QLatin1String("reason")) && !damaged)
        Refuse("\"reason\" belongs to a damaged reply only");
    if (record.contains(QLatin1String("code")) && !exception)
        Refuse("\"code\" belongs to an exception reply only");
    if (damaged) frame.damage = ReasonFrom(Text(record, "reason"));
    if (exception) frame.exceptionCode = static_cast<uint8_t>(Number(record, "code", 255));
    // A silence must have no bytes and any other outcome must have some; the two sides differ
    // exactly when that rule is broken, in either direction.
    if (Silence(frame.kind) != frame.bytes.empty())
        Refuse(frame.bytes.empty() ? "a reply without bytes" : "a no-reply record with bytes");
    if (record.contains(QLatin1String("first"))) {
        if (Silence(frame.kind)) Refuse("\"first\" belongs to a frame with bytes");
        frame.firstByteMs = Number(record, "first", 3600000);
    }
    return frame;
}

// Reads what both directions share, then hands the half-filled frame on by "dir". The allowed
// fields differ by direction, so unknown ones are noticed only after time, bytes and "dir" have
// passed.
CaptureFrame FrameFrom(const QJsonObject& record) {
    CaptureFrame frame;
    frame.time = Text(record, "time");
    frame.msSinceEpoch = TimeMs(frame.time, "time");
    frame.bytes = HexBytes(Text(record, "bytes"));
    const std::string dir = Text(record, "dir");
    if (dir == "tx") return RequestFrom(record, std::move(frame));
    if (dir == "rx") return ReceivedFrom(record, std::move(frame));
    Refuse("\"dir\" is neither tx nor rx: " + dir);
}

QJsonObject ObjectOf(const QByteArray& line) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoded only to learn whether the bytes are valid UTF-8; the JSON parser below reads the
    // original bytes.
    [[maybe_unused]] const QString text = utf8.decode(line);
    if (utf8.hasError()) Refuse("not UTF-8 text");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError)
        Refuse("not JSON: " + error.errorString().toStdString() + " at character " +
               std::to_string(error.offset + 1));
    if (!document.isObject()) Refuse("not a JSON object");
    return document.object();
}

// The lines of the file with their numbers; the last one without its "\n"
// was cut off, unless the file ends with one.
struct FileLine {
    size_t number;
    QByteArray bytes;
    bool ended;
};

std::vector<FileLine> LinesOf(const QByteArray& bytes) {
    std::vector<FileLine> lines;
    qsizetype start = 0;
    size_t number = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        const bool ended = end >= 0;
        QByteArray line = bytes.mid(start, (ended ? end : bytes.size()) - start);
        if (line.endsWith('\r')) line.chop(1);
        lines.push_back({++number, std::move(line), ended});
        start = ended ? end + 1 : bytes.size();
    }
    return lines;
}

// Cuts "09:30:05.123" out of a full time: 12 characters from position 11, hence the 23 needed. A
// shorter text is returned whole.
std::string ClockTime(const std::string& time) {
    return time.size() >= 23 ? time.substr(11, 12) : time;
}

}  // namespace

// Two upper-case digits a byte, the high half first: 0xC5 gives "C5". HexBytes reverses it.
std::string CaptureHex(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// A write of one register, 1000: address, 16, 03 E8, 00 01, 02, the code, CRC.
std::vector<uint8_t> UnlockMasked(const std::vector<uint8_t>& request) {
    constexpr size_t kUnlockWriteLength = 11;
    // The length is tested first, which keeps the indexing below within the frame. Bytes 2 and 3
    // joined, 03 E8, make 1000. Neither the address nor the value is looked at, so the write is
    // masked for any unit and whatever code it carries.
    const bool unlock = request.size() == kUnlockWriteLength && request[1] == kFnWriteMultiple &&
                        (request[2] << 8 | request[3]) == reg::kWriteUnlock && request[4] == 0 &&
                        request[5] == 1 && request[6] == 2;
    if (!unlock) return request;
    std::vector<uint8_t> masked = request;
    // The value is cleared before the CRC is computed, since the CRC covers the nine bytes in
    // front of it, these two included.
    masked[7] = masked[8] = 0;
    const uint16_t crc = ModbusCrc16(masked.data(), 9);  // the low byte first on the wire
    masked[9] = static_cast<uint8_t>(crc >> 8);
    masked[10] = static_cast<uint8_t>(crc);
    return masked;
}

std::string CaptureOutcomeWord(FrameKind kind) {
    for (const KindWord& entry : kKindWords)
        if (entry.kind == kind) return entry.word;
    return "";
}

std::string CaptureHeaderLine(const CaptureHeader& header) {
    const LineSettings& line = header.line;
    QJsonObject record{
        {"format", QLatin1String(kCaptureFormat)},
        {"version", kCaptureVersion},
        {"tool", Q(header.tool)},
        {"started", Q(header.started)},
        {"port", Q(header.port)},
        {"baud", static_cast<double>(header.baud)},
        {"line", Q(std::to_string(static_cast<int>(line.dataBits)) + ParityLetter(line.parity) +
                   StopBitsText(line.stopBits))},
        {"flow", QLatin1String(FlowText(line.flowControl))},
        {"dtr", QLatin1String(LevelText(line.dtr))},
        {"rts", QLatin1String(LevelText(line.rts))},
        {"adapter", Q(header.adapter)},
    };
    return Line(record);
}

// Writes the bytes as it gets them: masking is the caller's part, through UnlockMasked, and
// unlockMasked only adds the note. Optional fields are left out when they say nothing, and
// ReceivedFrom relies on "reason" and "code" appearing only with their own kind.
std::string CaptureFrameLine(const CaptureFrame& frame) {
    QJsonObject record{{"time", Q(frame.time)},
                       {"dir", frame.kind == FrameKind::Request ? "tx" : "rx"},
                       {"bytes", Q(CaptureHex(frame.bytes))}};
    if (frame.kind == FrameKind::Request) {
        if (frame.strayBytes > 0) record.insert("stray", frame.strayBytes);
        if (frame.unlockMasked) record.insert("unlock", "masked");
        return Line(record);
    }
    // The temporary string lives until the end of this statement, and insert has by then copied
    // the text into the record.
    record.insert("outcome", QLatin1String(CaptureOutcomeWord(frame.kind).c_str()));
    if (frame.kind == FrameKind::DamagedReply) record.insert("reason", Q(DamageWord(frame.damage)));
    if (frame.kind == FrameKind::ExceptionReply) record.insert("code", frame.exceptionCode);
    if (frame.firstByteMs) record.insert("first", static_cast<double>(*frame.firstByteMs));
    return Line(record);
}

// Each line is read on its own: a problem is noted and reading goes on, so one pass reports the
// bad lines together. After a bad header the frames are still read and the header keeps its
// defaults, so callers must look at problems before using the contents.
CaptureContents ReadCapture(const QByteArray& bytes) {
    CaptureContents contents;
    const std::vector<FileLine> lines = LinesOf(bytes);
    if (lines.empty()) {
        contents.problems.push_back({1, "the file is empty: no header"});
        return contents;
    }
    // The frame before, by its place in `frames`, and its line in the file.
    std::optional<size_t> previous;
    size_t previousLine = 0;
    for (const FileLine& line : lines) {
        try {
            if (line.bytes.trimmed().isEmpty()) {
                // A blank line within the file is a problem, but blank leftovers after the last
                // "\n" are passed over.
                if (line.ended) Refuse("an empty line");
                continue;
            }
            QJsonObject record;
            try {
                record = ObjectOf(line.bytes);
            } catch (const RecordProblem&) {
                // A record cut off in the middle: the file ends without its "\n".
                if (!line.ended) Refuse("the file ends in the middle of this record (truncated)");
                throw;
            }
            if (line.number == 1) {
                contents.header = HeaderFrom(record);
                continue;
            }
            CaptureFrame frame = FrameFrom(record);
            // Equal times pass. The comparison is with the last frame accepted, so a refused one
            // does not move the mark: after 05.200, both 05.100 and 05.150 are refused, and 05.250
            // is taken.
            if (previous && frame.msSinceEpoch < contents.frames[*previous].msSinceEpoch)
                Refuse("its time " + ClockTime(frame.time) + " is earlier than line " +
                       std::to_string(previousLine) + "'s " +
                       ClockTime(contents.frames[*previous].time) +
                       ": the records are out of order");
            contents.frames.push_back(std::move(frame));
            previous = contents.frames.size() - 1;
            previousLine = line.number;
        } catch (const RecordProblem& problem) {
            contents.problems.push_back({line.number, problem.what});
        }
    }
    return contents;
}

// With 25 problems and a limit of 20, it gives 20 lines and then "and 5 more lines".
std::string CaptureProblemsText(const std::vector<CaptureProblem>& problems, size_t limit) {
    std::string text;
    for (size_t i = 0; i < problems.size() && i < limit; ++i)
        text += "line " + std::to_string(problems[i].line) + ": " + problems[i].what + "\n";
    if (problems.size() > limit)
        text += "and " + std::to_string(problems.size() - limit) + " more lines\n";
    return text;
}
