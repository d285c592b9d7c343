// The new test company of the embedded back end, made once and copied: a
// company made table by table costs the better part of a second of
// processor time, and nearly every test program of the system makes one
// (each test its own, when ctest runs them a test at a time). What a new
// company holds follows only from the database layer's code, the table
// definitions, system keys and seed rows of the data home, the day and the
// settings of the process; the copy is kept under the build tree by that
// key, so that a change of any of them makes a new one.
#pragma once
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/db/company.h"

extern char** environ;

// The key of the new company this process would make: "" when it cannot be
// told (nothing is then kept or copied).
inline std::string prepared_company_key() {
    namespace fs = std::filesystem;
    std::string mix = "vestra test company 1\n";
    mix += std::to_string(today()) + "\n";
    // The settings that can change what a company is made of; not where it
    // is made.
    std::vector<std::string> settings;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("VESTRA_", 0) != 0 || s.rfind("VESTRA_ROOT=", 0) == 0 || s.rfind("VESTRA_COMPANY=", 0) == 0)
            continue;
        settings.push_back(s);
    }
    std::sort(settings.begin(), settings.end());
    for (const std::string& s : settings) mix += s + "\n";
    // The code that makes it: the library of the database layer as built
    // (the program itself where the layer is linked into it).
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&db_company_create), &info) == 0 || !info.dli_fname) return "";
    std::error_code ec;
    const fs::path code = fs::canonical(info.dli_fname[0] ? fs::path(info.dli_fname) : fs::path("/proc/self/exe"), ec);
    if (ec) return "";
    const auto written = fs::last_write_time(code, ec);
    if (ec) return "";
    mix += code.string() + " " + std::to_string(fs::file_size(code, ec)) + " " +
           std::to_string(written.time_since_epoch().count()) + "\n";
    // What the data home gives a new company, file by file.
    const fs::path tables = data_path("tables");
    std::vector<fs::path> files;
    for (auto it = fs::directory_iterator(tables, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    if (ec || files.empty()) return "";
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        mix += f.filename().string() + "\n" + text.str() + "\n";
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(mix));
    return name;
}

// Where the copies are kept.
inline std::filesystem::path prepared_company_home() {
    return std::filesystem::path(build_binary_dir()) / "testing" / "companies";
}

// Copies the kept company of key into root (which holds nothing yet): true
// when it is there.
inline bool prepared_company_copy(const std::string& key, const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    if (key.empty()) return false;
    const fs::path kept = prepared_company_home() / key;
    std::error_code ec;
    if (!fs::is_directory(kept, ec)) return false;
    fs::copy(kept, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (!ec) return true;
    // A copy cut short is not a company: the caller makes one.
    for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        fs::remove_all(it->path(), ec);
    return false;
}

// Keeps what root holds, a company just made there and closed, as the
// copy of key. Copies of other keys kept over an hour ago (an older build,
// data or day) go; those of the last hour stay, as test programs that set
// a day or setting of their own run beside the others. Several processes
// may keep the same key at once: each copies to a folder of its own and
// the first to rename it into place wins.
inline void prepared_company_keep(const std::string& key, const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    if (key.empty()) return;
    const fs::path home = prepared_company_home();
    std::error_code ec;
    fs::create_directories(home, ec);
    if (ec) return;
    const fs::path making = home / (".making-" + key + "-" + std::to_string(getpid()));
    fs::remove_all(making, ec);
    fs::copy(root, making, fs::copy_options::recursive, ec);
    if (!ec) fs::rename(making, home / key, ec);
    if (ec) {
        fs::remove_all(making, ec);
        return;
    }
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (auto it = fs::directory_iterator(home, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code gone;
        if (it->path().filename() != key && fs::last_write_time(it->path(), gone) < old && !gone)
            fs::remove_all(it->path(), gone);
    }
}
