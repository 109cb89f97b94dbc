// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <string>
#include <vector>

// What a technician sends to support in one file: a zip of the unit report,
// the capture of the line, the value log, the settings file with the unlock
// code masked, the adapter's facts, the link's summary and the versions, with
// a README.txt that says what each file is and how to replay the capture.

// One file of the bundle.
struct BundleFile {
    std::string name;   // "report.txt"
    std::string about;  // for README.txt: "the unit report, for people"
    QByteArray bytes;
};

// What README.txt says besides the list of files.
struct BundleReadme {
    QDateTime takenAt;
    std::string serial;  // the unit's, or empty when no unit was confirmed
    uint32_t baud = 0;   // the line's rate, for the replay's instructions
    bool hasCapture = false;
    // What the bundle lacks and why, or how it came to be: "No unit answered ...".
    std::vector<std::string> notes;
};

std::string BundleReadmeText(const BundleReadme& readme, const std::vector<BundleFile>& files);

// The settings file's text with the value of every UNLOCKCODE key, in any
// section and in any letter case, replaced by "(masked)": the code is a key
// of the unit and leaves the laptop with no one.
std::string MaskedSettings(const std::string& iniText);

// Writes the zip at `path`, README.txt first, then `files` in their order.
// Written whole or not at all: the zip goes into a temporary file in the same
// folder, which is renamed over `path` only once it is complete, so a failure
// leaves no half file under the final name (an older file there stays as it
// was). std::runtime_error naming the file and the reason when it fails.
void WriteSupportBundle(const std::string& path, const BundleReadme& readme,
                        const std::vector<BundleFile>& files);
