// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/unit_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "unit/display_text.h"
#include "unit/time_stamp.h"

namespace {

// Turns a UnitReport into a readable text and into JSON, and reads the JSON back into a report.
// Both outputs take their settings from kSettings, so an entry added there shows up in them and in
// the reader. An empty optional stands for something that was not read: the text says so,
// MissingFromReport lists it, and the JSON carries null. On the way back small helpers fetch one
// key each and report a wrong kind or range through Bad, which throws with the path of the value.
constexpr const char* kReportKind = "vantrel-unit-report";
// ReadReportJson accepts exactly this number, so raising it makes files already saved unreadable
// unless the reader learns both.
constexpr int kReportFormat = 1;
constexpr const char* kNotRead = "not read";
constexpr const char* kNotOnType = "not on this unit type";
// Has no colons, which Windows does not allow in file names.
constexpr const char* kNameTimeFormat = "yyyyMMdd-HHmmss";

// The settings in the order of the text report.
std::array<const SettingEntry*, kSettingCount> InReportOrder() {
    // The pointers lead into kSettings, which lives for the whole run, so the array can be handed
    // out by value.
    std::array<const SettingEntry*, kSettingCount> order{};
    std::ranges::transform(kSettings, order.begin(), [](const SettingEntry& e) { return &e; });
    std::ranges::stable_sort(order, {}, &SettingEntry::reportLine);
    return order;
}

std::string PlainText(uint16_t value) {
    return std::to_string(value);
}

// Identity fields in the order of the text report.
struct IdentityLine {
    const char* name;
    // An empty result means the field was not read.
    std::function<std::optional<std::string>(const UnitReport&)> text;
};

template <typename T, typename F>
std::optional<std::string> Mapped(const std::optional<T>& value, F f) {
    // Calls f only on a value that is there, so formatters such as WordToHex need no notion of a
    // missing one.
    if (!value) return std::nullopt;
    return f(*value);
}

// ReportText and MissingFromReport both walk this list, so a field shown as not read is also
// counted as missing, under the same name.
const std::array<IdentityLine, 4> kIdentity = {{
    {"Serial number", [](const UnitReport& r) { return r.serialNumber; }},
    {"Unit type",
     [](const UnitReport& r) {
         return Mapped(r.unitType, [](uint16_t t) { return PlainText(t); });
     }},
    {"Firmware version",
     [](const UnitReport& r) { return Mapped(r.firmwareVersion, FirmwareVersionText); }},
    {"Configuration checksum", [](const UnitReport& r) { return Mapped(r.configCrc, WordToHex); }},
}};

// Characters, not bytes, so that a "°" keeps the column.
size_t Utf8Length(const std::string& text) {
    size_t length = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: the two bytes of "°",
    // C2 B0, add one.
    for (char c : text) length += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return length;
}

std::string Line(const std::string& name, const std::string& value) {
    constexpr size_t kValueColumn = 34;
    std::string line = "  " + name + ":";
    // Pads to column 34, but with at least one space for a longer name. "  Port:" has 7 characters
    // and gets 27 spaces; a name that already fills 40 gets one.
    line.append(std::max<size_t>(kValueColumn, Utf8Length(line) + 1) - Utf8Length(line), ' ');
    return line + value + "\n";
}

std::string WithName(const std::string& field, const IoState& io) {
    return io.name.empty() ? field : field + " " + io.name;
}

// The fields in the order of the tab; the inputs and outputs with the names
// the unit gives them.
std::string InformationText(const InfoSnapshot& s) {
    std::string text;
    size_t input = 0;
    size_t output = 0;
    for (const SnapshotField& field : SnapshotFields(s, s.temperatureUnit)) {
        std::string name = field.name;
        // The nth field starting with "DigIn " takes the name of input n. The counter is not
        // checked, so SnapshotFields must not yield more such fields than the snapshot has inputs;
        // the same holds for the outputs below.
        if (name.rfind("DigIn ", 0) == 0) name = WithName(name, s.inputs[input++]);
        if (name.rfind("DigOut ", 0) == 0) name = WithName(name, s.outputs[output++]);
        // Skips the line of a unit without pressure compensation, whatever text the field carries.
        if (name == "Pressure Correction" && !s.pressureCorrection) continue;
        text += Line(name, field.value);
    }
    return text;
}

// --- JSON --------------------------------------------------------------------

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

template <typename T, typename F>
QJsonValue JsonOf(const std::optional<T>& value, F f) {
    // Both branches are made QJsonValue so that the conditional has one type, whatever f returns.
    return value ? QJsonValue(f(*value)) : QJsonValue(QJsonValue::Null);
}

// JSON has no not-a-number or infinity; those travel as the texts the tab shows.
QJsonValue SingleJson(float x) {
    // Widening to double is exact, so SingleAt gets the same single back when it narrows the
    // number again.
    if (std::isfinite(x)) return static_cast<double>(x);
    // SingleAt knows these texts by their exact spelling, so a change to how FormatReal writes
    // them has to be made there as well.
    return Q(FormatReal(0, 1, x));
}

QJsonArray StringArray(const auto& texts) {
    QJsonArray array;
    for (const std::string& text : texts) array.append(Q(text));
    return array;
}

QJsonArray IoArray(const auto& states) {
    QJsonArray array;
    for (const IoState& io : states)
        array.append(QJsonObject{{"name", Q(io.name)}, {"state", Q(io.state)}});
    return array;
}

QJsonObject InformationJson(const InfoSnapshot& s) {
    // InformationFrom reads these same keys and requires them, so a key renamed here must be
    // renamed there, and files already saved would then be refused.
    QJsonObject o{
        {"serial_number", Q(s.serialNumber)},
        {"version", Q(s.version)},
        {"tick_ms", Q(s.tick)},
        {"packet_count", Q(s.packetCount)},
        {"update_count", Q(s.updateCount)},
        {"temperature", Q(s.temperature)},
        {"temperature_unit", Q(s.temperatureUnit)},
        {"frequency_hz", StringArray(s.frequency)},
        {"pulse_count", StringArray(s.pulseCount)},
        {"inputs", IoArray(s.inputs)},
        {"outputs", IoArray(s.outputs)},
        {"analog_ma", StringArray(s.analog)},
    };
    // The key is left out when there is no value, not written as null; the reader tests for its
    // presence.
    if (s.pressureCorrection) o["pressure_correction"] = Q(*s.pressureCorrection);
    return o;
}

QJsonValue SettingJson(const SettingEntry& entry, const std::optional<uint32_t>& value) {
    if (!value) return QJsonValue(QJsonValue::Null);
    // The stored value is the single's bit pattern, so it has to be decoded before it can be
    // written as a number.
    if (entry.width == RegisterWidth::Single) return SingleJson(SingleOf(*value));
    // perJsonUnit is a double, so the division keeps the fraction: a timeout of 1050 hundredths is
    // written as 10.5. SettingsFrom multiplies by the same factor.
    return *value / entry.perJsonUnit;
}

QJsonObject SettingsJson(const UnitReport& report) {
    QJsonObject o;
    // A setting the unit type lacks gets no key, while one that exists but was not read gets null.
    // Both come back empty, and the unit type tells them apart.
    for (const SettingEntry& entry : kSettings)
        if (UnitTypeHas(entry.types, report.unitType))
            o[entry.jsonKey] = SettingJson(entry, report.settings[entry.id]);
    return o;
}

// Reading back: every value is checked for its kind and range.
[[noreturn]] void Bad(const QString& where, const char* what) {
    // The path goes in front, as in "settings.debounce_ms: out of range". Since this does not
    // return, callers go on as if the value were good, and SingleAt can end on it without a
    // return.
    throw ReportFormatError((where + ": " + what).toStdString());
}

QJsonObject ObjectAt(const QJsonObject& o, const char* key, const QString& where) {
    // A missing key gives an undefined value, which is no object either, so it fails here as well.
    const QJsonValue v = o.value(key);
    if (!v.isObject()) Bad(where + "." + key, "not an object");
    return v.toObject();
}

std::string StringAt(const QJsonObject& o, const char* key, const QString& where) {
    const QJsonValue v = o.value(key);
    // The key must be there: null and absent are refused too. OptionalStringAt is the one to use
    // where they are allowed.
    if (!v.isString()) Bad(where + "." + key, "not a text");
    return v.toString().toStdString();
}

// A whole number from 0 to max once multiplied by `scale`; null or absent: empty.
std::optional<uint32_t> NumberAt(const QJsonObject& o, const char* key, const QString& where,
                                 double max, double scale = 1) {
    const QJsonValue v = o.value(key);
    if (v.isNull() || v.isUndefined()) return std::nullopt;
    if (!v.isDouble()) Bad(where + "." + key, "not a number");
    const double scaled = v.toDouble() * scale;
    const double whole = std::round(scaled);
    // The tolerance absorbs the rounding of decimal fractions: 10.55 s times 100 may miss 1055 by
    // a hair and still passes, while 10.555 s gives 1055.5 and is refused. The range is tested
    // before the cast below, since converting a double that does not fit uint32_t is undefined.
    if (std::fabs(scaled - whole) > 1e-6 || whole < 0 || whole > max)
        Bad(where + "." + key, "out of range");
    return static_cast<uint32_t>(whole);
}

std::optional<float> SingleAt(const QJsonObject& o, const char* key, const QString& where) {
    const QJsonValue v = o.value(key);
    if (v.isNull() || v.isUndefined()) return std::nullopt;
    if (v.isDouble()) return static_cast<float>(v.toDouble());
    // For a value that is no text, such as a list or true, this gives an empty string, which
    // matches none of the spellings and ends in Bad.
    const QString text = v.toString();
    if (text == "Nan") return NAN;
    if (text == "+Inf") return INFINITY;
    if (text == "-Inf") return -INFINITY;
    Bad(where + "." + key, "not a number");
}

template <size_t N>
std::array<std::string, N> StringsAt(const QJsonObject& o, const char* key, const QString& where) {
    const QJsonValue v = o.value(key);
    // N comes from the unit's fixed number of channels, inputs or outputs. A list that is too
    // short is refused and not padded, so no entry can slip to another channel.
    if (!v.isArray() || v.toArray().size() != static_cast<qsizetype>(N))
        Bad(where + "." + key, "not a list of the right length");
    std::array<std::string, N> texts;
    for (size_t i = 0; i < N; ++i) {
        const QJsonValue item = v.toArray().at(static_cast<qsizetype>(i));
        if (!item.isString()) Bad(where + "." + key, "holds a value that is not a text");
        texts[i] = item.toString().toStdString();
    }
    return texts;
}

template <size_t N>
std::array<IoState, N> IoAt(const QJsonObject& o, const char* key, const QString& where) {
    const QJsonValue v = o.value(key);
    if (!v.isArray() || v.toArray().size() != static_cast<qsizetype>(N))
        Bad(where + "." + key, "not a list of the right length");
    std::array<IoState, N> states;
    for (size_t i = 0; i < N; ++i) {
        const QJsonValue item = v.toArray().at(static_cast<qsizetype>(i));
        if (!item.isObject()) Bad(where + "." + key, "holds a value that is not an object");
        // Names the element, counted from 0, so an error reads "information.inputs[2].name: not a
        // text".
        const QString at = where + "." + key + "[" + QString::number(i) + "]";
        states[i] = {StringAt(item.toObject(), "name", at), StringAt(item.toObject(), "state", at)};
    }
    return states;
}

InfoSnapshot InformationFrom(const QJsonObject& o) {
    const QString at = "information";
    InfoSnapshot s;
    s.serialNumber = StringAt(o, "serial_number", at);
    s.version = StringAt(o, "version", at);
    s.tick = StringAt(o, "tick_ms", at);
    s.packetCount = StringAt(o, "packet_count", at);
    s.updateCount = StringAt(o, "update_count", at);
    s.temperature = StringAt(o, "temperature", at);
    s.temperatureUnit = StringAt(o, "temperature_unit", at);
    s.frequency = StringsAt<reg::kChannels>(o, "frequency_hz", at);
    s.pulseCount = StringsAt<reg::kChannels>(o, "pulse_count", at);
    s.inputs = IoAt<reg::kDigitalInputs>(o, "inputs", at);
    s.outputs = IoAt<reg::kDigitalOutputs>(o, "outputs", at);
    s.analog = StringsAt<reg::kAnalogInputs>(o, "analog_ma", at);
    // Only an absent key means no pressure correction; a key that is present must hold a text, and
    // null is refused.
    if (o.contains("pressure_correction"))
        s.pressureCorrection = StringAt(o, "pressure_correction", at);
    return s;
}

UnitSettings SettingsFrom(const QJsonObject& o) {
    UnitSettings settings;
    // Goes through all settings whatever the unit type: a key the file does not have leaves its
    // setting empty.
    for (const SettingEntry& entry : kSettings) {
        if (entry.width == RegisterWidth::Single) {
            const std::optional<float> value = SingleAt(o, entry.jsonKey, "settings");
            // Kept as bits again, the form in which UnitSettings holds a single.
            if (value) settings[entry.id] = SingleBits(*value);
        } else {
            // The limit applies after scaling, in register units: a timeout of 655.35 s becomes
            // 65535 and just fits, 655.36 s does not.
            settings[entry.id] = NumberAt(o, entry.jsonKey, "settings", 0xFFFF, entry.perJsonUnit);
        }
    }
    return settings;
}

std::optional<std::string> OptionalStringAt(const QJsonObject& o, const char* key,
                                            const QString& where) {
    const QJsonValue v = o.value(key);
    if (v.isNull() || v.isUndefined()) return std::nullopt;
    return StringAt(o, key, where);
}

std::optional<uint16_t> HexWordAt(const QJsonObject& o, const char* key, const QString& where) {
    const auto text = OptionalStringAt(o, key, where);
    if (!text) return std::nullopt;
    bool ok = false;
    const uint value = Q(*text).toUInt(&ok, 16);
    // Four characters in base 16 cannot exceed 0xFFFF, so the cast below loses nothing: "00FF"
    // gives 255.
    if (!ok || text->size() != 4) Bad(where + "." + key, "not four hexadecimal digits");
    return static_cast<uint16_t>(value);
}

}  // namespace

