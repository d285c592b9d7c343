/*
 * Puts row locks and transactions under load from many processes at once and then checks that no
 * update was lost or doubled. stress_run makes the tables, forks the processes, collects one tally
 * from each through a pipe, and compares the totals with what the tables hold. In each process a
 * worker repeats operations; an operation is tried in a transaction of its own, rolled back when a
 * row is locked, and tried again after a pause. The processes share nothing but the tables and the
 * pipe, so each opens the company itself, and the parent has to close it before forking.
 */
#include "platform/db/lock_stress.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr const char* rows_table = "st.t";  // counters and quantities
constexpr const char* docs_table = "sd.t";  // documents and their lines
// A row holds its key in bytes 0 to 9, an 'x' in byte 10 and a 64-bit value in bytes 20 to 27;
// make_row, value_of and set_value must agree on this.
constexpr int reclen = 40;
constexpr int64_t start_quantity = 1000;
// How long the processes may take before they are stopped and the run
// counts as stalled.
constexpr int limit_seconds = 600;

// What one process did, sent to the parent through a pipe.
struct tally {
    // Travels as raw bytes between processes, so it must stay free of pointers and strings. It
    // must also stay small: POSIX keeps pipe writes of up to PIPE_BUF bytes (at least 512) whole,
    // and so the tallies of several processes do not mix.
    long commits = 0;
    long locked = 0;
    long given_up = 0;
    long errors = 0;
    long gaps = 0;  // numbers taken whose document was given up
    double longest_ms = 0;
};

// The buffer must hold 16 bytes. Prefix "R" and number 7 give "R007".
void key_of(char* key, const char* prefix, long n) { std::snprintf(key, 16, "%s%03ld", prefix, n); }

std::string make_row(const char* key, int64_t value) {
    std::string r(reclen, '\0');
    // A key is cut at 10 bytes and, when it fills them, has no NUL behind it, because the 'x'
    // follows directly. Readers must therefore bound its length, as all_rows does with strnlen.
    std::memcpy(&r[0], key, std::min<size_t>(std::strlen(key), 10));
    r[10] = 'x';
    std::memcpy(&r[20], &value, sizeof value);
    return r;
}

int64_t value_of(const char* row) {
    int64_t v = 0;
    // Copied bytewise because a char buffer gives no promise of the alignment an int64_t needs.
    std::memcpy(&v, row + 20, sizeof v);
    return v;
}

void set_value(char* row, int64_t v) { std::memcpy(row + 20, &v, sizeof v); }

// A process's handles and the state one operation carries across its tries.
struct worker {
    const stress_options* o = nullptr;
    // Its parity decides the order of steps in numbering and write_then_lock, so that neighbouring
    // processes take the same things in opposite orders.
    int index = 0;
    int rows = -1;
    // A second handle on the same table, so that a transfer can hold two rows at once and rewrite
    // each through the handle that locked it.
    int rows2 = -1;
    int docs = -1;
    std::mt19937 rng;
    long pending = 0;  // a number taken and committed, its document not yet written
    long lines = 0;
    long asked_again = 0;  // locked reads asked again in place

    bool in_place() const {
        return o->work == stress_work::write_then_lock || o->work == stress_work::numbering_in_place;
    }

    // Waits for the row with key into row; the status. In place, the row
    // is asked for with a plain locked read, again after a short pause
    // while it is held, for as long as all the tries of an operation would
    // wait: the programs' own waits for a series row go so.
    int lock(int h, const char* key, char* row) {
        char k[16];
        std::snprintf(k, sizeof k, "%s", key);
        if (!in_place()) return dbi_read_wait(h, DBI_EQUAL, k, 1, row, reclen, o->wait_ms);
        // With 20 tries of 500 ms, for example, the row is asked for over 10 seconds. The deadline
        // is looked at only after a read, so at least one read takes place.
        const auto until = clock_type::now() + std::chrono::milliseconds(static_cast<long>(o->tries) * o->wait_ms);
        for (;;) {
            std::snprintf(k, sizeof k, "%s", key);
            const int st = dbi_read(h, DBI_EQUAL, k, 1, 1, row, reclen);
            if (st != LOCKED || clock_type::now() >= until) return st;
            ++asked_again;
            // Pauses 0.5 to 2.5 ms; the random part keeps waiting processes from asking in step.
            usleep(static_cast<useconds_t>(rng() % 2000 + 500));
        }
    }
    int add(int h, const char* key, int64_t value) {
        const std::string r = make_row(key, value);
        return dbi_write(h, r.data(), reclen, 0);
    }
    // Alters the caller's copy of the row as well as the stored one; number() relies on this to
    // read the new value back. The row must have been locked through the same handle first.
    int change(int h, char* row, int64_t delta) {
        set_value(row, value_of(row) + delta);
        return dbi_rewrt(h, row, reclen, 0);
    }

