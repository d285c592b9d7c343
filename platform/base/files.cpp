/*
 * Wraps the C and C++ file calls so that failures come back as return values: null, false or -1.
 * Streams from file_open are the caller's to close with file_close; file_read opens and closes its
 * own.
 */
#include "platform/base/files.h"

#include <cctype>
#include <cerrno>
#include <system_error>
#include <filesystem>

std::FILE* file_open(const std::string& path, const char* mode) {
    if (path.empty() || !mode) return nullptr;
    return std::fopen(path.c_str(), mode);
}

int file_close(std::FILE* file) {
    if (!file) return -1;
    // A write that failed earlier leaves the stream's error mark, and one the
    // C library still buffers fails in the close's flush: either is a file
    // that does not hold what was written.
    const bool clean = !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    return clean && closed ? 0 : -1;
}

bool file_read(const std::string& path, std::string& text) {
    text.clear();
    std::FILE* f = file_open(path, "rb");
    if (!f) return false;
    char buffer[8192];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    // fread returns 0 both at the end and on an error, so the mark tells them apart; it must be
    // read before fclose ends the stream.
    const bool read = !std::ferror(f);
    std::fclose(f);
    if (!read) text.clear();
    return read;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    // With an error_code the call returns false on a failure instead of throwing.
    return !path.empty() && std::filesystem::exists(path, ec);
}

int file_remove(const std::string& path) {
    if (path.empty()) return 0;
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) return 0;
    return -1;
}

int file_rename(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return -1;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

int file_make_dirs(const std::string& dir) {
    if (dir.empty()) return 0;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Asks for the result rather than trusting create_directories, which also returns false for a
    // folder that was there already.
    return std::filesystem::is_directory(dir, ec) ? 0 : -1;
}

bool file_plain_name(std::string_view name, size_t max) {
    if (name.empty() || name.size() > max || name == "." || name == "..") return false;
    int dots = 0;
    for (char c : name) {
        if (c == '.') {
            // A second dot refuses the name: "slc12.t" passes, "a.b.c" does not.
            if (++dots > 1) return false;
        } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}