UnitSettings ReportedSettings(const UnitState& state) {
    UnitSettings settings;
    // Copies by unit type, so a value the state holds for a setting this type lacks does not get
    // into the report.
    for (const SettingEntry& entry : kSettings)
        if (UnitTypeHas(entry.types, state.identity.unitType))
            settings[entry.id] = state.settings[entry.id].value;
    return settings;
}

std::vector<std::string> MissingFromReport(const UnitReport& report) {
    std::vector<std::string> missing;
    for (const IdentityLine& line : kIdentity)
        if (!line.text(report)) missing.push_back(line.name);
    // Without the unit type, the settings that depend on it cannot be known.
    if (!report.unitType) missing.push_back("settings that depend on the unit type");
    // With the type unknown, UnitTypeHas lets through only the settings common to all units, so
    // those that depend on it are covered by the one item above and not listed singly.
    for (const SettingEntry* entry : InReportOrder())
        if (UnitTypeHas(entry->types, report.unitType) && !report.settings[entry->id])
            missing.push_back(entry->reportLabel);
    if (!report.information) missing.push_back("Information tab");
    return missing;
}

std::string DefaultReportName(const UnitReport& report) {
    const std::string time = report.takenAt.toString(kNameTimeFormat).toStdString();
    // A serial number of 001234-56789B read on 16 December 2026 at 21:30:05 gives
    // "001234-56789B-20261216-213005".
    return report.serialNumber.value_or("unknown-serial") + "-" + time;
}

