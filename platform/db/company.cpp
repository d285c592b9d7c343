// Companies, system keys, paths, periods and text files of the runtime.
#include "platform/db/company.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/dictionary_sync.h"
#include "platform/db/pg_store.h"
#include "platform/db/pg_templates.h"
#include "platform/db/runtime.h"
#include "platform/db/seed_rows.h"
#include "platform/db/table_defs.h"

namespace {

std::string company_dir;  // the current company's directory, "/" at the end
int sysdir_handle = -1;   // the current company's sysdir.m, kept by copen
bool finish_registered = false;

constexpr const char* dictionary_meta = "dictionary";

std::string root_dir() { return path_normalise(vestra_root(), "/") + "/"; }
std::string master_dir() { return root_dir() + "master/"; }

void make_dir(const std::string& path) {
    // Each step of the path, as mkdir -p.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0775);
    }
}

void shutdown_handler() { dbi_shutdown(); }

// Brings the current company's dictionary up to date with the definitions.
int sync_dictionary() {
    int st = 0;
    store_entry* se = store_at(company_dir, false, &st);
    if (!se) return st;
    // A company whose dictionary matches the definitions (every start but
    // the first after they change) needs only their fingerprint.
    const home_table_defs& defs = table_defs_home();
    if (se->store->meta(dictionary_meta) == defs.fingerprint()) return 0;
    if (dictionary_sync(defs.all()) < 0) return errcode;
    return se->store->set_meta(dictionary_meta, defs.fingerprint());
}

// The forgets of the caches kept of a company, by kind.
std::vector<std::pair<std::string, void (*)()>>& company_forgets() {
    static std::vector<std::pair<std::string, void (*)()>> forgets;
    return forgets;
}

// Makes name current without the checks of db_company_open (creation).
void set_current(const std::string& name) {
    if (_wdname != name) dbi_close(-1, 0);  // no handle outlives its company
    std::snprintf(_wdname, sizeof _wdname, "%s", name.c_str());
    std::snprintf(_mdpath, sizeof _mdpath, "%s", master_dir().c_str());
    company_dir = name.empty() ? std::string() : root_dir() + name + "/";
    if (!finish_registered) {
        finish_registered = true;
        onfinish(1, shutdown_handler);
    }
}

struct key_line {
    std::string name, value, description;
    // The value as the key files give it, before the day's year and month
    // are put in (dated: they were).
    std::string raw;
    bool dated = false;
};

std::vector<key_line> load_keys() {
    std::vector<key_line> keys;
    const std::string dir = data_path("tables");
    std::vector<std::string> files;
    files_ending(dir, ".keys", files);
    char yy[8], mm[8];
    int y = 0, m = 0, dd = 0;
    dayparts(today(), y, m, dd);
    std::snprintf(yy, sizeof yy, "%02d", y % 100);
    std::snprintf(mm, sizeof mm, "%02d", m);
    for (const auto& f : files) {
        std::ifstream in(dir + "/" + f);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            key_line k;
            if (!(ls >> k.name) || k.name[0] == '#' || !(ls >> k.value)) continue;
            // A value in double quotes may hold blanks ("0 to 100").
            if (k.value.size() > 1 && k.value.front() == '"' && k.value.back() == '"') {
                k.value = k.value.substr(1, k.value.size() - 2);
            } else if (k.value.front() == '"') {
                std::string rest;
                std::getline(ls, rest, '"');
                k.value = k.value.substr(1) + rest;
            }
            std::getline(ls, k.description);
            k.description = std::string(trim(k.description));
            if (k.value == "-") k.value.clear();
            k.raw = k.value;
            for (auto [from, to] : {std::pair<std::string, std::string>{"@YY", yy}, {"@MM", mm}}) {
                for (size_t at; (at = k.value.find(from)) != std::string::npos;) k.value.replace(at, 3, to);
            }
            k.dated = k.value != k.raw;
            keys.push_back(std::move(k));
        }
    }
    return keys;
}

bool is_dir_key(const std::string& name) {
    auto ends = [&](const char* s) {
        const size_t n = std::strlen(s);
        return name.size() > n && name.compare(name.size() - n, n, s) == 0;
    };
    return ends("DD") || ends("DIR");
}

