#include "platform/base/process.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/hooks.h"
#include "platform/base/env.h"

namespace {

std::vector<void (*)()>& handlers() {
    static std::vector<void (*)()> h;
    return h;
}
bool finishing = false;
// What the system makes (company folders, stores, locks, spool and work
// files) is for its owner and group alone, whatever umask the clerk has:
// a clerk of another group never reads a store, and one whose umask opens
// files to the world never leaves them open. The group is the one the
// administrator gives the companies' folder (with its set-group bit, new
// folders and files take it over).
[[maybe_unused]] const bool company_mask_set = [] {
    umask(S_IRWXO);
    return true;
}();
runlog_sink sink = nullptr;
std::string program_name;

// Advances the counter kept in file name under root; 0 when it cannot.
long advance_counter(const char* name, long wrap_at) {
    const std::string root = vestra_root();
    mkdir(root.c_str(), 0775);
    const std::string path = root + "/" + name;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0) return 0;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLKW, &fl) != 0) {
        close(fd);
        return 0;
    }
    char buf[32] = {};
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    long v = n > 0 ? std::atol(buf) : 0;
    v = v + 1;
    if (wrap_at > 0 && (v > wrap_at || v < 1)) v = 1;
    const int len = std::snprintf(buf, sizeof buf, "%ld\n", v);
    const bool ok = pwrite(fd, buf, static_cast<size_t>(len), 0) == len && ftruncate(fd, len) == 0;
    close(fd);  // releases the lock
    return ok ? v : 0;
}

}  // namespace

void onfinish(int, void (*handler)()) {
    if (handler) handlers().push_back(handler);
}

void run_finish_handlers() {
    if (finishing) return;
    finishing = true;
    auto& h = handlers();
    while (!h.empty()) {
        void (*f)() = h.back();
        h.pop_back();
        f();
    }
    finishing = false;
}

bool process_finishing() { return finishing; }

void finish(int status) {
    run_finish_handlers();
    std::fflush(nullptr);
    std::exit(status);
}

void aborterr(std::string_view text) {
    run_finish_handlers();
    std::string line(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (sink) sink(line);
    std::fflush(nullptr);
    std::exit(1);
}

void er_fatal(std::string_view text) { aborterr(text); }

void set_runlog_sink(runlog_sink s) { hook_note("set_runlog_sink", static_cast<bool>(s)); sink = s; }

void runlog_write(std::string_view line) {
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

std::string vestra_root() {
    std::string r = env_text("VESTRA_ROOT");
    if (!r.empty() && r[0] != '/') {
        // A relative root is taken from the directory the program started
        // in, once: the environment then holds the absolute path, so that a
        // later change of directory and the commands it starts see the same.
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (!ec) {
            r = (cwd / r).lexically_normal().string();
            while (r.size() > 1 && r.back() == '/') r.pop_back();
            setenv("VESTRA_ROOT", r.c_str(), 1);
        }
    }
    if (!r.empty()) return r;
    std::string home = env_text("HOME");
    if (home.empty()) home = "/tmp";
    return home + "/.local/share/vestra";
}

namespace {

struct temp_folder {
    pid_t owner;
    std::string path;
};

std::vector<temp_folder>& temp_folders() {
    static std::vector<temp_folder> folders;
    return folders;
}

void temp_folders_remove_own() {
    const pid_t self = getpid();
    for (const temp_folder& f : temp_folders()) {
        std::error_code ec;
        if (f.owner == self) std::filesystem::remove_all(f.path, ec);
    }
}

}  // namespace

std::string temp_folder_make(std::string_view prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(name.data())) return "";
    // The list is made before the handler is registered, so that it is
    // still there when the handler runs at exit.
    std::vector<temp_folder>& folders = temp_folders();
    static const bool registered = std::atexit(temp_folders_remove_own) == 0;
    (void)registered;
    folders.push_back({getpid(), name});
    return name;
}

void temp_folder_remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    auto& folders = temp_folders();
    for (size_t i = 0; i < folders.size(); ++i)
        if (folders[i].path == path) folders.erase(folders.begin() + static_cast<long>(i--));
}

