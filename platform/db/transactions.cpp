// Transactions of the process: nested ordinary transactions and discrete
// ones, over every store the process writes.
//
// A transaction takes a store for writing only at its first write there,
// so that it can stay open across a user's think time without holding other
// writers back. The locks of the rows it writes are kept until it ends, so
// that nobody reads a row with lock, and changes it, while this process's
// change of it is still uncommitted.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi_idle.h"
#include "platform/db/discrete_scope.h"
#include "platform/db/first_write.h"
#include "platform/db/runtime.h"

namespace {

struct pin {
    store_entry* se;
    int64_t table;
    int64_t row;
};

struct txn_level {
    std::vector<store_entry*> writing;  // stores this level has taken
    std::vector<pin> pins;
};

int depth = 0;
bool doomed = false;
int discrete_depth = 0;
bool discrete_doomed = false;
txn_level outer;     // the ordinary transaction
txn_level discrete;  // the discrete one
// Work waiting for the end of the transactions (dbi_after_end), in the
// order it came. Each follows the ordinary transaction or the discrete
// one; its outcome is known once that one's outermost level has ended,
// and it runs once neither is open.
enum class end_outcome { open, committed, aborted };
struct end_work {
    std::function<void(bool)> fn;
    bool discrete;
    end_outcome outcome;
};
std::vector<end_work> after_end;
// The work of the dbi_first_write_scopes that last, the oldest first, with
// what gives back what it took, and whether it is running (what it reads
// must not run it again).
struct first_write_entry {
    const std::function<int()>* work;
    const std::function<void()>* give_back;
};
std::vector<first_write_entry> first_write_work;
bool first_write_running = false;

// The transaction of one kind has ended: the work that followed it learns
// how, and all work runs if no transaction of the other kind stays open.
// At the process's end it is forgotten instead: a pop-up then would ask a
// clerk whose program is going away.
void after_end_settle(bool discrete_level, bool committed) {
    for (end_work& w : after_end)
        if (w.discrete == discrete_level && w.outcome == end_outcome::open)
            w.outcome = committed ? end_outcome::committed : end_outcome::aborted;
    if (depth > 0 || discrete_depth > 0) return;
    if (process_finishing()) {
        after_end.clear();
        return;
    }
    std::vector<end_work> work;
    work.swap(after_end);
    const int kept = errcode;
    for (end_work& w : work) {
        w.fn(w.outcome == end_outcome::committed);
        errcode = kept;
    }
}

bool has(const std::vector<store_entry*>& v, store_entry* se) {
    return std::find(v.begin(), v.end(), se) != v.end();
}

void release(txn_level& level) {
    // Store by store, so that a store on a server gives its rows back in
    // one exchange.
    std::vector<store_entry*> stores;
    for (const auto& p : level.pins)
        if (!has(stores, p.se)) stores.push_back(p.se);
    std::vector<std::pair<int64_t, int64_t>> rows;
    for (store_entry* se : stores) {
        rows.clear();
        for (const auto& p : level.pins)
            if (p.se == se) rows.emplace_back(p.table, p.row);
        se->locks.rows_release(rows);
    }
    level.pins.clear();
    level.writing.clear();
}

// Commits (or rolls back) every store of the level; the first failure's
// status, after rolling back the rest. A commit that writes a store is a
// commit point.
int finish_level(txn_level& level, bool commit) {
    const bool point = commit && !level.writing.empty();
    if (point) crash_point_before();
    int status = 0;
    for (store_entry* se : level.writing) {
        ++se->changes;
        if (commit && status >= 0) {
            const int st = se->store->commit();
            if (st < 0) {
                status = st;
                ++se->undone;
            }
        } else {
            se->store->rollback();
            ++se->undone;
        }
    }
    if (point) crash_point_after();
    release(level);
    return status;
}

// True when the locks of a store that the level writes were lost: the level
// has then been aborted (see locks_were_lost).
bool level_lost_locks(txn_level& level) {
    const std::vector<store_entry*> writing = level.writing;
    for (store_entry* se : writing) {
        if (locks_were_lost(se, true)) return true;
    }
    return false;
}

}  // namespace

void txn_locks_lost(store_entry* se) {
    for (txn_level* level : {&outer, &discrete}) {
        auto& pins = level->pins;
        pins.erase(std::remove_if(pins.begin(), pins.end(), [se](const pin& p) { return p.se == se; }), pins.end());
    }
    if (discrete_depth > 0) {
        finish_level(discrete, false);
        discrete_doomed = true;
    }
    if (depth > 0) {
        finish_level(outer, false);
        doomed = true;
    }
}