int write_sysdir(const std::vector<key_line>& keys) {
    dbi_handle h;
    if (copen("sysdir.m", 1, h.out()) < 0) return errcode;
    dbi_transaction txn;
    for (const auto& k : keys) {
        sysdir_rec row{};
        field_set(row.key, k.name);
        field_set(row.value, k.value);
        field_set(row.descr, k.description);
        char key[16];
        std::snprintf(key, sizeof key, "%s", row.key);
        if (dbi_read(h.get(), DBI_EQUAL, key, 1, 1, nullptr, 0) == 0) dbi_rewrt(h.get(), &row, sizeof row, 1);
        else dbi_write(h.get(), &row, sizeof row, 0);
        if (errcode < 0) return errcode;
    }
    return txn.commit();
}

// Opens (creating) every defined table of the company and of the master
// (with masters_only, of the master alone).
int create_tables(const std::vector<key_line>& keys, bool masters_only) {
    for (const auto& d : table_defs_home().all().tables) {
        std::string path;
        if (masters_only && d.directory != "@master") continue;
        if (d.directory == "@master") {
            path = master_dir() + d.file;
        } else if (!d.directory.empty()) {
            auto k = std::find_if(keys.begin(), keys.end(), [&](const key_line& l) { return l.name == d.directory; });
            if (k == keys.end()) continue;  // a module this company has no directory for
            path = k->value + "/" + d.file;
        } else {
            path = d.file;
        }
        const dbi_handle h(dbi_open(path.c_str(), 1, 0, 1));
        if (!h.ok()) return h.get();
        // A new company's configuration tables start with their seed rows.
        if (const int st = seed_rows_write(h.get(), d.file); st < 0) return st;
    }
    return 0;
}

// The width of a company's code in the key of its master row.
constexpr size_t company_code_width = 8;

// True when the master workdir.m holds a row of code name (its directory
// path, as stored, in holder), whether or not the company's directory is
// there. Opens nothing when there is no master store yet.
bool company_row_taken(const std::string& name, std::string& holder) {
    if (!store_present(master_dir())) return false;
    const int saved = errcode;
    bool taken = false;
    {
        dbi_handle h;
        if (copenr((master_dir() + "workdir.m").c_str(), 0, h.out()) >= 0) {
            char row[WORKDIR_ROW];
            char key[16];
            std::snprintf(key, sizeof key, "%s", name.c_str());
            taken = dbi_read(h.get(), DBI_EQUAL, key, 1, 0, row, WORKDIR_ROW) == 0;
            if (taken) holder = std::string(field_text(row + 10, 44));
        }
    }
    errcode = saved;
    return taken;
}

// How long the making of a company waits for another process that makes
// the templates, in milliseconds.
constexpr int template_making_ms = 300000;

// A company on PostgreSQL is made from template schemas of its server: one
// per store made with it (the master's, when it is new, the company's and
// its work store's), saved by the first company made table by table. The
// templates are named after all that goes into a new company (the table
// definitions, the system keys, the seed rows), so that a change of any of
// them makes new ones. The keys of the day's year and month are named as
// the key files give them, and written anew into each company made from a
// template: companies made in any month share one.
std::string template_name(const std::vector<key_line>& keys) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::string_view text) {
        for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xff) * 1099511628211ull;
    };
    mix("vestra company template 3");
    mix(table_defs_home().fingerprint());
    for (const auto& k : keys) {
        mix(k.name);
        mix(k.raw);
        mix(k.description);
    }
    for (const seed_row& r : seed_rows_home()) {
        mix(r.file);
        mix(std::string_view(r.row.data(), r.row.size()));
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "vx_template_%016llx", static_cast<unsigned long long>(h));
    return buf;
}

