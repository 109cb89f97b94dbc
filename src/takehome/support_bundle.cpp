// SPDX-License-Identifier: GPL-3.0-or-later
#include "takehome/support_bundle.h"

#include <archive.h>
#include <archive_entry.h>

#include <QSaveFile>
#include <memory>
#include <stdexcept>

#include "platform/ascii_case.h"
#include "unit/time_stamp.h"

namespace {

// Builds the support zip: words its README, masks the unlock code in settings text and streams the
// entries through libarchive into a QSaveFile. WriteSupportBundle opens the save file, lets a
// ZipWriter add the README and the given files, closes the zip and only then commits. A step that
// fails throws, so the commit is not reached. WriteSupportBundle masks nothing itself: settings
// text has to go through MaskedSettings before it becomes a BundleFile.
constexpr const char* kMasked = "(masked)";

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The line with its value masked when its key is UNLOCKCODE.
std::string MaskedLine(const std::string& line) {
    // The first '=' ends the key, so a value with its own '=' is masked whole: "unlockcode =
    // 12=34" becomes "unlockcode =(masked)".
    const auto equals = line.find('=');
    if (equals == std::string::npos) return line;
    if (!EqualIgnoringAsciiCase(Trimmed(line.substr(0, equals)), "UNLOCKCODE")) return line;
    // Lines are split at '\n' alone, so in a CRLF file the '\r' is still on the line and has to be
    // put back after the mask.
    const bool crEnded = !line.empty() && line.back() == '\r';
    return line.substr(0, equals + 1) + kMasked + (crEnded ? "\r" : "");
}

// libarchive hands the zip's bytes to this as it makes them.
la_ssize_t WriteToSaveFile(struct archive*, void* file, const void* bytes, size_t length) {
    const qint64 written = static_cast<QSaveFile*>(file)->write(static_cast<const char*>(bytes),
                                                                static_cast<qint64>(length));
    // A short write counts as a failure: -1 makes the libarchive call that wanted the bytes fail,
    // and ZipWriter turns that into an exception.
    return written == static_cast<qint64>(length) ? static_cast<la_ssize_t>(length) : -1;
}

struct ArchiveFree {
    void operator()(struct archive* zip) const { archive_write_free(zip); }
};
struct EntryFree {
    void operator()(struct archive_entry* entry) const { archive_entry_free(entry); }
};

// Used in one order: construct, Add for each entry, Close once. The QSaveFile must outlive it,
// since libarchive holds a bare pointer to it.
class ZipWriter {
public:
    ZipWriter(QSaveFile& file, const std::string& path) : path_(path), zip_(archive_write_new()) {
        if (!zip_ || archive_write_set_format_zip(zip_.get()) != ARCHIVE_OK ||
            archive_write_zip_set_compression_deflate(zip_.get()) != ARCHIVE_OK ||
            archive_write_set_bytes_in_last_block(zip_.get(), 1) != ARCHIVE_OK ||
            archive_write_open2(zip_.get(), &file, nullptr, WriteToSaveFile, nullptr, nullptr) !=
                ARCHIVE_OK)
            Fail();
    }

    void Add(const std::string& name, const QByteArray& bytes, time_t mtime) {
        const std::unique_ptr<struct archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // The size is set before the header goes out, and the data written must then come to just
        // that many bytes.
        archive_entry_set_size(entry.get(), bytes.size());
        archive_entry_set_mtime(entry.get(), mtime, 0);
        if (archive_write_header(zip_.get(), entry.get()) != ARCHIVE_OK) Fail();
        // An empty file is its header alone.
        if (!bytes.isEmpty() &&
            archive_write_data(zip_.get(), bytes.constData(), static_cast<size_t>(bytes.size())) !=
                bytes.size())
            Fail();
    }

    // Writes the zip's central directory. Freeing the archive would close it too, but a failure
    // there would go unnoticed.
    void Close() {
        if (archive_write_close(zip_.get()) != ARCHIVE_OK) Fail();
    }

private:
    [[noreturn]] void Fail() {
        // There is no archive to ask when archive_write_new gave null, and libarchive may have no
        // text for an error, hence the two checks for null.
        const char* why = zip_ ? archive_error_string(zip_.get()) : nullptr;
        throw std::runtime_error("Cannot write " + path_ + ": " +
                                 (why != nullptr ? why : "the zip could not be made"));
    }

    std::string path_;
    std::unique_ptr<struct archive, ArchiveFree> zip_;
};

}  // namespace

std::string MaskedSettings(const std::string& iniText) {
    std::string masked;
    masked.reserve(iniText.size());
    size_t start = 0;
    while (start < iniText.size()) {
        const size_t end = iniText.find('\n', start);
        const bool ended = end != std::string::npos;
        // A newline is added only where one was found: "a\nb" gives "a", "\n", "b", so a last line
        // without an ending stays without one.
        masked += MaskedLine(iniText.substr(start, (ended ? end : iniText.size()) - start));
        if (ended) masked += '\n';
        start = ended ? end + 1 : iniText.size();
    }
    return masked;
}

std::string BundleReadmeText(const BundleReadme& readme, const std::vector<BundleFile>& files) {
    std::string text = "Support bundle of the Vantrel unit tool, taken " +
                       TimeStampText(readme.takenAt) +
                       (readme.serial.empty() ? ", no unit confirmed on the line.\n"
                                              : " of unit " + readme.serial + ".\n");
    for (const std::string& note : readme.notes) text += "\n" + note + "\n";
    text += "\nFiles:\n\n  README.txt  this text\n";
    for (const BundleFile& file : files) text += "  " + file.name + "  " + file.about + "\n";
    // The replay steps name capture.jsonl outright, so the entry that holds the capture must have
    // that name.
    if (!readme.hasCapture) return text;
    text +=
        "\nTo replay the capture at a desk, start the simulator on it and point a copy of the\n"
        "tool at the simulator's device:\n\n"
        "  vantrel-sim --replay capture.jsonl --link /tmp/ttyREPLAY\n\n"
        "then, in the vantrel-tool.ini beside that copy, under [COMMS]:\n\n"
        "  RTUPORT=/tmp/ttyREPLAY\n"
        "  RTUBAUD=" +
        std::to_string(readme.baud) +
        "\n\nand start the tool. Each request gets the reply the unit gave to the same request\n"
        "at that point of the capture, with its timing, its damaged replies and its silences,\n"
        "so View > Traffic shows the same outcomes in the same order. Stop the simulator with\n"
        "Ctrl+C: it lists the requests the capture could not answer. It only reads the capture.\n";
    return text;
}

void WriteSupportBundle(const std::string& path, const BundleReadme& readme,
                        const std::vector<BundleFile>& files) {
    QSaveFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot write " + path + ": " +
                                 file.errorString().toLocal8Bit().toStdString());
    const time_t mtime = readme.takenAt.toSecsSinceEpoch();
    // Declared after `file` so that it is destroyed first: on a throw, freeing the unclosed
    // archive may still write to the save file.
    ZipWriter zip(file, path);
    zip.Add("README.txt", QByteArray::fromStdString(BundleReadmeText(readme, files)), mtime);
    for (const BundleFile& entry : files) zip.Add(entry.name, entry.bytes, mtime);
    zip.Close();
    // Until here the zip lives in a temporary file beside `path`; a failure
    // above discards it.
    if (!file.commit())
        throw std::runtime_error("Cannot write " + path + ": " +
                                 file.errorString().toLocal8Bit().toStdString());
}