namespace {

// Runs the work of the scopes before the ordinary transaction's first
// write: 0, or the first failure's status.
int before_first_write() {
    if (first_write_work.empty() || first_write_running) return 0;
    const int kept = errcode;
    first_write_running = true;
    int status = 0;
    for (size_t i = 0; i < first_write_work.size() && status >= 0; ++i) status = (*first_write_work[i].work)();
    first_write_running = false;
    if (status < 0) return errcode = status;
    errcode = kept;
    return 0;
}

// The store refused the first write that the work came before: what the
// work took goes back. errcode is kept.
void first_write_refused() {
    if (first_write_work.empty() || first_write_running) return;
    const int kept = errcode;
    for (auto it = first_write_work.rbegin(); it != first_write_work.rend(); ++it) (*it->give_back)();
    errcode = kept;
}

}  // namespace

dbi_first_write_scope::dbi_first_write_scope(std::function<int()> work, std::function<void()> give_back)
    : work_(std::move(work)), give_back_(std::move(give_back)) {
    first_write_work.push_back({&work_, &give_back_});
}

dbi_first_write_scope::~dbi_first_write_scope() {
    first_write_work.erase(std::remove_if(first_write_work.begin(), first_write_work.end(),
                                          [this](const first_write_entry& e) { return e.work == &work_; }),
                           first_write_work.end());
}

int txn_prepare_write(store_entry* se) {
    if (discrete_depth > 0) {
        if (discrete_doomed) return dbi_failm("db_txn_aborted");
        if (has(outer.writing, se) || has(discrete.writing, se)) return 0;  // joins what holds the store
        if (se->store->begin() < 0) return errcode;
        discrete.writing.push_back(se);
        return 0;
    }
    if (depth == 0) {
        crash_point_before();  // the store commits the write by itself
        return 0;
    }
    if (doomed) return dbi_failm("db_txn_aborted");
    if (has(outer.writing, se)) return 0;
    const bool first = outer.writing.empty();
    if (first && before_first_write() < 0) return errcode;
    if (se->store->begin() < 0) {
        if (first) first_write_refused();
        return errcode;
    }
    outer.writing.push_back(se);
    return 0;
}

void txn_write_done() {
    if (depth == 0 && discrete_depth == 0) crash_point_after();
}

bool txn_open() { return depth > 0 || discrete_depth > 0; }