int write_company_row(const std::string& name, const std::string& title, const std::vector<key_line>& keys) {
    std::string modules;
    for (const auto& k : keys) {
        if (k.value == "YES" && k.name.size() == 9 && k.name.compare(2, 7, "_INSTAL") == 0) {
            modules += static_cast<char>(std::tolower(static_cast<unsigned char>(k.name[0])));
            modules += static_cast<char>(std::tolower(static_cast<unsigned char>(k.name[1])));
        }
    }
    char row[WORKDIR_ROW] = {};
    field_set(row + 0, 9, name);
    field_set(row + 10, 44, name);  // taken from the root
    field_set(row + 54, 31, title);
    row[140] = 'N';
    field_set(row + 142, 148, modules);
    field_set(row + 290, 30, "");
    int st = 0;
    {
        dbi_handle h;
        if (copen((master_dir() + "workdir.m").c_str(), 1, h.out()) < 0) return errcode;
        char key[16];
        std::snprintf(key, sizeof key, "%s", name.c_str());
        if (dbi_read(h.get(), DBI_EQUAL, key, 1, 1, nullptr, 0) == 0) dbi_rewrt(h.get(), row, WORKDIR_ROW, 1);
        else dbi_write(h.get(), row, WORKDIR_ROW, 0);
        st = errcode;
    }
    return errcode = st;
}

}  // namespace

const std::string& current_company_dir() { return company_dir; }

std::string db_company_dir(std::string_view name) {
    if (!plain_company_name(name) || name == "master") return "";
    return root_dir() + std::string(name) + "/";
}

int db_init() {
    const std::string name = env_text("VESTRA_COMPANY");
    if (name.empty()) return dbi_failm("db_no_company", "VESTRA_COMPANY");
    if (name == _wdname && !company_dir.empty()) return errcode = 0;
    return db_company_open(name.c_str());
}

int db_company_open(const char* name) {
    const std::string n = name ? name : "";
    const std::string dir = db_company_dir(n);
    if (dir.empty()) return dbi_failm("db_bad_company", n);
    if (!store_present(dir)) {
        dbi_failm("db_company_missing", n, dir);
        return errcode = MISSING;
    }
    set_current(n);
    for (const auto& [kind, forget] : company_forgets()) forget();
    return sync_dictionary() < 0 ? errcode : (errcode = 0);
}

void db_on_company_open(const char* kind, void (*forget)()) {
    hook_note("db_on_company_open", forget != nullptr);
    const std::string k = kind ? kind : "";
    for (auto& [known, f] : company_forgets()) {
        if (known == k) {
            f = forget;
            return;
        }
    }
    company_forgets().emplace_back(k, forget);
}

bool db_backend_default(db_backend& out) {
    const std::string b = env_text("VESTRA_BACKEND");
    out = db_backend::native;
    if (b.empty() || b == "sqlite") return true;
    if (b == "pg" || b == "postgres" || b == "postgresql") {
        out = db_backend::postgres;
        return true;
    }
    return false;
}

int db_company_create(const char* name, const char* title) {
    db_backend backend;
    if (!db_backend_default(backend)) return dbi_failm("db_bad_backend", env_text("VESTRA_BACKEND"));
    return db_company_create_on(name, title, backend, "");
}