std::string ReportText(const UnitReport& report) {
    std::string text = "Vantrel unit report\n\n";
    const std::vector<std::string> missing = MissingFromReport(report);
    // The list of gaps goes ahead of everything else, so a reader sees that the report is
    // incomplete before using its values.
    if (!missing.empty()) {
        text += "INCOMPLETE: " + std::to_string(missing.size()) + " item" +
                (missing.size() == 1 ? "" : "s") + " could not be read:\n";
        for (const std::string& name : missing) text += "  - " + name + "\n";
        text += "\n";
    }
    text += Line("Taken", TimeStampText(report.takenAt));
    text += Line("Tool version", report.toolVersion);
    text += Line("Port", report.port + " at " + std::to_string(report.baud) + " baud");
    if (!report.adapter.empty()) text += Line("Adapter", report.adapter);

    text += "\nUnit\n";
    for (const IdentityLine& line : kIdentity)
        text += Line(line.name, line.text(report).value_or(kNotRead));

    text += "\nSettings, as the unit holds them\n";
    for (const SettingEntry* entry : InReportOrder()) {
        const std::optional<uint32_t>& value = report.settings[entry->id];
        // "Not on this unit type" is said only when the type is known. With an unknown type, a
        // setting that depends on it falls through to its value, or to "not read" when there is
        // none.
        const bool exists = UnitTypeHas(entry->types, report.unitType);
        text += Line(entry->reportLabel, !exists && report.unitType ? kNotOnType
                                         : value                    ? entry->reportText(*value)
                                                                    : kNotRead);
    }

    text += "\nInformation tab\n";
    text += report.information ? InformationText(*report.information) : Line("Values", kNotRead);
    return text;
}

