// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of the Windows-only platform pieces, run under wine: the process list
// from the tool-help snapshot, the version resource, the port query and the
// paths derived from a Windows executable path. Prints one line per failed
// check and a closing count; the exit status is the number of failures.

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/exe_paths.h"
#include "app/file_version.h"
#include "platform/port_exists.h"
#include "platform/process_list.h"

namespace {

int passed = 0;
int failed = 0;

void Check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

void CheckEqual(const std::string& actual, const std::string& expected, const std::string& what) {
    Check(actual == expected, what + ": got '" + actual + "', expected '" + expected + "'");
}

std::wstring OwnPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::string ToCodePage(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, converted.data(), size, nullptr, nullptr);
    converted.resize(static_cast<size_t>(size) - 1);
    return converted;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// A second copy of this program, waiting until it is ended here.
class WaitingCopy {
public:
    explicit WaitingCopy(const std::wstring& exePath) {
        std::wstring commandLine = L"\"" + exePath + L"\" --wait";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        started_ = CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                  nullptr, nullptr, &startup, &process_) != FALSE;
    }
    ~WaitingCopy() {
        if (!started_) return;
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    WaitingCopy(const WaitingCopy&) = delete;
    WaitingCopy& operator=(const WaitingCopy&) = delete;

    bool Started() const { return started_; }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

void CheckProcessList() {
    const std::string ownName = ExeFileName(ToCodePage(OwnPath()));
    const int alone = CountProcessesNamed(ownName);
    Check(alone >= 1, "the running program counts itself under " + ownName);
    Check(CountProcessesNamed(Upper(ownName)) == alone,
          "letters a to z match in either case: " + Upper(ownName));
    Check(CountProcessesNamed("no-such-program-" + std::to_string(GetCurrentProcessId()) +
                              ".exe") == 0,
          "a name no process has counts 0");
    {
        const WaitingCopy copy(OwnPath());
        Check(copy.Started(), "a second copy starts");
        Check(CountProcessesNamed(ownName) == alone + 1, "a second copy adds one to the count");
    }
    Check(CountProcessesNamed(ownName) == alone, "the ended copy no longer counts");
}

void CheckVersionResource() {
    CheckEqual(FileVersionText(), VANTREL_EXPECTED_VERSION,
               "FileVersionText reads the version resource");
}

// Wine answers the query for COM1 to COM9 whether or not a device is behind
// the name, refuses any other name, and refuses "COM1:" with its colon; so the
// rows below hold under wine, and on Windows with a COM1 present.
void CheckPortExists() {
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"COM1", true},    {"COM1:", true},  // the trailing colon is dropped before asking
        {"COM1::", false},                   // only one colon is dropped
        {"", false},                         // no name
        {"NOPE-7", false},                   // no port of that name, nor in the device namespace
    };
    for (const auto& c : cases) {
        Check(PortExists(c.name) == c.exists,
              std::string("PortExists(\"") + c.name + "\") is " + (c.exists ? "true" : "false"));
    }
}

// Both slashes separate folders in a Windows path.
void CheckExePaths() {
    const struct {
        const char* exePath;
        const char* folder;
        const char* baseName;
        const char* iniPath;
    } cases[] = {
        {"C:\\Tools\\tool.exe", "C:\\Tools\\", "tool", "C:\\Tools\\tool.ini"},
        {"C:\\Tools\\tool.old.exe", "C:\\Tools\\", "tool.old", "C:\\Tools\\tool.old.ini"},
        {"C:/v1.2\\sub/tool", "C:/v1.2\\sub/", "tool", "C:/v1.2\\sub/tool.ini"},
        {"C:\\Tools\\.hidden", "C:\\Tools\\", "", "C:\\Tools\\.ini"},
    };
    for (const auto& c : cases) {
        const ExePaths paths = DeriveExePaths(c.exePath);
        CheckEqual(paths.ExeFolder, c.folder, std::string("folder of ") + c.exePath);
        CheckEqual(paths.ExeBaseName, c.baseName, std::string("base name of ") + c.exePath);
        CheckEqual(paths.IniPath, c.iniPath, std::string("ini path of ") + c.exePath);
    }
    CheckEqual(ExeFileName("C:\\Tools/sub\\tool.exe"), "tool.exe",
               "file name after the last slash of either kind");
}

}  // namespace

int main(int argc, char** argv) {
    // The second copy of CheckProcessList: wait to be ended, at most a minute.
    if (argc == 2 && std::string(argv[1]) == "--wait") {
        Sleep(60000);
        return 0;
    }
    CheckProcessList();
    CheckVersionResource();
    CheckPortExists();
    CheckExePaths();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed;
}
