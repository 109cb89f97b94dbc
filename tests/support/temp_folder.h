// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <string>

// A folder of its own for a test's files, removed with everything in it at
// the end of the test.
class TempFolder {
public:
    // Full path of a file in the folder.
    std::string PathOf(const std::string& fileName) const {
        return (dir_.path() + "/" + QString::fromStdString(fileName)).toStdString();
    }
    std::string Path() const { return dir_.path().toStdString(); }

    static void WriteFile(const std::string& path, const std::string& bytes) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error(path);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    static std::string ReadFile(const std::string& path) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
        return file.readAll().toStdString();
    }

private:
    QTemporaryDir dir_;
};
