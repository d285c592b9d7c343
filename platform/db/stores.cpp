// Where tables live: paths to stores, the stores open in this process, and
// the runtime's error texts.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi_idle.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/ways_given.h"
#include "platform/db/pg_store.h"
#include "platform/db/runtime.h"
#include "platform/db/table_defs.h"

namespace {

std::string last_error;
unsigned long ways_given = 0;  // see dbi_ways_given
// Owns every open store. The key is the directory exactly as store_at received it, with its
// closing slash, since file names are appended to it directly.
std::map<std::string, std::unique_ptr<store_entry>> stores;

constexpr const char* store_file = "vestra.db";
constexpr const char* lock_name = "vestra.lck";

// Where new stores go when the caller has said (store_new_on).
bool new_chosen = false;
// Read only while new_chosen is set, so store_new_default need not reset it.
bool new_on_pg = false;
std::string new_connect;
// The template schema each new store of a directory is made from.
std::map<std::string, std::string> new_templates;

bool file_exists(const std::string& path) {
    struct stat sb {};
    return stat(path.c_str(), &sb) == 0;
}

// A choice made through store_new_on goes before the environment. The words are compared exactly,
// and any other value, or none, means SQLite.
bool new_stores_on_pg() {
    if (new_chosen) return new_on_pg;
    const std::string b = env_text("VESTRA_BACKEND");
    return b == "pg" || b == "postgres" || b == "postgresql";
}

std::string cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

// A string equal to the prefix does not count: something must follow it.
bool starts_with(const std::string& s, const std::string& prefix) {
    return s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The pointer leads into last_error and holds only until the next dbi_fail replaces the text.
const char* dbi_errmsg() { return last_error.c_str(); }

// Returns the status it sets, so that a caller can record the reason and leave in one statement.
int dbi_fail(const std::string& text) {
    last_error = text;
    return errcode = DBI_ERROR;
}

int dbi_fail_logged(const std::string& text) {
    runlog_write(text);
    return dbi_fail(text);
}

// dbi_fail sets errcode to DBI_ERROR, so LOCKED has to be set after it. The counter lets a caller
// see, by comparing two readings, that a wait was given up in between.
int dbi_give_way(const std::string& text) {
    dbi_fail(text);
    ++ways_given;
    return errcode = LOCKED;
}

unsigned long dbi_ways_given() { return ways_given; }

// Works on the text alone and follows no symbolic links. Empty parts and "." vanish, ".." takes
// back the part before it and is dropped at the root, and a closing slash is lost: "a/../b/" on
// base "/x" gives "/x/b".
std::string path_normalise(std::string_view path, std::string_view base) {
    std::string full;
    if (!path.empty() && path[0] == '/') full = std::string(path);
    else full = std::string(base) + "/" + std::string(path);
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        const std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

// Neither '/' nor '.' passes, so an accepted name is always a single path component and never
// "..".
bool plain_company_name(std::string_view name) {
    if (name.empty() || name.size() > 40) return false;
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    }
    return true;
}

namespace {
// Runs in the child right after a fork. The child's copy of the entries still lists locks and
// holds that the parent took, and it must not count them as its own.
void forget_locks_in_child() {
    for (auto& [dir, se] : stores) {
        se->locks.forget();
        se->holds.clear();
        // The file's read locks stay with the parent.
        se->store->idle();
    }
}
}  // namespace

store_entry* store_at(const std::string& dir, bool create, int* status) {
    *status = 0;
    // A static, so the handler is registered once, before the first store is opened.
    static const bool at_fork = pthread_atfork(nullptr, nullptr, forget_locks_in_child) == 0;
    (void)at_fork;
    // A store already open is returned whatever create says, with status 0.
    if (auto it = stores.find(dir); it != stores.end()) return it->second.get();
    // Makes the last level of the path only. The result is not looked at: the directory may well
    // exist, and any other failure shows when the store is opened in it.
    if (create) mkdir(dir.c_str(), 0775);
    auto se = std::make_unique<store_entry>();
    se->dir = dir;
    // A directory keeps the back end its store was made on.
    const bool on_pg = file_exists(dir + pg_settings_name) ||
                       (create && !file_exists(dir + store_file) && new_stores_on_pg());
    if (on_pg) {
        const auto from = new_templates.find(dir);
        se->store = pg_store_open(dir, create, new_chosen ? new_connect : std::string(),
                                  from == new_templates.end() ? std::string() : from->second, status);
        if (!se->store) return nullptr;
        pg_store_attach_locks(se->store.get(), se->locks);
        return (stores[dir] = std::move(se)).get();
    }
    se->store = sqlite_store_open(dir + store_file, create, status);
    // The entry goes into the map only once all has succeeded, so a failed open leaves nothing
    // behind and the next call tries again.
    if (!se->store) return nullptr;
    std::string err;
    if (!se->locks.open(dir + lock_name, err)) {
        *status = dbi_fail_logged(fmsg("db_store_error", dir + lock_name, err));
        return nullptr;
    }
    // One writer at a time: a writer that waits for the store while another
    // process waits for its rows gives way, or the two would wait for each
    // other.
    lock_file* locks = &se->locks;
    // The callbacks keep a pointer into the store_entry. It stays good when the unique_ptr moves
    // into the map, because the entry itself does not move.
    se->store->on_writer_wait([locks] { return locks->rows_awaited(); });
    // Writers take turns in line, where a circle of waiters is seen at once.
    se->store->on_writer_turn([locks](int ms) { return locks->writer_turn(ms); },
                              [locks] { locks->writer_turn_end(); });
    return (stores[dir] = std::move(se)).get();
}

// Splits a path into the store's directory and the table's name within it, then opens the store.
// With root "/r/", "/r/acme/work/t.dat" gives directory "/r/acme/work/" and name "tdat", while
// "/r/acme/sub/t.dat" gives "/r/acme/" and "sub/tdat". Under master, "work/" is not split off.
int resolve_table(const char* path, bool create_store, table_ref& out) {
    if (!path || !*path) return dbi_failm("db_bad_path", "");
    const std::string_view p(path);
    std::string base;
    if (p[0] != '/') {
        // A relative path belongs to the current company. When none is set yet but the environment
        // names one, the runtime is initialised here, on first use.
        if (current_company_dir().empty() && env_set("VESTRA_COMPANY")) db_init();
        base = current_company_dir();
        if (base.empty()) return dbi_failm("db_no_company", path);
    }
    const std::string abs = path_normalise(p, base.empty() ? cwd() : base);
    const std::string root = path_normalise(vestra_root(), cwd()) + "/";
    std::string dir;
    std::string name;
    // Only the making of a company makes a store: a path that leads to a
    // folder without one (a folder outside the companies, another root, a
    // company not made) never leaves a store behind.
    const bool must_exist = !create_store;
    if (starts_with(abs, root)) {
        const std::string rel = abs.substr(root.size());
        const size_t s1 = rel.find('/');
        if (s1 != std::string::npos) {
            const std::string first = rel.substr(0, s1);
            std::string rest = rel.substr(s1 + 1);
            if (first == "master") {
                dir = root + "master/";
            } else if (rest.compare(0, 5, "work/") == 0 && rest.size() > 5) {
                dir = root + first + "/work/";
                rest = rest.substr(5);
            } else {
                dir = root + first + "/";
            }
            name = rest;
        }
    }
    // Reached for paths outside the root and for a name directly in it: the folder is the store
    // and the last part is the table.
    if (dir.empty()) {
        const size_t slash = abs.find_last_of('/');
        dir = abs.substr(0, slash + 1);
        name = abs.substr(slash + 1);
    }
    if (name.empty()) return dbi_failm("db_bad_path", path);
    // A store that is already open counts as present without a look at the disk.
    if (must_exist && stores.find(dir) == stores.end() && !store_present(dir))
        return dbi_fail_logged(fmsg("db_store_missing", dir + store_file));
    int status = 0;
    out.se = store_at(dir, !must_exist, &status);
    if (!out.se) return status;
    out.name = file_nodot(name);
    out.abs = abs;
    return 0;
}

// Destroys the entries, so store_entry and store_table pointers handed out earlier must not be
// used afterwards.
void stores_close_all() { stores.clear(); }

void dbi_idle() {
    dbi_idle_check(nullptr);
    for (auto& [dir, se] : stores) se->store->idle();
}

bool store_present(const std::string& dir) {
    return file_exists(dir + store_file) || file_exists(dir + pg_settings_name);
}

bool store_is_sql(const store_entry* se) { return se && pg_store_is(se->store.get()); }

void store_new_on(bool postgres, const std::string& connect) {
    new_chosen = true;
    new_on_pg = postgres;
    new_connect = connect;
}

// Takes effect when store_at makes a PostgreSQL store for the same directory text; the map is
// searched by that exact string.
void store_new_from(const std::string& dir, const std::string& template_schema) {
    new_templates[dir] = template_schema;
}

// Affects stores made from now on; those already open stay as they are.
void store_new_default() {
    new_chosen = false;
    new_connect.clear();
    new_templates.clear();
}
