// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_options.h"

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

// Turns the simulator's command-line arguments into a SimOptions, or throws std::invalid_argument
// at the first argument it cannot accept. ParseSimOptions walks the list once: options without a
// value are matched first, then the next argument is taken as the value and, where a number,
// probability or serial is wanted, checked before it is stored. Probability faults and on/off
// faults are looked up in tables that pair a name with a pointer to a FaultSettings member, so
// another such fault needs only a row there. The walk also notes whether an option shaped the
// simulated unit.
struct FaultOption {
    const char* name;
    double FaultSettings::*probability;
};

constexpr std::array<FaultOption, 7> kFaultOptions = {{
    {"--silence", &FaultSettings::silence},
    {"--bad-crc", &FaultSettings::badCrc},
    {"--short", &FaultSettings::shortReply},
    {"--gap", &FaultSettings::gap},
    {"--exception", &FaultSettings::exception},
    {"--stray", &FaultSettings::stray},
    {"--oversize", &FaultSettings::oversize},
}};

[[noreturn]] void Fail(const std::string& option, const std::string& text) {
    throw std::invalid_argument("invalid value '" + text + "' for " + option);
}

// A whole number from min to max; decimal, or hex after 0x.
uint32_t Number(const std::string& option, const std::string& text, uint32_t min, uint32_t max) {
    char* end = nullptr;
    // Base 0 takes the base from the prefix: 0x1F gives 31, and a leading 0 means octal, so 010
    // gives 8. A number too large comes back as ULLONG_MAX, which is above whatever 32-bit max the
    // caller passes.
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // strtoull accepts a minus sign and wraps the result, so -18446744073709551615 would pass as 1
    // without the sign test. An empty text leaves `end` on the terminator and needs its own test.
    if (text.empty() || text[0] == '-' || *end != '\0' || v < min || v > max) Fail(option, text);
    return static_cast<uint32_t>(v);
}

double Probability(const std::string& option, const std::string& text) {
    char* end = nullptr;
    const double p = std::strtod(text.c_str(), &end);
    // Written as a negated range so that "nan", which strtod accepts, fails too: comparing NaN
    // with >= or <= gives false.
    if (text.empty() || *end != '\0' || !(p >= 0 && p <= 1)) Fail(option, text);
    return p;
}

// Twelve hex digits, four per register: 00123456789A -> 0012 3456 789A.
std::array<uint16_t, 3> SerialNumber(const std::string& option, const std::string& text) {
    // With twelve plain hex digits assured, stoul below cannot throw, and four digits fit 16 bits.
    if (text.size() != 12 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        Fail(option, text);
    std::array<uint16_t, 3> serial{};
    for (int i = 0; i < 3; ++i)
        serial[i] = static_cast<uint16_t>(std::stoul(text.substr(4 * i, 4), nullptr, 16));
    return serial;
}

// Sets the fault that `option` names; false when it names none.
bool SetFault(FaultSettings& faults, const std::string& option, const std::string& value) {
    for (const FaultOption& fault : kFaultOptions) {
        if (option != fault.name) continue;
        // Probability throws on a bad value before the assignment, so the setting keeps what it
        // had.
        faults.*fault.probability = Probability(option, value);
        return true;
    }
    return false;
}

// The faults that take no value; false when `option` names none.
bool SetSwitch(FaultSettings& faults, const std::string& option) {
    constexpr std::array<std::pair<const char*, bool FaultSettings::*>, 4> kSwitches = {{
        {"--echo", &FaultSettings::echo},
        {"--ignore-writes", &FaultSettings::ignoreWrites},
        {"--refuse-writes", &FaultSettings::refuseWrites},
        {"--store-other", &FaultSettings::storeOther},
    }};
    for (const auto& [name, on] : kSwitches) {
        if (option != name) continue;
        faults.*on = true;
        return true;
    }
    return false;
}

}  // namespace

SimOptions ParseSimOptions(const std::vector<std::string>& args) {
    SimOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--damage-read-back") {
            options.faults.aimed.readBack = true;
            options.unitShaped = true;
            continue;
        }
    if (option == "--pace") {
            options.pace = true;
            continue;
        }
        if (SetSwitch(options.faults, option)) {
            options.unitShaped = true;
            continue;
        }
        // Parsing goes on after --help, so a wrong argument behind it still throws.
        if (option == "--help") {
            options.help = true;
            continue;
        }
        // Past this point an option needs a value, so a last argument lands here whether it is
        // unknown or just lacks one.
        if (i + 1 == args.size())
            throw std::invalid_argument("unknown option or missing value: " + option);
        // The next argument is the value whatever it looks like: --seed --pace fails as a bad
        // number, and --pace is not seen as an option.
        const std::string& value = args[++i];
        UnitConfig& unit = options.unit;
        const bool shapesUnit = option != "--seed" && option != "--link" &&
                                option != "--log-requests" && option != "--replay";
        // Once an option has shaped the unit, a later --seed or --link cannot clear the flag.
        options.unitShaped = options.unitShaped || shapesUnit;
        if (option == "--replay") {
            if (value.empty()) Fail(option, value);
            options.replayPath = value;
        } else if (option == "--type")
            unit.unitType = static_cast<uint16_t>(Number(option, value, 0, 65535));
        else if (option == "--serial")
            unit.serial = SerialNumber(option, value);
        else if (option == "--address")
            unit.slaveAddress = static_cast<uint8_t>(Number(option, value, 1, 254));
        else if (option == "--baud")
            unit.baudRate = Number(option, value, 50, 4000000);
        else if (option == "--unlock-code")
            unit.unlockCode = static_cast<uint16_t>(Number(option, value, 0, 65535));
        else if (option == "--seed")
            options.seed = Number(option, value, 0, UINT32_MAX);
        else if (option == "--link")
            options.linkPath = value;
        else if (option == "--log-requests")
            options.requestLogPath = value;
        else if (option == "--damage-reply")
            options.faults.aimed.nthReply = Number(option, value, 1, UINT32_MAX);
        else if (option == "--damage-register")
            options.faults.aimed.registerNumber =
                static_cast<uint16_t>(Number(option, value, 1, 65535));
        else if (option == "--damage-byte")
            options.faults.aimed.byteIndex = Number(option, value, 0, 255);
        else if (option == "--invert-in")
            unit.digInInvertMask = static_cast<uint16_t>(Number(option, value, 0, 65535));
        else if (option == "--invert-out")
            unit.digOutInvertMask = static_cast<uint16_t>(Number(option, value, 0, 65535));
        else if (option == "--damage-mask")
            options.faults.aimed.mask = static_cast<uint8_t>(Number(option, value, 1, 255));
        else if (!SetFault(options.faults, option, value))
            throw std::invalid_argument("unknown option: " + option);
    }
    return options;
}
