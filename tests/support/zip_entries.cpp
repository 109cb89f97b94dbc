// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/zip_entries.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

// Reads a zip from front to back with libarchive and keeps each entry's name and bytes in memory.
// A failure at any step throws, so a caller never gets a partial list, and the unique_ptr frees
// the reader on every way out.
std::vector<std::pair<std::string, std::string>> ZipEntries(const std::string& path) {
    const std::unique_ptr<struct archive, int (*)(struct archive*)> zip(archive_read_new(),
                                                                        archive_read_free);
    archive_read_support_format_zip(zip.get());
    if (archive_read_open_filename(zip.get(), path.c_str(), 16384) != ARCHIVE_OK)
        throw std::runtime_error("not a zip: " + path);
    std::vector<std::pair<std::string, std::string>> entries;
    struct archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(zip.get(), &entry)) == ARCHIVE_OK) {
        std::string bytes;
        char buffer[8192];
        la_ssize_t n = 0;
        // Returns the bytes read, 0 at the entry's end and a negative number on error; 20000 bytes
        // take at least three turns.
        while ((n = archive_read_data(zip.get(), buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<size_t>(n));
        if (n < 0) throw std::runtime_error(archive_error_string(zip.get()));
        entries.emplace_back(archive_entry_pathname(entry), std::move(bytes));
    }
    if (status != ARCHIVE_EOF) throw std::runtime_error(archive_error_string(zip.get()));
    return entries;
}