long uniqueno() {
    long v = advance_counter("uniqueno", 999999);
    if (v > 0) return v;
    static long local = 0;
    local = (local + 1) % 100;
    return (static_cast<long>(getpid()) % 10000) * 100 + local;
}

long seqno() {
    long v = advance_counter("seqno", 0);
    return v > 0 ? v : -1;
}

namespace {

// The login of the process: the name of its real user in the password
// database, else the name the system gives the session, else the number
// of the user. Never a variable of the environment.
std::string login_name() {
    const uid_t uid = getuid();
    std::vector<char> buf(16384);
    passwd pw {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name && *found->pw_name)
        return found->pw_name;
    char name[256] = {};
    if (getlogin_r(name, sizeof name) == 0 && name[0]) return name;
    return std::to_string(uid);
}

// True when a folder is there and belongs to the real user of the process.
bool own_folder(const std::string& path) {
    struct stat sb {};
    return stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) && sb.st_uid == getuid();
}

// The answer for the folders it was found for. Every row a run stamps asks
// it, and each asking looked at both folders again. Only an answer that
// cannot turn is kept: "no", and "yes" where both folders stand and are the
// user's own (a folder not made yet is asked again).
struct named_answer {
    std::string root, company;
    bool kept = false;
    bool named = false;
};

bool user_may_be_named_now(bool& settled) {
    settled = false;
    // A program installed to run with rights of its own (set-user or
    // set-group) is how clerks share a company they cannot rewrite: there
    // the login alone says who the clerk is.
    if (getauxval(AT_SECURE) != 0) {
        settled = true;
        return false;
    }
    // The owner of the companies' folders can rewrite every row of them
    // anyway; naming a user gives him nothing he has not got. The scripted
    // driver and the tests run so, on companies of their own.
    // A root or company not made yet is made by this process, and so its own.
    struct stat sb {};
    const bool root_there = stat(vestra_root().c_str(), &sb) == 0;
    if (root_there && !own_folder(vestra_root())) {
        settled = true;
        return false;
    }
    const std::string company = env_text("VESTRA_COMPANY");
    if (company.empty()) {
        settled = root_there;
        return true;
    }
    if (company.find('/') != std::string::npos || company == "." || company == "..") {
        settled = true;
        return false;
    }
    const std::string dir = vestra_root() + "/" + company;
    if (stat(dir.c_str(), &sb) != 0) return true;
    const bool own = own_folder(dir);
    settled = !own || root_there;
    return own;
}

}  // namespace

bool user_may_be_named() {
    static named_answer last;
    const std::string root = vestra_root();
    const std::string company = env_text("VESTRA_COMPANY");
    if (last.kept && last.root == root && last.company == company) return last.named;
    bool settled = false;
    const bool named = user_may_be_named_now(settled);
    last = {root, company, settled, named};
    return named;
}

std::string ch_getuser() {
    std::string u;
    if (user_may_be_named()) u = env_text("VESTRA_USER");
    if (u.empty()) {
        // The password file is read once per user id: a run asks for every
        // row it stamps.
        static uid_t known = static_cast<uid_t>(-1);
        static std::string known_name;
        const uid_t id = getuid();
        if (id != known) {
            known_name = login_name();
            known = id;
        }
        u = known_name;
    }
    if (u.size() > 8) u.resize(8);
    return u;
}

std::string getprog() { return program_name; }
void setprog(std::string_view name) { program_name = std::string(name); }

std::string getdev(int) {
    const char* t = ttyname(0);
    if (!t) return "batch";
    std::string d = t;
    if (d.rfind("/dev/", 0) == 0) d = d.substr(5);
    return d;
}

void* dy_alloc(size_t size) { return std::malloc(size ? size : 1); }
void* dy_calloc(size_t count, size_t size) { return std::calloc(count ? count : 1, size ? size : 1); }
void dy_free(void* p) { std::free(p); }

int valpath(const char* path) {
    if (!path || !*path) return 0;
    std::error_code ec;
    return std::filesystem::is_directory(path, ec) ? -1 : 0;
}