int db_company_create_on(const char* name, const char* title, db_backend backend, const char* connect) {
    const std::string n = name ? name : "";
    const std::string dir = db_company_dir(n);
    if (dir.empty()) return dbi_failm("db_bad_company", n);
    if (n.size() > company_code_width) return dbi_failm("db_company_too_long", n, static_cast<int>(company_code_width));
    if (store_present(dir)) {
        dbi_failm("db_company_exists", n, dir);
        return errcode = DUPLICATE;
    }
    std::string holder;
    if (company_row_taken(n, holder)) {
        dbi_failm("db_company_code_taken", n, holder);
        return errcode = DUPLICATE;
    }
    // Every store made from here on lies where the company goes.
    struct new_stores {
        new_stores(db_backend b, const char* c) { store_new_on(b == db_backend::postgres, c ? c : ""); }
        ~new_stores() { store_new_default(); }
    } choice(backend, connect);
    const std::string previous = _wdname;
    const auto keys = load_keys();
    // The stores made here, each with the template it is made from.
    std::vector<std::pair<std::string, std::string>> made;
    if (!store_present(master_dir())) made.emplace_back(master_dir(), "_master");
    made.emplace_back(dir, "_company");
    made.emplace_back(dir + "work/", "_work");
    bool from_templates = false;
    // The templates are made by one process at a time: the first companies
    // made on a server at once would each make every table one by one and
    // then save the same templates. The others wait for the one and copy
    // what it saved; one that waits longer than a company takes to make
    // makes its own as before.
    struct template_making {
        std::string connect, name;
        bool held = false;
        ~template_making() {
            if (held) pg_template_unlock(connect, name);
        }
    } making;
    if (backend == db_backend::postgres) {
        const std::string base = template_name(keys);
        const auto present = [&] {
            bool all = true;
            for (const auto& [store_dir, schema] : made) all = all && pg_schema_present(connect ? connect : "", schema);
            return all;
        };
        for (auto& [store_dir, schema] : made) schema = base + schema;
        from_templates = present();
        if (!from_templates) {
            making.connect = connect ? connect : "";
            making.name = base;
            making.held = pg_template_lock(making.connect, base, template_making_ms);
            if (making.held) from_templates = present();
            if (from_templates) {
                pg_template_unlock(making.connect, base);
                making.held = false;
            }
        }
        if (from_templates) {
            for (const auto& [store_dir, schema] : made) store_new_from(store_dir, schema);
        }
    }
    make_dir(master_dir());
    make_dir(dir + "spool");
    int st = 0;
    if (!store_at(master_dir(), true, &st) || !store_at(dir, true, &st)) return st;
    set_current(n);
    for (const auto& k : keys) {
        if (is_dir_key(k.name) && !k.value.empty()) make_dir(evalpath_string(dir, k.value));
    }
    if (!store_at(dir + "work/", true, &st)) st = errcode;
    if (from_templates) {
        // A master there before gets the tables defined since.
        if (st >= 0 && made.size() < 3) st = create_tables(keys, true);
        std::vector<key_line> dated;
        std::copy_if(keys.begin(), keys.end(), std::back_inserter(dated), [](const key_line& k) { return k.dated; });
        if (st >= 0) st = write_sysdir(dated);
    } else {
        if (st >= 0) st = write_sysdir(keys);
        if (st >= 0) st = sync_dictionary();
        if (st >= 0) st = create_tables(keys, false);
        // Saved before the company's own row goes into the master. A
        // template that cannot be saved leaves the next company to be made
        // table by table again.
        for (const auto& [store_dir, schema] : made) {
            if (st < 0 || backend != db_backend::postgres) break;
            store_entry* se = store_at(store_dir, false, &st);
            if (!se) break;
            if (store_is_sql(se) && pg_template_save(se->store.get(), schema) < 0)
                runlog_write(fmsg("db_template_unsaved", schema, dbi_errmsg()));
            errcode = 0;
        }
    }
    if (st >= 0) st = write_company_row(n, title ? title : n.c_str(), keys);
    set_current(previous);
    return errcode = st < 0 ? st : 0;
}

// ---------------------------------------------------------------- system keys

namespace {

// A system key as read last through the company's own sysdir.m handle.
struct key_read {
    char value[sizeof sysdir_rec::value] = {};  // untrimmed, NUL-terminated
    int status = 0;
    table_mark mark;
    std::chrono::steady_clock::time_point at;
};

// How long a key read is served again while another process could have
// changed it: its commits are seen at the latest this much later, as by
// the scans of the runtime. A key read inside a transaction beside which
// no other process can commit is served for as long as no other process
// commits, over this process's following transactions too. In either case
// only until this process writes sysdir.m or takes a transaction back.
constexpr auto key_window = std::chrono::milliseconds(20);

// The keys read last: a clerk's step reads the same switches for every
// line.
std::unordered_map<std::string, key_read> key_reads;

bool key_read_current(const key_read& r, const table_mark& now, std::chrono::steady_clock::time_point at) {
    if (r.mark.table != now.table || r.mark.writes != now.writes || r.mark.undone != now.undone) return false;
    if (r.mark.serial != 0) return r.mark.serial == now.serial;
    return at - r.at < key_window;
}

}  // namespace