namespace {

// The file of VESTRA_IDLE_CHECK, "" when the check is off. Read at each
// wait, which is rare: a test that names a file of its own for a part of
// its run (idle_check_scope) gets the lines of that part there, whatever
// the process waited for before.
std::string idle_check_file() {
    const char* v = std::getenv("VESTRA_IDLE_CHECK");
    return std::string(v ? v : "");
}

// The program's command line, words apart by blanks.
std::string command_line() {
    std::string line;
    FILE* f = std::fopen("/proc/self/cmdline", "r");
    if (!f) return line;
    for (int c; (c = std::fgetc(f)) != EOF;) line += c ? static_cast<char>(c) : ' ';
    std::fclose(f);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

}  // namespace

void dbi_idle_check(const char* where) {
    const std::string file = idle_check_file();
    if (file.empty()) return;
    if (outer.writing.empty() && discrete.writing.empty()) return;
    std::string line = command_line() + " waits at " + (where && *where ? where : "a key") +
                       " with a write transaction open on";
    for (const txn_level* level : {&outer, &discrete})
        for (const store_entry* se : level->writing) line += " " + se->dir;
    line += "\n";
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One write, so that the lines of processes running at once stay whole;
    // a line that cannot be written is only a developer's note lost.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

bool dbi_idle_holds_writes() { return !outer.writing.empty() || !discrete.writing.empty(); }

bool txn_holds(store_entry* se) { return has(outer.writing, se) || has(discrete.writing, se); }

void txn_pin(store_entry* se, int64_t table, int64_t row) {
    // A discrete write that joined the ordinary transaction ends with it.
    txn_level& level = has(discrete.writing, se) ? discrete : outer;
    level.pins.push_back({se, table, row});
}

int dbi_beginx() {
    ++depth;
    return errcode = 0;
}

int dbi_commitx() {
    if (depth == 0) return dbi_failm("db_no_txn");
    if (depth == 1 && !doomed && level_lost_locks(outer)) {
        depth = 0;
        doomed = false;
        after_end_settle(false, false);
        return errcode = DBI_ERROR;  // the reason recorded by locks_were_lost
    }
    if (--depth > 0) return errcode = doomed ? DBI_ERROR : 0;
    if (doomed) {
        doomed = false;
        release(outer);
        dbi_failm("db_txn_aborted");
        after_end_settle(false, false);
        return errcode;
    }
    const int st = finish_level(outer, true);
    if (st < 0) {
        after_end_settle(false, false);
        return errcode = st;
    }
    errcode = 0;
    after_end_settle(false, true);
    return errcode;
}

int dbi_abortx() {
    if (depth == 0) return dbi_failm("db_no_txn");
    finish_level(outer, false);
    if (--depth > 0) {
        doomed = true;
        return errcode = 0;
    }
    doomed = false;
    errcode = 0;
    after_end_settle(false, false);
    return errcode;
}

int dbi_discrete_beginx() {
    ++discrete_depth;
    return errcode = 0;
}

int dbi_discrete_commitx() {
    if (discrete_depth == 0) return dbi_failm("db_no_txn");
    if (--discrete_depth > 0) return errcode = 0;
    if (discrete_doomed || level_lost_locks(discrete)) {
        const bool told = !discrete_doomed;
        discrete_doomed = false;
        release(discrete);
        if (told) errcode = DBI_ERROR;
        else dbi_failm("db_txn_aborted");
        after_end_settle(true, false);
        return errcode;
    }
    const int st = finish_level(discrete, true);
    errcode = st < 0 ? st : 0;
    after_end_settle(true, st >= 0);
    return errcode;
}

dbi_discrete_scope::dbi_discrete_scope() : status_(dbi_discrete_beginx()) {}

dbi_discrete_scope::~dbi_discrete_scope() {
    if (status_ < 0) return;
    const int kept = errcode;
    if (dbi_discrete_commitx() >= 0) errcode = kept;
}

int dbi_intrans() { return depth > 0 ? 1 : 0; }

void dbi_after_end(std::function<void(bool committed)> work) {
    if (depth == 0 && discrete_depth == 0) {
        if (process_finishing()) return;
        const int kept = errcode;
        work(true);
        errcode = kept;
        return;
    }
    after_end.push_back({std::move(work), depth == 0, end_outcome::open});
}

void dbi_after_commit(std::function<void()> work) {
    // A discrete transaction alone commits at once: only the ordinary one
    // keeps this work back.
    if (depth == 0) {
        const int kept = errcode;
        work();
        errcode = kept;
        return;
    }
    dbi_after_end([work = std::move(work)](bool committed) {
        if (committed) work();
    });
}

int dbi_checkx(const char* text) {
    if (depth > 0) return errcode = 0;
    aborterr(text ? text : "");
}

void txn_shutdown() {
    // Nothing waiting for these ends is told: the company is going away.
    after_end.clear();
    finish_level(discrete, false);
    finish_level(outer, false);
    depth = 0;
    discrete_depth = 0;
    doomed = false;
    discrete_doomed = false;
}

// ---------------------------------------------------------------- crash points

namespace {

// VESTRA_CRASH_AT as read at the first commit point: at 0 when unset.
struct crash_setting {
    long at = 0;
    bool after = false;
    long reached = 0;
};

crash_setting read_crash_setting() {
    crash_setting c;
    const char* v = std::getenv("VESTRA_CRASH_AT");
    if (!v || !*v) return c;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    const bool after = *end == '+';
    if (n <= 0 || *v == '+' || *v == '-' || *(end + (after ? 1 : 0)) != '\0') {
        const std::string why = fmsg("db_crash_at_bad", v);
        std::fprintf(stderr, "%s\n", why.c_str());
        return c;
    }
    c.at = n;
    c.after = after;
    return c;
}

crash_setting& crash() {
    static crash_setting c = read_crash_setting();
    return c;
}

// Ends the process as a kill would: no destructor runs, no buffer is
// flushed, no spool is closed.
[[noreturn]] void crash_now() {
    raise(SIGKILL);
    for (;;) pause();
}

}  // namespace

void crash_point_before() {
    crash_setting& c = crash();
    if (c.at == 0) return;
    if (++c.reached == c.at && !c.after) crash_now();
}

void crash_point_after() {
    const crash_setting& c = crash();
    if (c.at != 0 && c.reached == c.at && c.after) crash_now();
}