    int increment() {
        char row[reclen];
        int st = lock(rows, "R000", row);
        if (st >= 0) st = change(rows, row, 1);
        return st;
    }

    // The two rows must differ: with the same row twice, the second rewrite would overwrite the
    // first and the sum would change. Rows are locked in argument order, so two processes given
    // opposite orders can each hold what the other wants.
    int transfer(long first, long second) {
        char a[reclen], b[reclen], ka[16], kb[16];
        key_of(ka, "R", first);
        key_of(kb, "R", second);
        const int64_t amount = static_cast<int64_t>(rng() % 10) + 1;
        int st = lock(rows, ka, a);
        if (st >= 0) st = lock(rows2, kb, b);
        if (st >= 0) st = change(rows, a, -amount);
        if (st >= 0) st = change(rows2, b, amount);
        return st;
    }

    // Takes the next number in a discrete transaction (joining the open
    // one when it has written already); the number in pending.
    int number() {
        dbi_discrete_beginx();
        char row[reclen];
        int st = lock(rows, "N", row);
        if (st >= 0) st = change(rows, row, 1);
        // Called even after a failed step, so that the begin above has its matching end. The
        // step's own failure takes precedence over the status of the commit.
        const int end = dbi_discrete_commitx();
        if (st >= 0 && end < 0) st = end;
        if (st >= 0) pending = static_cast<long>(value_of(row));
        return st;
    }

    int document() {
        char key[16];
        // Number 7 gives "D000000007", exactly the 10 bytes of the key; check reads the number
        // back from there.
        std::snprintf(key, sizeof key, "D%09ld", pending);
        return add(docs, key, index);
    }

    // Half the processes write their own row and then take the counter,
    // half take the counter first.
    int write_then_lock() {
        char key[40];
        // The line number rises with every try, so a retry uses a new key. Index and line number
        // fill the 10 key bytes as long as they stay within four and five digits.
        std::snprintf(key, sizeof key, "W%04d%05ld", index, ++lines);
        char row[reclen];
        int st = 0;
        if (index % 2 == 0) {
            st = add(docs, key, index);
            if (st >= 0) st = lock(rows, "R000", row);
            if (st >= 0) st = change(rows, row, 1);
        } else {
            st = lock(rows, "R000", row);
            if (st >= 0) st = change(rows, row, 1);
            if (st >= 0) st = add(docs, key, index);
        }
        return st;
    }

    // Half the processes number before they write, half write first.
    int numbering() {
        int st = 0;
        if (index % 2 == 0) {
            // A number left from an earlier try is used up first. If number 7 was committed but
            // its document met a lock, the next try writes document 7 and does not take 8.
            if (pending == 0) st = number();
            if (st >= 0) st = document();
        } else {
            char key[40];
            std::snprintf(key, sizeof key, "L%04d%05ld", index, ++lines);
            // This write comes first so that number() joins the transaction: a rollback then takes
            // back the number together with the line, and no gap arises.
            st = add(docs, key, index);
            pending = 0;
            if (st >= 0) st = number();
            if (st >= 0) st = document();
        }
        return st;
    }