int t_rdsys(int handle, const char* name, char* value, int, int trim_value) {
    if (value) value[0] = '\0';
    int h = handle;
    if (h < 0) {
        if (sysdir_handle < 0) {
            // A handle opened anew may be of another company or store.
            key_reads.clear();
            if (copen("sysdir.m", 1, &sysdir_handle) < 0) return errcode;
        }
        h = sysdir_handle;
    }
    char key[16] = {};
    if (name) std::memcpy(key, name, strnlen(name, sizeof key - 1));
    // Only reads through the company's own handle are kept: a caller's
    // handle is left positioned on the row, as a read leaves it.
    table_mark mark;
    const auto now = std::chrono::steady_clock::now();
    if (handle < 0) {
        mark = dbi_table_mark(h);
        if (auto it = key_reads.find(key); it != key_reads.end() && key_read_current(it->second, mark, now)) {
            if (it->second.status < 0) return errcode = it->second.status;
            if (value) {
                std::memcpy(value, it->second.value, sizeof it->second.value);
                if (trim_value) s_rspace(value);
            }
            return errcode = it->second.status;
        }
    }
    sysdir_rec row{};
    const int st = dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    const bool keep = handle < 0 && mark.table != 0 && (st >= 0 || st == MISSING);
    key_read* kept = keep ? &key_reads[key] : nullptr;
    if (kept) {
        kept->status = st;
        kept->mark = mark;
        kept->at = now;
        kept->value[0] = '\0';
    }
    if (st < 0) return st;
    if (kept) std::snprintf(kept->value, sizeof kept->value, "%s", std::string(field_text(row.value)).c_str());
    if (value) {
        std::snprintf(value, sizeof row.value, "%s", std::string(field_text(row.value)).c_str());
        if (trim_value) s_rspace(value);
    }
    return errcode = st;
}

const char* syskey(const char* name, int flags, const char*, int* missing) {
    static char bufs[8][32];
    static int next = 0;
    char* out = bufs[next];
    next = (next + 1) % 8;
    const int st = t_rdsys(-1, name, out, 0, flags & SYSKEY_TRIM);
    if (missing) *missing = st < 0 ? 1 : 0;
    return out;
}

namespace {

// What shows that the project list changed: the file's identity, size and
// modification time.
struct list_sign {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t seconds = 0;
    long nanoseconds = 0;
    bool operator==(const list_sign&) const = default;
};

list_sign sign_of(const std::string& file) {
    struct stat sb {};
    if (stat(file.c_str(), &sb) != 0) return {};
    return {true, sb.st_dev, sb.st_ino, sb.st_size, sb.st_mtim.tv_sec, sb.st_mtim.tv_nsec};
}

// The installed projects as last read, the sign of the file they were read
// from, when they were read and when the file was looked at last.
struct project_list {
    std::string dir;  // the company's folder the file is in
    std::string file;
    bool read = false;
    list_sign sign;
    timespec read_at{};
    std::chrono::steady_clock::time_point looked;
    std::set<int> projects;
};

void projects_forget_in_child();

project_list& projects_read() {
    static project_list c;
    static const bool forgotten_in_child = pthread_atfork(nullptr, nullptr, projects_forget_in_child) == 0;
    (void)forgotten_in_child;
    return c;
}

// A process started by fork looks at the list at its first question, as a
// program started afresh does, rather than answering from its parent's.
void projects_forget_in_child() { projects_read() = project_list{}; }

// A program asks hundreds of questions a line, so the file is looked at
// once in this long at most: a list another process changed is seen within
// it.
constexpr auto kLookAgain = std::chrono::milliseconds(10);

// True when the list may have been written again since it was read without
// its sign showing it: a file system keeps times to a tick (a second on
// some), so a second write within the tick of the first leaves the same
// time, and with as many bytes the same sign. Until the list is older than
// that when it is read, its words are read again at each question.
bool sign_unsure(const project_list& c) {
    if (!c.sign.present) return false;
    const long long read_ns = static_cast<long long>(c.read_at.tv_sec) * 1000000000LL + c.read_at.tv_nsec;
    const long long written_ns = static_cast<long long>(c.sign.seconds) * 1000000000LL + c.sign.nanoseconds;
    return read_ns - written_ns < 1100000000LL;
}

std::set<int> projects_of(const std::string& file) {
    std::set<int> projects;
    std::ifstream in(file);
    std::string word;
    while (in >> word) {
        if (word[0] == '#') {
            std::getline(in, word);
            continue;
        }
        if (word.size() == 6 && (word[0] == 'D' || word[0] == 'd') && (word[1] == 'A' || word[1] == 'a'))
            projects.insert(std::atoi(word.c_str() + 2));
    }
    return projects;
}

}  // namespace

