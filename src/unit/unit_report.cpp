// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/unit_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <cmath>
#include <functional>

#include "unit/display_text.h"
#include "unit/time_stamp.h"

namespace {

constexpr const char* kReportKind = "vantrel-unit-report";
constexpr int kReportFormat = 1;
constexpr const char* kNotRead = "not read";
constexpr const char* kNotOnType = "not on this unit type";
constexpr const char* kNameTimeFormat = "yyyyMMdd-HHmmss";

constexpr std::array<uint32_t, 7> kBaud422Rates = {2400, 4800, 9600, 19200, 38400, 57600, 115200};

std::string BitList(uint16_t mask, const char* stem, int bits) {
    std::string list;
    for (int i = 0; i < bits; ++i) {
        if ((mask >> i & 1u) == 0) continue;
        if (!list.empty()) list += ", ";
        list += std::string(stem) + " " + std::to_string(i + 1);
    }
    return (list.empty() ? "none" : list) + " (mask " + WordToHex(mask) + ")";
}

std::string InputInversionText(uint16_t mask) {
    return BitList(mask, "DigIn", reg::kDigitalInputs);
}
std::string OutputInversionText(uint16_t mask) {
    return BitList(mask, "DigOut", reg::kDigitalOutputs);
}
std::string SecondsText(uint16_t hundredths) {
    return FormatReal(0, 2, hundredths / 100.0) + " s";
}
std::string MillisecondsText(uint16_t ms) {
    return std::to_string(ms) + " ms";
}
std::string Baud422Text(uint16_t code) {
    const uint32_t rate = Baud422Rate(code);
    return (rate != 0 ? std::to_string(rate) + " baud" : "no rate") + " (code " +
           std::to_string(code) + ")";
}
std::string ChannelText(uint16_t source) {
    return source == 0 ? "Disabled" : std::to_string(source);
}
std::string PlainText(uint16_t value) {
    return std::to_string(value);
}

// A 16-bit setting: its JSON key, its name in the text report, where it lies
// in the struct, which units have it, its text with its unit, and how many
// units of the register make one unit of the JSON value.
struct WordSetting {
    const char* key;
    const char* name;
    std::optional<uint16_t> UnitSettings::*member;
    SettingNeeds needs;
    std::string (*text)(uint16_t);
    double perJsonUnit;
};

const std::array<WordSetting, 9> kWordSettings = {{
    {"digin_inversion_mask", "Digital input inversion", &UnitSettings::digInInvertMask,
     SettingNeeds::Any, InputInversionText, 1},
    {"digout_inversion_mask", "Digital output inversion", &UnitSettings::digOutInvertMask,
     SettingNeeds::Any, OutputInversionText, 1},
    {"fwd_rev_timeout_s", "Fwd/Rev timeout", &UnitSettings::fwdRevTimeout, SettingNeeds::Any,
     SecondsText, 100},
    {"slave_address", "Modbus slave address", &UnitSettings::slaveAddress, SettingNeeds::Any,
     PlainText, 1},
    {"debounce_ms", "SS debounce", &UnitSettings::debounceMs, SettingNeeds::Debounce,
     MillisecondsText, 1},
    {"rs422_485_baud_code", "RS422/485 baud rate", &UnitSettings::baud422Code,
     SettingNeeds::Extended, Baud422Text, 1},
    {"pressure_source_channel", "Pressure source channel", &UnitSettings::pcorSource,
     SettingNeeds::Extended, ChannelText, 1},
    {"pressure_source_slave", "Pressure source slave address", &UnitSettings::pcorSlave,
     SettingNeeds::Extended, PlainText, 1},
    {"pressure_source_register", "Pressure source register", &UnitSettings::pcorRegister,
     SettingNeeds::Extended, PlainText, 1},
}};

// The pressures of the range, in the units of the pressure source.
struct FloatSetting {
    const char* key;
    const char* name;
    std::optional<float> UnitSettings::*member;
};

const std::array<FloatSetting, 2> kFloatSettings = {{
    {"pressure_at_4ma", "Pressure at 4 mA", &UnitSettings::pressureAt4mA},
    {"pressure_at_20ma", "Pressure at 20 mA", &UnitSettings::pressureAt20mA},
}};

// Identity fields in the order of the text report.
struct IdentityLine {
    const char* name;
    std::function<std::optional<std::string>(const UnitReport&)> text;
};

template <typename T, typename F>
std::optional<std::string> Mapped(const std::optional<T>& value, F f) {
    if (!value) return std::nullopt;
    return f(*value);
}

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
    for (char c : text) length += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return length;
}