    // One try of one operation in a transaction of its own.
    int attempt() {
        if (dbi_beginx() < 0) return errcode;
        int st = 0;
        switch (o->work) {
            case stress_work::increments: st = increment(); break;
            case stress_work::transfers_2: st = transfer(0, 1); break;
            case stress_work::transfers_100:
            case stress_work::transfers_100_in_order: {
                long a = static_cast<long>(rng() % 100);
                long b = static_cast<long>(rng() % 99);
                // Picks two different rows evenly: b is drawn from 99 values and moved past a.
                // With a = 5, a drawn 5 becomes 6 and a drawn 98 becomes 99.
                if (b >= a) ++b;
                // Taking the lower row first in every process rules out a circle of processes that
                // wait for each other's rows.
                if (o->work == stress_work::transfers_100_in_order && b < a) std::swap(a, b);
                st = transfer(a, b);
                break;
            }
            case stress_work::numbering:
            case stress_work::numbering_in_place: st = numbering(); break;
            case stress_work::write_then_lock: st = write_then_lock(); break;
        }
        // Leaves the transaction open on failure; operation() calls give_back, which ends it
        // before the next try.
        if (st < 0) return st;
        return dbi_commitx();
    }

    void give_back() {
        while (dbi_intrans()) dbi_abortx();
        for (int h : {rows, rows2, docs}) dbi_unlock(h, 0);
    }

    void operation(tally& t) {
        // Taken once before the first try, so the longest time includes lock waits, failed tries
        // and pauses. Only operations that commit are measured.
        const auto t0 = clock_type::now();
        for (int tries = 1;; ++tries) {
            const int st = attempt();
            if (st == 0) {
                ++t.commits;
                pending = 0;
                for (int h : {rows, rows2, docs}) dbi_unlock(h, 0);
                const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
                t.longest_ms = std::max(t.longest_ms, ms);
                return;
            }
            give_back();
            // A number taken on its own was committed: only the even
            // processes keep it for the next try.
            if (index % 2 == 1) pending = 0;
            // A status other than LOCKED is not tried again: it ends the operation, and the error
            // count also stops the loop in child().
            if (st != LOCKED) {
                std::fprintf(stderr, "process %d: status %d: %s\n", index, st, dbi_errmsg());
                ++t.errors;
                // The number was committed without its document, so the series keeps a hole that
                // check must allow for.
                if (pending) ++t.gaps;
                pending = 0;
                return;
            }
            ++t.locked;
            if (tries >= o->tries) {
                ++t.given_up;
                if (pending) ++t.gaps;
                pending = 0;
                return;
            }
            // A process that gave way pauses a little, longer each time,
            // so that those it gave way to get through first. (A program's
            // own retries keep the pace of the engineering rules.)
            const unsigned cap = std::min(2u << std::min(tries, 7), 200u);
            // Sleeps between 1 ms and the cap: up to 4 ms after the first try, 8 after the second,
            // and up to 200 from the seventh on.
            usleep(static_cast<useconds_t>(rng() % cap + 1) * 1000);
        }
    }
};

[[noreturn]] void child(const stress_options& o, int index, int out) {
    tally t;
    worker w;
    w.o = &o;
    w.index = index;
    // Seeded from the process's own pid, so that the processes draw different rows and pauses.
    w.rng.seed(static_cast<unsigned>(getpid()) * 2654435761u);
    if (db_company_open(env_text("VESTRA_COMPANY").c_str()) < 0) {
        std::fprintf(stderr, "process %d: %s\n", index, dbi_errmsg());
        t.errors = 1;
    } else {
        w.rows = dbi_open(rows_table, 1, 0, 1);
        w.rows2 = dbi_open(rows_table, 1, 0, 1);
        w.docs = dbi_open(docs_table, 1, 0, 1);
        if (w.rows < 0 || w.rows2 < 0 || w.docs < 0) t.errors = 1;
        for (int i = 0; t.errors == 0 && i < o.operations; ++i) w.operation(t);
        t.locked += w.asked_again;
    }
    dbi_shutdown();
    const ssize_t n = write(out, &t, sizeof t);
    // _exit skips the exit handlers and the stdio buffers inherited from the parent. A tally that
    // was not delivered whole shows in the exit status, which the parent counts as an error.
    _exit(n == static_cast<ssize_t>(sizeof t) ? 0 : 1);
}