void projects_forget() { projects_read() = project_list{}; }

int IsProjectInstalled(int project) {
    project_list& c = projects_read();
    const int saved = errcode;
    // The list is the company's, never a file of the current folder: a
    // question asked before the company is open opens it, as the first use
    // of a table does.
    if (company_dir.empty() && env_set("VESTRA_COMPANY")) db_init();
    if (company_dir.empty()) {
        errcode = saved;
        return 0;
    }
    // Asked hundreds of times a line: within the look-again time the
    // answer costs no more than a comparison of the company's folder.
    const auto now = std::chrono::steady_clock::now();
    if (c.read && now - c.looked < kLookAgain && c.dir == company_dir) {
        errcode = saved;
        return c.projects.count(project) ? 1 : 0;
    }
    const std::string file = company_dir + "projects";
    c.looked = now;
    c.dir = company_dir;
    const list_sign sign = sign_of(file);
    if (!c.read || file != c.file || !(sign == c.sign) || sign_unsure(c)) {
        c.file = file;
        c.read = true;
        c.sign = sign;
        // The time is taken before the words, so that a write while they
        // are read counts as after it.
        clock_gettime(CLOCK_REALTIME, &c.read_at);
        c.projects = sign.present ? projects_of(file) : std::set<int>{};
    }
    errcode = saved;
    return c.projects.count(project) ? 1 : 0;
}

int ismasterdb() { return 0; }

// ---------------------------------------------------------------- companies

int ReadComp(const char* code, char* record) {
    char path[512];
    char found[9];
    return CompanyDetails(code, path, sizeof path, 0, found, record);
}

int CompanyDetails(const char* code, char* path, size_t pathsize, int, char* found, char* record) {
    std::string c(rtrim(code ? code : ""));
    if (c.empty()) c = _wdname;
    if (!plain_company_name(c)) return errcode = MISSING;
    char row[WORKDIR_ROW];
    int st = 0;
    {
        dbi_handle h;
        if (copenr((master_dir() + "workdir.m").c_str(), 0, h.out()) < 0) return errcode;
        char key[16];
        std::snprintf(key, sizeof key, "%s", c.c_str());
        st = dbi_read(h.get(), DBI_EQUAL, key, 1, 0, row, WORKDIR_ROW);
    }
    if (st < 0) return errcode = st;
    if (record) std::memcpy(record, row, WORKDIR_ROW);
    if (found) std::snprintf(found, 9, "%s", c.c_str());
    if (path && pathsize) {
        const std::string p = evalpath_string(root_dir(), std::string(field_text(row + 10, 44)));
        std::snprintf(path, pathsize, "%s", p.c_str());
    }
    return errcode = 0;
}

int GetModules(const char* record, char* list, size_t listsize) {
    if (!list || listsize == 0) return 0;
    std::memset(list, 0, listsize);
    if (!record) return 0;
    const std::string_view m = field_text(record + 142, 148);
    const size_t n = std::min({m.size() / 2 * 2, listsize - 1, size_t{160}}) / 2 * 2;
    std::memcpy(list, m.data(), n);
    return static_cast<int>(n / 2);
}

int getco(const char*, int, int) { return company_dir.empty() ? db_init() : (errcode = 0); }

// ---------------------------------------------------------------- paths

std::string evalpath_string(std::string_view base, std::string_view path) {
    if (!path.empty() && path[0] == '/') return std::string(path);
    std::string out(base);
    if (path.empty()) return out;
    if (!out.empty() && out.back() != '/') out += '/';
    out += path;
    return out;
}