std::string Line(const std::string& name, const std::string& value) {
    constexpr size_t kValueColumn = 34;
    std::string line = "  " + name + ":";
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
        if (name.rfind("DigIn ", 0) == 0) name = WithName(name, s.inputs[input++]);
        if (name.rfind("DigOut ", 0) == 0) name = WithName(name, s.outputs[output++]);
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
    return value ? QJsonValue(f(*value)) : QJsonValue(QJsonValue::Null);
}

// JSON has no not-a-number or infinity; those travel as the texts the tab shows.
QJsonValue SingleJson(float x) {
    if (std::isfinite(x)) return static_cast<double>(x);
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
    if (s.pressureCorrection) o["pressure_correction"] = Q(*s.pressureCorrection);
    return o;
}

QJsonObject SettingsJson(const UnitReport& report) {
    QJsonObject o;
    for (const WordSetting& s : kWordSettings) {
        if (!UnitTypeHas(s.needs, report.unitType)) continue;
        o[s.key] =
            JsonOf(report.settings.*s.member, [&s](uint16_t v) { return v / s.perJsonUnit; });
    }
    if (HasExtendedSettings(report.unitType)) {
        for (const FloatSetting& s : kFloatSettings)
            o[s.key] = report.settings.*s.member ? SingleJson(*(report.settings.*s.member))
                                                 : QJsonValue(QJsonValue::Null);
    }
    return o;
}

// Reading back: every value is checked for its kind and range.
[[noreturn]] void Bad(const QString& where, const char* what) {
    throw ReportFormatError((where + ": " + what).toStdString());
}

QJsonObject ObjectAt(const QJsonObject& o, const char* key, const QString& where) {
    const QJsonValue v = o.value(key);
    if (!v.isObject()) Bad(where + "." + key, "not an object");
    return v.toObject();
}

std::string StringAt(const QJsonObject& o, const char* key, const QString& where) {
    const QJsonValue v = o.value(key);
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
    if (std::fabs(scaled - whole) > 1e-6 || whole < 0 || whole > max)
        Bad(where + "." + key, "out of range");
    return static_cast<uint32_t>(whole);
}

std::optional<float> SingleAt(const QJsonObject& o, const char* key, const QString& where) {
    const QJsonValue v = o.value(key);
    if (v.isNull() || v.isUndefined()) return std::nullopt;
    if (v.isDouble()) return static_cast<float>(v.toDouble());
    const QString text = v.toString();
    if (text == "Nan") return NAN;
    if (text == "+Inf") return INFINITY;
    if (text == "-Inf") return -INFINITY;
    Bad(where + "." + key, "not a number");
}

template <size_t N>
std::array<std::string, N> StringsAt(const QJsonObject& o, const char* key, const QString& where) {
    const QJsonValue v = o.value(key);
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
    if (o.contains("pressure_correction"))
        s.pressureCorrection = StringAt(o, "pressure_correction", at);
    return s;
}

UnitSettings SettingsFrom(const QJsonObject& o) {
    UnitSettings settings;
    for (const WordSetting& s : kWordSettings) {
        const auto value = NumberAt(o, s.key, "settings", 0xFFFF, s.perJsonUnit);
        if (value) settings.*s.member = static_cast<uint16_t>(*value);
    }
    for (const FloatSetting& s : kFloatSettings)
        settings.*s.member = SingleAt(o, s.key, "settings");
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
    if (!ok || text->size() != 4) Bad(where + "." + key, "not four hexadecimal digits");
    return static_cast<uint16_t>(value);
}

}  // namespace

bool HasExtendedSettings(std::optional<uint16_t> unitType) {
    return unitType && *unitType >= reg::kTypeExtendedConfig;
}

bool HasDebounceSetting(std::optional<uint16_t> unitType) {
    return unitType && *unitType >= reg::kTypeDebounce;
}

bool UnitTypeHas(SettingNeeds needs, std::optional<uint16_t> unitType) {
    switch (needs) {
        case SettingNeeds::Extended:
            return HasExtendedSettings(unitType);
        case SettingNeeds::Debounce:
            return HasDebounceSetting(unitType);
        case SettingNeeds::Any:
            break;
    }
    return true;
}

uint32_t Baud422Rate(uint16_t code) {
    return code >= 1 && code <= kBaud422Rates.size() ? kBaud422Rates[code - 1] : 0;
}