int prepare(const stress_options& o) {
    for (const char* t : {rows_table, docs_table}) {
        // The result is ignored, since on a first run there is no table to drop.
        dbi_drop(t, 0, 0);
        if (dbi_create(t, 0, reclen, -1, 1, {{0, 10}, {10, 5}}) < 0) return errcode;
    }
    const dbi_handle h(dbi_open(rows_table, 1, 0, 1));
    if (!h.ok()) return h.get();
    int st = dbi_beginx();
    const long count =
        o.work == stress_work::transfers_100 || o.work == stress_work::transfers_100_in_order ? 100 : 2;
    for (long i = 0; st >= 0 && i < count; ++i) {
        char key[16];
        key_of(key, "R", i);
        // Counters start at 0, so that R000 can be compared directly with the number of commits;
        // rows of transfers start with a quantity to move.
        const bool counter = o.work == stress_work::increments || o.work == stress_work::write_then_lock;
        const std::string r = make_row(key, counter ? 0 : start_quantity);
        st = dbi_write(h.get(), r.data(), reclen, 0);
    }
    if (st >= 0) {
        // The number series, written for every kind of work. It starts at 0, so the first number
        // given out is 1.
        const std::string r = make_row("N", 0);
        st = dbi_write(h.get(), r.data(), reclen, 0);
    }
    if (st >= 0) st = dbi_commitx();
    else dbi_abortx();
    return st;
}

// Reads every row of a table: key and value.
std::vector<std::pair<std::string, int64_t>> all_rows(const char* table) {
    std::vector<std::pair<std::string, int64_t>> out;
    const dbi_handle h(dbi_open(table, 0, 0, 0));
    char row[reclen];
    while (h.ok() && dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, row, reclen) == 0)
        out.emplace_back(std::string(row, strnlen(row, 10)), value_of(row));
    return out;
}

// Answers an empty text when the tables agree with the tallies, else a description of the
// difference. It relies on every process having ended and sent its tally.
std::string check(const stress_options& o, const tally& total) {
    const auto rows = all_rows(rows_table);
    char text[200];
    switch (o.work) {
        case stress_work::increments:
        case stress_work::write_then_lock:
            for (const auto& [k, v] : rows) {
                if (k == "R000" && v != total.commits) {
                    std::snprintf(text, sizeof text, "the row counts %lld increments where %ld were committed",
                                  static_cast<long long>(v), total.commits);
                    return text;
                }
            }
            if (o.work == stress_work::write_then_lock) {
                // Each committed operation adds exactly one row, whichever order its process uses,
                // and a rolled back one leaves none.
                const long written = static_cast<long>(all_rows(docs_table).size());
                if (written != total.commits) {
                    std::snprintf(text, sizeof text, "%ld rows were written where %ld operations were committed",
                                  written, total.commits);
                    return text;
                }
            }
            return "";
        case stress_work::transfers_2:
        case stress_work::transfers_100:
        case stress_work::transfers_100_in_order: {
            int64_t sum = 0;
            long n = 0;
            for (const auto& [k, v] : rows) {
                // Leaves out the series row "N", which holds no quantity. Transfers only move
                // amounts, so 2 rows must still add up to 2000 and 100 rows to 100000.
                if (k[0] == 'R') {
                    sum += v;
                    ++n;
                }
            }
            if (sum != n * start_quantity) {
                std::snprintf(text, sizeof text, "the rows hold %lld where %lld were put in",
                              static_cast<long long>(sum), static_cast<long long>(n * start_quantity));
                return text;
            }
            return "";
        }
        case stress_work::numbering:
        case stress_work::numbering_in_place: {
            int64_t counter = -1;
            for (const auto& [k, v] : rows) {
                if (k == "N") counter = v;
            }
            std::set<long> numbers;
            long lines = 0;
            for (const auto& [k, v] : all_rows(docs_table)) {
                if (k[0] == 'D') numbers.insert(std::atol(k.c_str() + 1));
                else ++lines;
            }
            const long docs = static_cast<long>(numbers.size());
            // Every number taken must have a document or be a known gap: with 48 commits and 2
            // numbers given up, the counter must stand at 50 with 48 documents.
            if (counter != docs + total.gaps || docs != total.commits) {
                std::snprintf(text, sizeof text,
                              "the counter stands at %lld with %ld documents (%ld committed, %ld numbers given up)",
                              static_cast<long long>(counter), docs, total.commits, total.gaps);
                return text;
            }
            if (docs > 0 && (*numbers.begin() < 1 || *numbers.rbegin() > counter)) return "a document number lies outside the series";
            (void)lines;
            return "";
        }
    }
    return "";
}

}  // namespace