char* evalpath(char* out, size_t size, const char* base, const char* path) {
    if (!out || size == 0) return out;
    const std::string s = evalpath_string(base ? base : "", path ? path : "");
    std::snprintf(out, size, "%s", s.c_str());
    return out;
}

char* buildpath(char* out, size_t size, const char* dirkey, const char* name) {
    if (!out || size == 0) return out;
    out[0] = '\0';
    int missing = 1;
    const std::string value = syskey(dirkey, SYSKEY_TRIM, nullptr, &missing);
    if (missing || company_dir.empty()) return out;
    std::string dir = evalpath_string(company_dir, value);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::snprintf(out, size, "%s%s", dir.c_str(), name ? name : "");
    return out;
}

std::string buildpath(const char* dirkey, std::string_view name) {
    int missing = 1;
    const std::string value = syskey(dirkey, SYSKEY_TRIM, nullptr, &missing);
    if (missing || company_dir.empty()) return "";
    std::string dir = evalpath_string(company_dir, value);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + std::string(name);
}

std::string db_resolve_path(std::string_view path) {
    char buf[4096];
    const std::string base = !company_dir.empty() ? company_dir : (getcwd(buf, sizeof buf) ? buf : "/");
    return path_normalise(path, base);
}

namespace {

// True when path (absolute, normalised) is folder or lies inside it.
bool inside_folder(const std::string& path, std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return false;
    if (path == folder) return true;
    if (folder == "/") return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool has_parent_step(std::string_view path) {
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (path.substr(i, j - i) == "..") return true;
        i = j + 1;
    }
    return false;
}

}  // namespace

bool clerk_path(std::string_view typed, std::initializer_list<const char*> dirkeys, std::string& out) {
    out.clear();
    if (company_dir.empty() && env_set("VESTRA_COMPANY")) db_init();
    const std::string given(trim(typed));
    bool inside = false;
    std::string full;
    if (!company_dir.empty() && given.find('\0') == std::string::npos) {
        full = path_normalise(given, company_dir);
        // A ".." step leads out of the company however it ends; the folder
        // an administrator's key names may be named so (the key's own text).
        inside = !has_parent_step(given) && inside_folder(full, company_dir);
        for (const char* key : dirkeys) {
            if (inside || !key) break;
            int missing = 1;
            const std::string value = syskey(key, SYSKEY_TRIM, nullptr, &missing);
            if (missing || value.empty()) continue;
            inside = inside_folder(full, path_normalise(value, company_dir));
        }
    }
    if (!inside) return false;
    out = full;
    return true;
}

// ---------------------------------------------------------------- periods

int getper(int handle, const char* mod, char* period, char* start, char* end, long* startday, long* endday) {
    if (period) period[0] = '\0';
    if (start) start[0] = '\0';
    if (end) end[0] = '\0';
    if (startday) *startday = 0;
    if (endday) *endday = 0;
    char m[3] = {};
    if (mod) std::snprintf(m, sizeof m, "%s", mod);
    s_upcase(m);
    char per[32], year[32];
    const std::string pk = std::string(m) + "PERIOD";
    const std::string yk = std::string(m) + "YEAR";
    if (t_rdsys(handle, pk.c_str(), per, 0, 1) < 0 || t_rdsys(handle, yk.c_str(), year, 0, 1) < 0)
        return errcode = MISSING;
    const int p = std::atoi(per);
    const int y = fixyear(std::atoi(year));
    if (p < 1 || p > 12 || !std::isdigit(static_cast<unsigned char>(year[0]))) return errcode = MISSING;
    const long first = daynum(y, p, 1);
    const long last = (p == 12 ? daynum(y + 1, 1, 1) : daynum(y, p + 1, 1)) - 1;
    if (period) std::snprintf(period, 3, "%02d", p);
    if (start) std::snprintf(start, 9, "%s", datconv(first).c_str());
    if (end) std::snprintf(end, 9, "%s", datconv(last).c_str());
    if (startday) *startday = first;
    if (endday) *endday = last;
    return errcode = 0;
}

// ---------------------------------------------------------------- text files

FILE* topen(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    return file_open(db_resolve_path(name), mode);
}

int tclose(FILE* file) { return file_close(file); }
