/*
 * Reads a whole file in 64 KiB chunks, capped at a byte limit, and writes a file in one go. Each
 * returns false with a reason string for the caller.
 */
#include "companion/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

bool ReadWholeFile(const std::string& name, std::size_t maxBytes, const char* kind,
                   std::string& data, std::string& reason) {
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; fopen then
    // supplies the reason.
    if (std::filesystem::is_directory(name, error)) {
        reason = std::string("is a folder, not ") + kind;
        return false;
    }
    errno = 0;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        // errno is cleared first, so an fopen failure that sets no errno still reports EIO's text.
        reason = errno == ENOENT ? "no such file" : std::strerror(errno ? errno : EIO);
        return false;
    }
    data.clear();
    char chunk[65536];
    std::size_t got;
    // Reading stops once the data exceeds maxBytes, so at most maxBytes plus one chunk is held;
    // exactly maxBytes still reaches end of file and passes.
    while (data.size() <= maxBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        data.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        reason = std::strerror(errno ? errno : EIO);
        return false;
    }
    if (data.size() > maxBytes) {
        data.clear();
        // The shift rounds down to whole MiB, so a cap of 1.5 MiB is shown as 1.
        reason = "holds more than " + std::to_string(maxBytes >> 20) + " MiB, far more than " +
                 kind + ": not read";
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::filesystem::path& name, const std::string& data,
                    std::string& reason) {
    std::FILE* file = std::fopen(name.string().c_str(), "wb");
    if (!file) {
        reason = name.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // The file is closed even after a short write, and the result of fclose is checked because
    // buffered data is only written out there.
    if (std::fclose(file) != 0 || !ok) {
        reason = name.string() + ": cannot be written";
        return false;
    }
    return true;
}
