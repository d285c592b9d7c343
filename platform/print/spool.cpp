/*
 * Works out the company's spool folder, creates job files in it and keeps a description beside
 * each one. spool_create fills the spool_info only in memory, so a job stays out of spool_list
 * until spool_write_info has stored it. Listing and lookup read the folder anew at each call, and
 * processes share nothing but these files. spool_dir makes missing folders, while
 * spool_company_dir only composes the path, for callers that must not create anything.
 */
#include "platform/print/spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"

namespace {

// A value kept on one line of the description file.
std::string one_line(std::string_view s) {
    std::string r(s);
    // A break inside a value would end its line early and the rest would be read back as a line of
    // its own: "a\nstate=x" is stored as "a state=x".
    for (char& c : r)
        if (c == '\n' || c == '\r' || c == '\f') c = ' ';
    return r;
}

// gettime refreshes the globals sysdate and systime, so it has to run before they are joined.
std::string now_text() {
    gettime();
    return std::string(sysdate) + " " + systime;
}

// Signal 0 delivers nothing and only asks whether the process exists; EPERM means that it does but
// belongs to another user. Numbers of 0 and below are ruled out first, because kill takes them for
// process groups.
bool process_alive(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

}  // namespace

bool spool_plain_name(std::string_view s, size_t max) { return file_plain_name(s, max); }

std::string spool_company() {
    std::string c(rtrim(field_text(_wdname)));
    // The environment counts only when _wdname is blank. A _wdname of "../x" gives "" even while
    // VESTRA_COMPANY holds a good name.
    if (c.empty()) c = env_text("VESTRA_COMPANY");
    return spool_plain_name(c, sizeof _wdname - 1) ? c : std::string();
}

std::string spool_company_dir() {
    const std::string c = spool_company();
    return c.empty() ? std::string() : vestra_root() + "/" + c;
}

std::string spool_dir() {
    const std::string company = spool_company_dir();
    if (company.empty()) return {};
    // The results of these two calls are not looked at, since the folders mostly exist already. If
    // one could not be made, the mkdir of the spool folder below fails too and the caller gets "".
    mkdir(vestra_root().c_str(), 0775);
    mkdir(company.c_str(), 0775);
    const std::string dir = company + "/spool";
    if (mkdir(dir.c_str(), 0775) != 0 && errno != EEXIST) return {};
    return dir;
}

std::FILE* spool_create(const std::string& dir, std::string_view program, spool_info& info) {
    // Only the file name falls back to "job"; info.program keeps the name as it was given. The
    // limit of 40 also keeps the whole name within the 80 characters of the buffer.
    const std::string prog = spool_plain_name(program, 40) ? std::string(program) : std::string("job");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const long n = uniqueno();
        char name[80];
        std::snprintf(name, sizeof name, "%06ld-%s.txt", n, prog.c_str());
        const std::string path = dir + "/" + name;
        // O_EXCL makes the call fail when the file exists, so a number already taken leads to the
        // next one, up to 100 times. Other errors end the search at once.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE* f = fdopen(fd, "w");
        if (!f) {
            // close and unlink may change errno, which the caller reads for the reason, so it is
            // saved around them. The empty file is removed again.
            const int e = errno;
            close(fd);
            unlink(path.c_str());
            errno = e;
            return nullptr;
        }
        // Fields not set here, such as title and type, keep what the caller put in them.
        info.job = n;
        info.file = name;
        info.program = std::string(program);
        info.pid = getpid();
        info.created = now_text();
        info.created_at = eff_time();
        info.state = "open";
        return f;
    }
    errno = EEXIST;
    return nullptr;
}

bool spool_write_info(const std::string& dir, const spool_info& info) {
    const std::string path = dir + "/" + info.file + ".job";
    // The text goes to a second file that is then renamed over the description, so a reader finds
    // either the old one or the new one whole. The ending ".new" keeps spool_list from taking it
    // for a job.
    const std::string tmp = path + ".new";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << "job=" << info.job << "\n"
            << "type=" << info.type << "\n"
            << "title=" << one_line(info.title) << "\n"
            << "program=" << one_line(info.program) << "\n"
            << "user=" << one_line(info.user) << "\n"
            << "created=" << info.created << "\n"
            << "created_at=" << info.created_at << "\n"
            << "closed=" << info.closed << "\n"
            << "state=" << info.state << "\n"
            << "paper=" << one_line(info.paper) << "\n"
            << "heading=" << one_line(info.heading) << "\n"
            << "background=" << (info.background ? "yes" : "no") << "\n"
            << "pages=" << info.pages << "\n"
            << "pid=" << info.pid << "\n";
        // A full disk may show only when the buffer is written out, so the stream is flushed
        // before it is tested. On failure the former description stays in place.
        out.flush();
        if (!out) {
            unlink(tmp.c_str());
            return false;
        }
    }
    return rename(tmp.c_str(), path.c_str()) == 0;
}

bool spool_read_info(const std::string& dir, const std::string& job_file, spool_info& info) {
    std::ifstream in(dir + "/" + job_file + ".job");
    if (!in) return false;
    // The reset comes after the file has opened: a failed read leaves the caller's info as it was,
    // and keys absent from the file get their defaults.
    info = spool_info{};
    info.file = job_file;
    std::string line;
    while (std::getline(in, line)) {
        // The first '=' divides the line, so a title "a=b" comes back whole.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), v = line.substr(eq + 1);
        if (key == "job") info.job = std::atol(v.c_str());
        else if (key == "type") info.type = std::atoi(v.c_str());
        else if (key == "title") info.title = v;
        else if (key == "program") info.program = v;
        else if (key == "user") info.user = v;
        else if (key == "created") info.created = v;
        else if (key == "created_at") info.created_at = std::atol(v.c_str());
        else if (key == "closed") info.closed = v;
        else if (key == "state") info.state = v;
        else if (key == "paper") info.paper = v;
        else if (key == "heading") info.heading = v;
        else if (key == "background") info.background = v == "yes";
        else if (key == "pages") info.pages = std::atoi(v.c_str());
        else if (key == "pid") info.pid = std::atol(v.c_str());
    }
    return true;
}

std::vector<spool_info> spool_list(const std::string& dir) {
    std::vector<spool_info> jobs;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            // The length test comes first because n.size() - 8 would wrap around for a shorter
            // name; it also drops a bare ".txt.job".
            if (n.size() <= 8 || n.compare(n.size() - 8, 8, ".txt.job") != 0) continue;
            spool_info info;
            // Cutting the 4 characters of ".job" gives the job file: "000012-qmx.txt.job" becomes
            // "000012-qmx.txt". A description that cannot be opened is passed over.
            if (!spool_read_info(dir, n.substr(0, n.size() - 4), info)) continue;
            // The new state is in the returned copy only; the description on disk still says
            // "open".
            if (info.state == "open" && !process_alive(info.pid)) info.state = "unfinished";
            jobs.push_back(std::move(info));
        }
        closedir(d);
    }
    // readdir gives no useful order. Jobs of the same second are ordered by their number.
    std::sort(jobs.begin(), jobs.end(), [](const spool_info& a, const spool_info& b) {
        return a.created_at != b.created_at ? a.created_at < b.created_at : a.job < b.job;
    });
    return jobs;
}

bool spool_find(const std::string& dir, long job, spool_info& info) {
    // Searches the sorted list, so the oldest job wins if two carry the same number. Without a
    // match info stays unchanged.
    for (spool_info& i : spool_list(dir)) {
        if (i.job == job) {
            info = std::move(i);
            return true;
        }
    }
    return false;
}
