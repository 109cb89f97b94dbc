// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file of any content: the start-up read gives settings within
// their rules, and writing one of the keys the tool writes reads back as
// written while every other setting of the file reads as before.
#include <stdlib.h>
#include <unistd.h>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "app/startup_settings.h"
#include "widgets/settings_file.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Every section, and every key with the value it reads as, by lower-case name.
struct IniContents {
    std::set<std::string> sections;
    std::map<std::pair<std::string, std::string>, std::string> values;

    bool operator==(const IniContents&) const = default;
};

IniContents ReadContents(const std::string& path) {
    IniContents contents;
    CSimpleIniA ini;
    if (ini.LoadFile(path.c_str()) < 0) return contents;
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& section : sections) {
        contents.sections.insert(Lower(section.pItem));
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(section.pItem, keys);
        for (const auto& key : keys) {
            contents.values[{Lower(section.pItem), Lower(key.pItem)}] =
                ini.GetValue(section.pItem, key.pItem, "");
        }
    }
    return contents;
}

// In memory where the machine has it: every run writes the file twice.
const std::string& IniPath() {
    static const std::string path = [] {
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/vantrel-fuzz-XXXXXX";
        char* folder = pattern.data();
        Require(mkdtemp(folder) != nullptr);
        return std::string(folder) + "/vantrel-tool.ini";
    }();
    return path;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    Require(file != nullptr);
    Require(std::fwrite(data, 1, size, file) == size);
    Require(std::fclose(file) == 0);
}

// The keys the tool writes, with values as the port setup and the baud-rate
// detection give them.
struct Write {
    const char* section;
    const char* key;
    const char* value;
};
constexpr Write kWrites[] = {
    {"COMMS", "RTUPORT", "/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0"},
    {"COMMS", "RTUBAUD", "19200"},
    {"comms", "rtuport", "ttyUSB0"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = IniPath();
    WriteFile(path, data, size);

    const StartupSettings settings = ReadStartupSettings(path);
    Require(settings.pollInterval >= 75);

    const Write& write = kWrites[size % std::size(kWrites)];
    IniContents expected = ReadContents(path);
    expected.sections.insert(Lower(write.section));
    expected.values[{Lower(write.section), Lower(write.key)}] = write.value;

    const SettingsFile ini(path);
    ini.IniWriteString(write.section, write.key, write.value);
    Require(ini.IniReadString(write.section, write.key, "<missing>") == write.value);
    Require(ReadContents(path) == expected);
    return 0;
}