const char* stress_work_name(stress_work w) {
    switch (w) {
        case stress_work::increments: return "increments";
        case stress_work::transfers_2: return "transfers between 2 rows";
        case stress_work::transfers_100: return "transfers among 100 rows";
        case stress_work::transfers_100_in_order: return "transfers among 100 rows, locked in order";
        case stress_work::numbering: return "mixed-order numbering";
        case stress_work::write_then_lock: return "write, then lock in place";
        case stress_work::numbering_in_place: return "numbering asked in place";
    }
    return "?";
}

int stress_run(const stress_options& o, stress_result& result) {
    result = stress_result{};
    if (prepare(o) < 0) {
        result.broken = std::string("cannot make the tables: ") + dbi_errmsg();
        return -1;
    }
    const std::string company = env_text("VESTRA_COMPANY");
    // Nothing of the database may be open across the fork: an SQLite connection must not be
    // carried into a child process.
    dbi_shutdown();
    int fds[2];
    if (pipe(fds) != 0) {
        result.broken = "no pipe";
        return -1;
    }
    const auto t0 = clock_type::now();
    std::vector<pid_t> pids;
    for (int i = 0; i < o.processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            child(o, i, fds[1]);
        }
        // A fork that fails is passed over. The wait below counts the processes that did start,
        // and the checks compare with their commits, not with a planned number.
        if (pid > 0) pids.push_back(pid);
    }
    // While the parent kept its own writing end open, the read loop below would never see the end
    // of the pipe.
    close(fds[1]);
    // Every process ends by itself; one that is still running after the
    // limit is stopped, and the run counts as stalled.
    bool stalled = false;
    size_t ended = 0;
    while (ended < pids.size()) {
        int status = 0;
        // Collects any child of this process, so the caller must have no other children running
        // meanwhile.
        const pid_t p = waitpid(-1, &status, WNOHANG);
        if (p > 0) {
            ++ended;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++result.errors;
            continue;
        }
        if (clock_type::now() - t0 > std::chrono::seconds(limit_seconds)) {
            stalled = true;
            for (pid_t q : pids) kill(q, SIGKILL);
            // Reaps the stopped processes until none is left.
            while (waitpid(-1, &status, 0) > 0) {
            }
            break;
        }
        usleep(5000);
    }
    result.seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
    tally total, t;
    // The tallies lie in the pipe until all processes have ended, so together they must fit its
    // buffer. The loop ends at the end of the pipe.
    while (read(fds[0], &t, sizeof t) == static_cast<ssize_t>(sizeof t)) {
        total.commits += t.commits;
        total.locked += t.locked;
        total.given_up += t.given_up;
        total.errors += t.errors;
        total.gaps += t.gaps;
        total.longest_ms = std::max(total.longest_ms, t.longest_ms);
    }
    close(fds[0]);
    result.commits = total.commits;
    result.locked = total.locked;
    result.given_up = total.given_up;
    result.errors += total.errors;
    result.longest_ms = total.longest_ms;
    // Needed before check, which reads the tables through this process's own handles.
    if (db_company_open(company.c_str()) < 0) {
        result.broken = std::string("cannot open the company again: ") + dbi_errmsg();
        return -1;
    }
    // A stalled run is not checked: stopped processes may have committed work without sending a
    // tally, so the totals would not match the tables.
    if (stalled) result.broken = "the processes had not finished after " + std::to_string(limit_seconds) + " s";
    else result.broken = check(o, total);
    // Depends only on the text in broken; operations given up and errors are reported in result
    // for the caller to judge.
    return result.broken.empty() ? 0 : -1;
}