std::vector<std::string> MissingFromReport(const UnitReport& report) {
    std::vector<std::string> missing;
    for (const IdentityLine& line : kIdentity)
        if (!line.text(report)) missing.push_back(line.name);
    // Without the unit type, the settings that depend on it cannot be known.
    if (!report.unitType) missing.push_back("settings that depend on the unit type");
    for (const WordSetting& s : kWordSettings)
        if (UnitTypeHas(s.needs, report.unitType) && !(report.settings.*s.member))
            missing.push_back(s.name);
    if (HasExtendedSettings(report.unitType)) {
        for (const FloatSetting& s : kFloatSettings)
            if (!(report.settings.*s.member)) missing.push_back(s.name);
    }
    if (!report.information) missing.push_back("Information tab");
    return missing;
}

std::string DefaultReportName(const UnitReport& report) {
    const std::string time = report.takenAt.toString(kNameTimeFormat).toStdString();
    return report.serialNumber.value_or("unknown-serial") + "-" + time;
}

std::string ReportText(const UnitReport& report) {
    std::string text = "Vantrel unit report\n\n";
    const std::vector<std::string> missing = MissingFromReport(report);
    if (!missing.empty()) {
        text += "INCOMPLETE: " + std::to_string(missing.size()) + " item" +
                (missing.size() == 1 ? "" : "s") + " could not be read:\n";
        for (const std::string& name : missing) text += "  - " + name + "\n";
        text += "\n";
    }
    text += Line("Taken", TimeStampText(report.takenAt));
    text += Line("Tool version", report.toolVersion);
    text += Line("Port", report.port + " at " + std::to_string(report.baud) + " baud");

    text += "\nUnit\n";
    for (const IdentityLine& line : kIdentity)
        text += Line(line.name, line.text(report).value_or(kNotRead));

    text += "\nSettings, as the unit holds them\n";
    for (const WordSetting& s : kWordSettings) {
        const auto& value = report.settings.*s.member;
        const bool exists = UnitTypeHas(s.needs, report.unitType);
        text += Line(s.name, !exists && report.unitType ? kNotOnType
                             : value                    ? s.text(*value)
                                                        : kNotRead);
    }
    for (const FloatSetting& s : kFloatSettings) {
        const auto& value = report.settings.*s.member;
        const bool exists = HasExtendedSettings(report.unitType);
        text += Line(s.name, !exists && report.unitType ? kNotOnType
                             : value                    ? FormatSingle(1, 3, *value)
                                                        : kNotRead);
    }

    text += "\nInformation tab\n";
    text += report.information ? InformationText(*report.information) : Line("Values", kNotRead);
    return text;
}

QByteArray ReportJson(const UnitReport& report) {
    const QJsonObject unit{
        {"type", JsonOf(report.unitType, [](uint16_t t) { return static_cast<int>(t); })},
        {"serial_number", JsonOf(report.serialNumber, Q)},
        {"firmware_version",
         JsonOf(report.firmwareVersion, [](uint32_t v) { return static_cast<double>(v); })},
        {"config_checksum", JsonOf(report.configCrc, [](uint16_t c) { return Q(WordToHex(c)); })},
    };
    const QJsonObject root{
        {"report", kReportKind},
        {"format", kReportFormat},
        {"taken_at", Q(TimeStampText(report.takenAt))},
        {"tool_version", Q(report.toolVersion)},
        {"port", Q(report.port)},
        {"baud", static_cast<double>(report.baud)},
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
    const QJsonObject root = document.object();
    if (root.value("report").toString() != kReportKind)
        throw ReportFormatError("not a Vantrel unit report");
    if (root.value("format").toInt() != kReportFormat)
        throw ReportFormatError("a report format this tool does not know");

    UnitReport report;
    report.takenAt = QDateTime::fromString(Q(StringAt(root, "taken_at", "report")), Qt::ISODate);
    if (!report.takenAt.isValid()) Bad("report.taken_at", "not a date and time");
    report.toolVersion = StringAt(root, "tool_version", "report");
    report.port = StringAt(root, "port", "report");
    report.baud = NumberAt(root, "baud", "report", 0xFFFFFFFF).value_or(0);

    const QJsonObject unit = ObjectAt(root, "unit", "report");
    if (const auto type = NumberAt(unit, "type", "unit", 0xFFFF))
        report.unitType = static_cast<uint16_t>(*type);
    report.serialNumber = OptionalStringAt(unit, "serial_number", "unit");
    report.firmwareVersion = NumberAt(unit, "firmware_version", "unit", 0xFFFFFFFF);
    report.configCrc = HexWordAt(unit, "config_checksum", "unit");
    report.settings = SettingsFrom(ObjectAt(root, "settings", "report"));
    if (root.value("information").isObject())
        report.information = InformationFrom(root.value("information").toObject());
    return report;
}