QByteArray ReportJson(const UnitReport& report) {
    // The firmware version goes out as a double because QJsonValue's int is signed and 32 bits
    // wide; a double holds every uint32_t exactly. An empty field becomes null through JsonOf.
    const QJsonObject unit{
        {"type", JsonOf(report.unitType, [](uint16_t t) { return static_cast<int>(t); })},
        {"serial_number", JsonOf(report.serialNumber, Q)},
        {"firmware_version",
         JsonOf(report.firmwareVersion, [](uint32_t v) { return static_cast<double>(v); })},
        {"config_checksum", JsonOf(report.configCrc, [](uint16_t c) { return Q(WordToHex(c)); })},
    };
    // The baud rate is widened to double for the same reason as the firmware version, and an empty
    // adapter name is written as null, which the reader turns back into an empty name.
    const QJsonObject root{
        {"report", kReportKind},
        {"format", kReportFormat},
        {"taken_at", Q(TimeStampText(report.takenAt))},
        {"tool_version", Q(report.toolVersion)},
        {"port", Q(report.port)},
        {"baud", static_cast<double>(report.baud)},
        {"adapter", report.adapter.empty() ? QJsonValue(QJsonValue::Null) : Q(report.adapter)},
        {"unit", unit},
        {"settings", SettingsJson(report)},
        {"information", report.information ? QJsonValue(InformationJson(*report.information))
                                           : QJsonValue(QJsonValue::Null)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

UnitReport ReadReportJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw ReportFormatError("not JSON: " + error.errorString().toStdString());
    // A document that is a list gives an empty object here, so it fails the check of the report
    // kind below.
    const QJsonObject root = document.object();
    // Kind and format are checked before any field, so a foreign file gets a plain message and not
    // a complaint about some missing key.
    if (root.value("report").toString() != kReportKind)
        throw ReportFormatError("not a Vantrel unit report");
    // A missing format, or one that is not a number, reads as 0 and is refused like an unknown
    // one.
    if (root.value("format").toInt() != kReportFormat)
        throw ReportFormatError("a report format this tool does not know");

    UnitReport report;
    report.takenAt = QDateTime::fromString(Q(StringAt(root, "taken_at", "report")), Qt::ISODate);
    // fromString does not throw on bad text but returns an invalid QDateTime, so the check has to
    // be made here.
    if (!report.takenAt.isValid()) Bad("report.taken_at", "not a date and time");
    report.toolVersion = StringAt(root, "tool_version", "report");
    report.port = StringAt(root, "port", "report");
    // A missing rate becomes 0, whereas a missing port or tool version is an error.
    report.baud = NumberAt(root, "baud", "report", 0xFFFFFFFF).value_or(0);
    // Reports of earlier versions name no adapter.
    report.adapter = OptionalStringAt(root, "adapter", "report").value_or("");

    const QJsonObject unit = ObjectAt(root, "unit", "report");
    // The limit of 0xFFFF is what keeps the cast below from cutting the number.
    if (const auto type = NumberAt(unit, "type", "unit", 0xFFFF))
        report.unitType = static_cast<uint16_t>(*type);
    report.serialNumber = OptionalStringAt(unit, "serial_number", "unit");
    report.firmwareVersion = NumberAt(unit, "firmware_version", "unit", 0xFFFFFFFF);
    report.configCrc = HexWordAt(unit, "config_checksum", "unit");
    // The settings object itself must be there, though each key inside it may be missing.
    report.settings = SettingsFrom(ObjectAt(root, "settings", "report"));
    // Null, an absent key or any other kind of value leaves the information empty; once it is an
    // object, its contents are checked in full.
    if (root.value("information").isObject())
        report.information = InformationFrom(root.value("information").toObject());
    return report;
}
