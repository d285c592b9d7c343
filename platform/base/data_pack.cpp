/*
 * Packs the files of a folder into one file and hands them back only while the folder still
 * matches. Writing and reading list the folder through the same sorted listing and form each
 * file's stamp line with the same function, so matching comes down to comparing text. Reading
 * loads the pack whole, checks its head against the folder, then cuts the rest into views by the
 * sizes. A refusal empties the result. No state is kept between calls.
 */
#include "platform/base/data_pack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/base/build_paths.h"

namespace {

// The new line is part of the comparison, so a head reading "vestra-pack 10" does not pass as
// version 1.
constexpr std::string_view pack_magic = "vestra-pack 1\n";

struct file_stamp {
    long long size = 0;
    long long seconds = 0;
    long nanoseconds = 0;
};

bool stamp_of(const std::string& path, file_stamp& s) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    s.size = static_cast<long long>(st.st_size);
    s.seconds = static_cast<long long>(st.st_mtim.tv_sec);
    s.nanoseconds = st.st_mtim.tv_nsec;
    return true;
}

// The nanoseconds are padded to nine digits, so 5 becomes ".000000005" and equal times give equal
// text. The name stays out of the fixed buffer, so its length does not matter.
std::string stamp_line(const std::string& name, const file_stamp& s) {
    char tail[64];
    std::snprintf(tail, sizeof tail, "\t%lld\t%lld.%09ld\n", s.size, s.seconds, s.nanoseconds);
    return name + tail;
}

bool read_whole(const std::string& path, std::vector<char>& out) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            // read() may return fewer bytes than asked for, hence the loop. A 0 before the size is
            // reached means the file has shrunk, and that counts as a failure.
            const ssize_t n = read(fd, out.data() + got, out.size() - got);
            if (n <= 0) ok = false;
            else got += static_cast<size_t>(n);
        }
    }
    close(fd);
    return ok;
}

// The next line of text from pos (without its new line); false at the end.
bool next_line(std::string_view text, size_t& pos, std::string_view& line) {
    const size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) return false;
    line = text.substr(pos, eol - pos);
    pos = eol + 1;
    return true;
}

}  // namespace

bool data_folder_files(const std::string& dir, std::string_view suffix, std::vector<std::string>& names) {
    names.clear();
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    while (const dirent* e = readdir(d)) {
        const std::string_view n = e->d_name;
        // The name must be longer than the suffix, so a file named just like the suffix is left
        // out.
        if (n.size() > suffix.size() && n.substr(n.size() - suffix.size()) == suffix) names.emplace_back(n);
    }
    closedir(d);
    // readdir() gives no fixed order, while the pack relies on its files being in the same order
    // at writing and reading.
    std::sort(names.begin(), names.end());
    return true;
}

std::string data_pack_path(std::string_view kind) {
    return std::string(build_binary_dir()) + "/data/" + std::string(kind) + ".pack";
}

bool data_pack_load(std::string_view kind, const std::string& dir, std::string_view suffix, data_pack& out) {
    return data_pack_read(data_pack_path(kind), dir, suffix, out);
}

bool data_pack_read(const std::string& path, const std::string& dir, std::string_view suffix, data_pack& out) {
    out = data_pack{};
    std::vector<std::string> names;
    if (!data_folder_files(dir, suffix, names)) return false;
    if (!read_whole(path, out.bytes)) return false;
    const std::string_view text(out.bytes.data(), out.bytes.size());
    auto refuse = [&out] {
        out = data_pack{};
        return false;
    };
    if (text.substr(0, pack_magic.size()) != pack_magic) return refuse();
    size_t pos = pack_magic.size();
    std::string_view line;
    size_t count = 0;
    // The counts must agree before the loop below, which uses count to index names.
    if (!next_line(text, pos, line) ||
        std::from_chars(line.data(), line.data() + line.size(), count).ec != std::errc() || count != names.size())
        return refuse();
    std::vector<size_t> sizes;
    for (size_t i = 0; i < count; ++i) {
        // The folder's file must still be the one packed, to the nanosecond.
        file_stamp s;
        if (!next_line(text, pos, line) || !stamp_of(dir + "/" + names[i], s) ||
            std::string(line) + "\n" != stamp_line(names[i], s))
            return refuse();
        sizes.push_back(static_cast<size_t>(s.size));
    }
    for (size_t i = 0; i < count; ++i) {
        // Compared with what is left rather than by adding to pos, so a huge size cannot overflow.
        if (sizes[i] > text.size() - pos) return refuse();
        // The view points into out.bytes, which must not be resized from here on.
        out.files.push_back({std::move(names[i]), text.substr(pos, sizes[i])});
        pos += sizes[i];
    }
    if (pos != text.size()) return refuse();
    return true;
}

std::string data_pack_write(const std::string& path, const std::string& dir, std::string_view suffix) {
    std::vector<std::string> names;
    if (!data_folder_files(dir, suffix, names)) return dir + ": cannot be read";
    std::string head(pack_magic);
    head += std::to_string(names.size()) + "\n";
    std::string body;
    for (const std::string& n : names) {
        file_stamp s;
        std::vector<char> text;
        if (!stamp_of(dir + "/" + n, s) || !read_whole(dir + "/" + n, text)) return dir + "/" + n + ": cannot be read";
        // A file changed between its stamp and its read would be packed
        // under a stamp it no longer has.
        if (static_cast<long long>(text.size()) != s.size) return dir + "/" + n + ": changed while it was packed";
        head += stamp_line(n, s);
        body.append(text.data(), text.size());
    }
    // The temporary file lies beside the pack, so the rename stays within one file system.
    const std::string temp = path + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return temp + ": cannot be written";
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
              std::fwrite(body.data(), 1, body.size(), f) == body.size();
    // fclose() comes first so that it runs even after a failed write; it can also report an error
    // in writing the last buffered bytes.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return path + ": cannot be written";
    }
    return "";
}
