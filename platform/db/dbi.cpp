// Handles: opening and closing, keyed reads with positions, writes, row
// locks and row filters.
#include "platform/db/dbi.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/runtime.h"
#include "platform/db/table_defs.h"

void row_key(const store_key& key, const unsigned char* row, std::string& out) {
    out.resize(static_cast<size_t>(key.length));
    char* o = out.data();
    for (const auto& p : key.parts) {
        const unsigned char* src = row + p.position;
        if (p.above_zero) {
            double v = 0;
            std::memcpy(&v, src, sizeof v);
            o[0] = v > 0 ? '1' : '0';
            std::memset(o + 1, ' ', static_cast<size_t>(p.length) - 1);
        } else if (p.text) {
            const void* nul = std::memchr(src, 0, static_cast<size_t>(p.length));
            const size_t n = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - src)
                                 : static_cast<size_t>(p.length);
            std::memcpy(o, src, n);
            std::memset(o + n, ' ', static_cast<size_t>(p.length) - n);
        } else {
            std::memcpy(o, src, static_cast<size_t>(p.length));
        }
        o += p.length;
    }
}

namespace {

std::vector<std::unique_ptr<dbi_handle_rec>> handles;

void all_keys(dbi_handle_rec* h, const unsigned char* row) {
    const auto& keys = h->table->layout.keys;
    for (size_t k = 0; k < keys.size(); ++k) row_key(keys[k], row, h->keys[k]);
}

// The caller's key as the search text: up to its NUL or the key length; a
// key with binary parts is taken as key-length bytes. pad blank-fills a
// text key to the key length (the equal read).
std::string_view caller_key(const store_key& key, const char* text, bool pad, std::string& buf) {
    if (!key.all_text) return std::string_view(text, static_cast<size_t>(key.length));
    const void* nul = std::memchr(text, 0, static_cast<size_t>(key.length));
    const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text)
                         : static_cast<size_t>(key.length);
    if (!pad || n == static_cast<size_t>(key.length)) return std::string_view(text, n);
    buf.assign(text, n);
    buf.resize(static_cast<size_t>(key.length), ' ');
    return buf;
}

bool filter_passes(const row_filter& f, const unsigned char* row) {
    int cmp = 0;
    const unsigned char* src = row + f.position;
    if (f.text) {
        std::string_view v = rtrim(field_text(reinterpret_cast<const char*>(src), static_cast<size_t>(f.width)));
        cmp = _scomp(v, f.value);
    } else {
        double v = 0;
        if (f.width == 8) {
            std::memcpy(&v, src, 8);
        } else if (f.width == 4) {
            int32_t i = 0;
            std::memcpy(&i, src, 4);
            v = i;
        } else if (f.width == 2) {
            int16_t i = 0;
            std::memcpy(&i, src, 2);
            v = i;
        }
        cmp = v < f.number ? -1 : (v > f.number ? 1 : 0);
    }
    switch (f.op) {
        case DBI_LT: return cmp < 0;
        case DBI_LE: return cmp <= 0;
        case DBI_EQ: return cmp == 0;
        case DBI_NE: return cmp != 0;
        case DBI_GE: return cmp >= 0;
        case DBI_GT: return cmp > 0;
        default: return true;
    }
}

bool passes(const dbi_handle_rec* h, const unsigned char* row) {
    for (const auto& f : h->filters) {
        if (!filter_passes(f, row)) return false;
    }
    return true;
}

bool holds(const dbi_handle_rec* h, int64_t id) {
    return std::find(h->locks.begin(), h->locks.end(), id) != h->locks.end();
}

void drop_hold(dbi_handle_rec* h, int64_t id) {
    auto it = std::find(h->locks.begin(), h->locks.end(), id);
    if (it == h->locks.end()) return;
    h->locks.erase(it);
    h->ref.se->locks.row_release(h->table->id, id);
}

void release_all(dbi_handle_rec* h) {
    for (int64_t id : h->locks) h->ref.se->locks.row_release(h->table->id, id);
    h->locks.clear();
    h->lost.clear();
}

// Locks the found row for the handle and reads it again, so that the row
// returned is the one the previous holder left. read_serial is the store's
// sole_writer_serial when the row in the handle was read: while it holds,
// no one can have changed the row since, and it is not read again. 0,
// LOCKED, or MISSING when the row went meanwhile.
int lock_found(dbi_handle_rec* h, int64_t id, uint64_t read_serial) {
    lock_file& locks = h->ref.se->locks;
    locks_were_lost(h->ref.se, false);  // a read may take the rows again
    if (!locks.row_acquire(h->table->id, id)) {
        h->blocked = id;
        return errcode = LOCKED;
    }
    const bool unchanged = read_serial != 0 && read_serial == h->ref.se->store->sole_writer_serial();
    const int st = unchanged ? 0 : h->ref.se->store->by_id(h->table, id, h->row.data());
    if (st < 0) {
        locks.row_release(h->table->id, id);
        return st;
    }
    if (holds(h, id)) locks.row_release(h->table->id, id);  // one count per handle
    else h->locks.push_back(id);
    h->lost.erase(std::remove(h->lost.begin(), h->lost.end(), id), h->lost.end());
    return 0;
}

// How long rows read ahead may be served: other processes' commits are
// seen at the latest this much later by a scan.
constexpr auto ahead_window = std::chrono::milliseconds(20);
constexpr int ahead_max_rows = 64;
constexpr int ahead_max_bytes = 256 * 1024;

void drop_ahead(dbi_handle_rec* h) {
    h->ahead.count = 0;
    h->ahead_next = 0;
    h->ahead_size = 0;
}

// The table whose writes show on the handle's rows.
const store_table* rows_table(const dbi_handle_rec* h) { return h->sql_base ? h->sql_base : h->table; }

// Rows read ahead still stand while this process wrote no row of their
// table and took nothing back, whatever it wrote elsewhere in the store: a
// walk over an order's lines that writes a row of another table for each
// line goes on reading its lines ahead.
bool ahead_usable(const dbi_handle_rec* h, int k, bool forward) {
    const bool unchanged = h->ahead_changes == h->ref.se->changes ||
                           (h->ahead_writes == rows_table(h)->own_writes && h->ahead_undone == h->ref.se->undone);
    return h->ahead_next < h->ahead.count && h->ahead_keyno == k && h->ahead_forward == forward && unchanged &&
           std::chrono::steady_clock::now() - h->ahead_at < ahead_window;
}

// The rows read ahead as they stood before drop_ahead, taken up again by a
// keyed read that lands on the row the handle stood on.
struct ahead_place {
    int count = 0, next = 0, size = 0, keyno = 0;
    int64_t id = 0;
};

// Only rows that still stand are held: rows a change made stale are let go
// with their read-ahead size, so that the next read fetches a few again
// rather than ever more.
ahead_place ahead_held(const dbi_handle_rec* h) {
    if (h->state != pos_state::at_row || !ahead_usable(h, h->ahead_keyno, true)) return {};
    return {h->ahead.count, h->ahead_next, h->ahead_size, h->ahead_keyno, h->pos_id};
}

void ahead_take_up(dbi_handle_rec* h, const ahead_place& p, int k, int64_t id) {
    if (p.count == 0 || p.keyno != k || p.id != id) return;
    h->ahead.count = p.count;
    h->ahead_next = p.next;
    h->ahead_size = p.size;
}

// The key of a row in store_table::locked_at (and of the kept rows), made
// in the handle's scratch so that a read allocates nothing for it.
const std::string& locked_at_key(dbi_handle_rec* h, int k, std::string_view want) {
    std::string& s = h->kept_key;
    s.assign(1, static_cast<char>(k));
    s.append(want);
    return s;
}

// A locked read of a key whose row was found before, at row guess: that
// row's lock is taken first, so that the row then read by its key is the
// one its previous holder left. 0 when the row was read and locked; 1 when
// that did not serve (the lock is held elsewhere, or the key has another
// row now) and the read goes on as usual, holding nothing more; else a
// failure.
int read_equal_locked_at(dbi_handle_rec* h, int k, std::string_view want, int64_t guess, int64_t& id) {
    lock_file& locks = h->ref.se->locks;
    locks_were_lost(h->ref.se, false);
    if (!locks.row_acquire(h->table->id, guess)) return 1;
    const int st = h->ref.se->store->equal(h->table, k, want, id, h->row.data());
    if (st != 0 || id != guess || !passes(h, h->row.data())) {
        locks.row_release(h->table->id, guess);
        return st < 0 && st != MISSING ? st : 1;
    }
    if (holds(h, id)) locks.row_release(h->table->id, id);  // one count per handle
    else h->locks.push_back(id);
    h->lost.erase(std::remove(h->lost.begin(), h->lost.end(), id), h->lost.end());
    return 0;
}

// A locked read of key k through the back end's own locked read
// (db_store::equal_locked): 0 when the row was locked and read (held by the
// handle, id its number), LOCKED (h->blocked set), MISSING, 1 when the
// back end does not serve it, or a failure.
int read_equal_with_lock(dbi_handle_rec* h, int k, std::string_view want, int64_t& id) {
    lock_file& locks = h->ref.se->locks;
    locks_were_lost(h->ref.se, false);  // a read may take the rows again
    const int st = h->ref.se->store->equal_locked(h->table, k, want, locks, id, h->row.data());
    if (st == LOCKED) h->blocked = id;
    if (st != 0) return st;
    if (holds(h, id)) locks.row_release(h->table->id, id);  // one count per handle
    else h->locks.push_back(id);
    h->lost.erase(std::remove(h->lost.begin(), h->lost.end(), id), h->lost.end());
    return 0;
}

// Bounds of the rows kept per table, past which they are let go.
constexpr size_t kept_max_rows = 4096;
constexpr size_t kept_max_bytes = 4 * 1024 * 1024;

void kept_let_go(store_table* t) {
    t->kept.clear();
    t->kept_bytes = 0;
    t->written.clear();
}

// True when the kept row at (key k, its bytes) still answers a read: no
// row-changing write other than those followed, and no followed change
// since the read of the row it names; a missing key, or the first row of a
// key that many rows share, also no write or rewrite since.
bool kept_current(const store_table* t, const kept_row& r, int k) {
    if (r.writes != t->kept_writes) return false;
    if ((r.status != 0 || !t->layout.keys[static_cast<size_t>(k - 1)].unique) && r.seq < t->grown_seq) return false;
    if (r.status != 0) return true;
    const auto w = t->written.find(r.id);
    return w == t->written.end() || w->second <= r.seq;
}

// Finds the row of key k equal to want, as store_table::equal does. While
// serial (the store's sole_writer_serial) is not 0 no other process can
// change the store, so that a row read under it is served again, without
// the store, until this process changes it (or the table otherwise), takes
// a transaction back or another process may have committed. A handle's own
// filters or SQL view decide which rows it sees: its reads go to the store.
int equal_kept(dbi_handle_rec* h, int k, std::string_view want, uint64_t serial, int64_t& id) {
    store_table* t = h->table;
    db_store* store = h->ref.se->store.get();
    if (serial == 0 || !h->filters.empty() || h->sql_base) return store->equal(t, k, want, id, h->row.data());
    locked_at_key(h, k, want);  // made in the handle's scratch
    const std::string& at = h->kept_key;
    const uint64_t undone = h->ref.se->undone;
    if (auto it = t->kept.find(at); it != t->kept.end()) {
        const kept_row& r = it->second;
        if (r.serial == serial && r.undone == undone && kept_current(t, r, k)) {
            id = r.id;
            if (r.status == 0) std::memcpy(h->row.data(), r.row.data(), h->row.size());
            return errcode = r.status;
        }
    }
    const int st = store->equal(t, k, want, id, h->row.data());
    if (st != 0 && st != MISSING) return st;
    if (t->kept.size() >= kept_max_rows || t->kept_bytes >= kept_max_bytes) kept_let_go(t);
    kept_row& r = t->kept[at];
    t->kept_bytes -= r.row.size();
    r.serial = serial;
    r.writes = t->kept_writes;
    r.undone = undone;
    r.seq = t->write_seq;
    r.status = st;
    r.id = st == 0 ? id : 0;
    if (st == 0) r.row.assign(h->row.begin(), h->row.end());
    else r.row.clear();
    t->kept_bytes += r.row.size();
    return st;
}

// The handle stands at row id, found by want on key k; 0.
int stand_at(dbi_handle_rec* h, int k, std::string_view want, int64_t id, const ahead_place& held) {
    h->keyno = k;
    h->state = pos_state::at_row;
    h->pos_key.assign(want.data(), want.size());
    h->pos_id = id;
    h->current = id;
    ahead_take_up(h, held, k, id);
    return errcode = 0;
}

// No row has the key: the handle stands between rows where prefix would
// be, on key k; MISSING.
int stand_between(dbi_handle_rec* h, int k, std::string_view prefix) {
    h->keyno = k;
    h->state = pos_state::between;
    h->pos_key.assign(prefix.data(), prefix.size());
    h->pos_id = 0;
    h->current = 0;
    return errcode = MISSING;
}

int read_equal(dbi_handle_rec* h, int k, const char* key, int lock) {
    // A walk that places itself on the row it read last (the line after
    // which it goes on) keeps the rows read ahead after it.
    const ahead_place held = ahead_held(h);
    drop_ahead(h);
    const store_key& sk = h->table->layout.keys[k - 1];
    const std::string_view want = caller_key(sk, key ? key : "", true, h->search_key);
    const std::string_view prefix = caller_key(sk, key ? key : "", false, h->prefix_key);
    // Where other processes may commit, a row locked after it was read is
    // read again; locked first, it is read once.
    auto& locked_at = (h->sql_base ? h->sql_base : h->table)->locked_at;
    const auto guess = lock ? locked_at.find(locked_at_key(h, k, want)) : locked_at.end();
    // A back end that takes the lock in the exchange of the read does so,
    // unless this process holds the row found there before already (a
    // read again after a wait for it): then only the read is asked.
    const bool guess_held =
        guess != locked_at.end() && h->ref.se->locks.row_held(h->table->id, guess->second);
    if (lock && !h->sql_base && !guess_held) {
        int64_t id = 0;
        const int st = read_equal_with_lock(h, k, want, id);
        if (st < 0 && st != MISSING && st != LOCKED) return st;
        const bool seen = st == 0 && passes(h, h->row.data());
        if (st == LOCKED || seen) {
            if (locked_at.size() >= 4096) locked_at.clear();
            locked_at[locked_at_key(h, k, want)] = id;
        }
        if (st == LOCKED) return st;
        if (seen) {
            h->found_key.assign(want.data(), want.size());
            return stand_at(h, k, want, id, held);
        }
        if (st == MISSING) {
            return stand_between(h, k, prefix);
        }
        // A row the handle's filters pass over is answered the usual way.
        if (st == 0) drop_hold(h, id);
    }
    if (guess != locked_at.end() && h->ref.se->store->sole_writer_serial() == 0) {
        int64_t id = 0;
        const int st = read_equal_locked_at(h, k, want, guess->second, id);
        if (st < 0) return st;
        if (st == 0) {
            h->found_key.assign(want.data(), want.size());
            return stand_at(h, k, want, id, held);
        }
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        int64_t id = 0;
        const uint64_t serial = h->ref.se->store->sole_writer_serial();
        int st = equal_kept(h, k, want, serial, id);
        if (st == 0 && !passes(h, h->row.data())) st = MISSING;
        if (st == MISSING) {
            return stand_between(h, k, prefix);
        }
        if (st < 0) return st;
        if (lock) {
            st = lock_found(h, id, serial);
            if (st == LOCKED) return st;
            if (st == MISSING) continue;
            if (st < 0) return st;
            row_key(sk, h->row.data(), h->found_key);
            if (h->found_key != want || !passes(h, h->row.data())) {  // changed while unlocked
                drop_hold(h, id);
                continue;
            }
            if (locked_at.size() >= 4096) locked_at.clear();
            locked_at[locked_at_key(h, k, want)] = id;
        }
        return stand_at(h, k, want, id, held);
    }
    return errcode = MISSING;
}

// Moves the handle's position to key number k, keeping its place.
void switch_key(dbi_handle_rec* h, int k) {
    if (h->keyno == k) return;
    drop_ahead(h);
    if (h->state == pos_state::at_row && h->current != 0 &&
        h->ref.se->store->by_id(h->table, h->current, h->row.data()) == 0) {
        row_key(h->table->layout.keys[k - 1], h->row.data(), h->pos_key);
        h->pos_id = h->current;
    } else if (h->state == pos_state::between || h->state == pos_state::at_row) {
        h->state = pos_state::fresh;
    }
    h->keyno = k;
}

int read_positional(dbi_handle_rec* h, int mode, int k, int lock) {
    switch_key(h, k);
    db_store* store = h->ref.se->store.get();
    const bool forward = mode == DBI_NEXT || mode == DBI_FIRST;
    // The place the scan goes on from: only a successful read moves the
    // handle, so that a LOCKED answer can be retried on the same row.
    pos_state state = h->state;
    std::string& key = h->scan_key;
    key = h->pos_key;
    int64_t after = h->pos_id;
    if (mode == DBI_FIRST || mode == DBI_LAST) {
        state = forward ? pos_state::at_start : pos_state::at_end;
        drop_ahead(h);
    }
    if (state == pos_state::fresh) state = forward ? pos_state::at_start : pos_state::at_end;
    for (;;) {
        if (!ahead_usable(h, k, forward)) {
            if ((forward && state == pos_state::at_end) || (!forward && state == pos_state::at_start)) {
                h->state = state;
                h->current = 0;
                return errcode = ENDFILE;
            }
            // Read ahead more the longer a scan goes on in one direction.
            const bool going_on = h->ahead_keyno == k && h->ahead_forward == forward && h->ahead_size > 0;
            const int cap = std::max(1, std::min(ahead_max_rows, ahead_max_bytes / h->table->layout.reclen));
            h->ahead_size = std::min(cap, going_on ? h->ahead_size * 2 : 4);
            int st;
            if (state == pos_state::at_start || state == pos_state::at_end)
                st = store->edge(h->table, k, !forward, h->ahead_size, h->ahead);
            else
                st = store->seek(h->table, k, forward ? seek_dir::next : seek_dir::prev, key, after,
                                 h->ahead_size, h->ahead);
            h->ahead_next = 0;
            h->ahead_keyno = k;
            h->ahead_forward = forward;
            h->ahead_changes = h->ref.se->changes;
            h->ahead_writes = rows_table(h)->own_writes;
            h->ahead_undone = h->ref.se->undone;
            h->ahead_serial = store->sole_writer_serial();
            h->ahead_at = std::chrono::steady_clock::now();
            if (st == ENDFILE) {
                drop_ahead(h);
                h->state = forward ? pos_state::at_end : pos_state::at_start;
                h->current = 0;
                return errcode = ENDFILE;
            }
            if (st < 0) {
                drop_ahead(h);
                return st;
            }
        }
        const int i = h->ahead_next;
        const int64_t id = h->ahead.ids[static_cast<size_t>(i)];
        std::memcpy(h->row.data(), h->ahead.row(i), h->row.size());
        h->found_key.assign(h->ahead.key(i));
        state = pos_state::at_row;
        key = h->found_key;
        after = id;
        if (!passes(h, h->row.data())) {
            ++h->ahead_next;
            continue;
        }
        if (lock) {
            const int st = lock_found(h, id, h->ahead_changes == h->ref.se->changes ? h->ahead_serial : 0);
            if (st == LOCKED) return st;  // the same row again on a retry
            ++h->ahead_next;
            if (st == MISSING) continue;
            if (st < 0) return st;
            row_key(h->table->layout.keys[k - 1], h->row.data(), h->found_key);
            if (!passes(h, h->row.data())) {
                drop_hold(h, id);
                continue;
            }
        } else {
            ++h->ahead_next;
        }
        h->state = pos_state::at_row;
        h->pos_key = h->found_key;
        h->pos_id = id;
        h->current = id;
        return errcode = 0;
    }
}

void run_close(int hn, dbi_handle_rec* h) {
    // Callbacks may call the runtime again: the handle is unlinked first.
    auto on_close = std::move(h->on_close);
    auto on_close_file = std::move(h->on_close_file);
    int* variable = h->variable;
    release_all(h);
    h->ref.se->locks.table_release(h->table->id, h->exclusive);
    std::unique_ptr<dbi_handle_rec> gone = std::move(handles[static_cast<size_t>(hn)]);
    for (auto fn : on_close_file) fn(hn);
    for (auto& [fn, var] : on_close) fn(var);
    if (variable && *variable == hn) *variable = -1;
}

int check_length(const dbi_handle_rec* h, int length) {
    if (length != h->table->layout.reclen)
        return dbi_failm("db_bad_length", length, h->ref.abs, h->table->layout.reclen);
    return 0;
}

int check_writable(const dbi_handle_rec* h) {
    return h->writable ? 0 : dbi_failm("db_read_only", h->ref.abs);
}

// The kept rows after this process changed row id of the handle's table
// (row: its bytes now, h->keys its keys; null: erased) with status st:
// the row is kept under each of its unique keys, so that a row read again
// after its write needs no read of the store; a failed change, or one
// through an SQL view, lets the table's kept rows go.
void kept_follow(dbi_handle_rec* h, int64_t id, const unsigned char* row, int st) {
    store_table* t = h->sql_base ? h->sql_base : h->table;
    if (st != 0 || h->sql_base) {
        ++t->kept_writes;
        return;
    }
    if (t->written.size() >= kept_max_rows) kept_let_go(t);
    t->written[id] = ++t->write_seq;
    if (!row) return;
    t->grown_seq = t->write_seq;
    const uint64_t serial = h->ref.se->store->sole_writer_serial();
    const auto& keys = t->layout.keys;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (serial == 0 || !keys[k].unique) continue;
        if (t->kept.size() >= kept_max_rows || t->kept_bytes >= kept_max_bytes) kept_let_go(t);
        kept_row& r = t->kept[locked_at_key(h, static_cast<int>(k + 1), h->keys[k])];
        t->kept_bytes -= r.row.size();
        r.serial = serial;
        r.writes = t->kept_writes;
        r.undone = h->ref.se->undone;
        r.seq = t->write_seq;
        r.status = 0;
        r.id = id;
        r.row.assign(row, row + t->layout.reclen);
        t->kept_bytes += r.row.size();
    }
}

// Rewrites (row given) or erases (row null) the handle's current row.
int change_current(dbi_handle_rec* h, const unsigned char* row) {
    if (h->current == 0) return dbi_failm("db_no_current", h->ref.abs);
    if (check_writable(h) < 0) return errcode;
    store_entry* se = h->ref.se;
    const int64_t id = h->current;
    // Its lock must still be held: on a server, the session is asked, and
    // inside a transaction its commit asks for every row it wrote.
    locks_were_lost(se, !txn_open());
    if (std::find(h->lost.begin(), h->lost.end(), id) != h->lost.end()) {
        dbi_fail(fmsg("db_locks_lost", se->store->file()));
        return errcode = LOCKED;
    }
    if (!se->locks.row_acquire(h->table->id, id)) return errcode = LOCKED;
    int st = txn_prepare_write(se);
    ++se->changes;
    ++(h->sql_base ? h->sql_base : h->table)->own_writes;
    if (st >= 0) {
        if (row) {
            all_keys(h, row);
            st = se->store->update(h->table, id, row, h->keys);
        } else {
            st = se->store->erase(h->table, id);
        }
        txn_write_done();
    }
    kept_follow(h, id, row, st);
    if (st < 0) {
        se->locks.row_release(h->table->id, id);
        return errcode = st;
    }
    if (txn_holds(se)) txn_pin(se, h->table->id, id);
    else se->locks.row_release(h->table->id, id);
    drop_hold(h, id);
    if (!row) h->current = 0;
    return errcode = 0;
}

}  // namespace

dbi_handle_rec* handle_get(int h) {
    if (h < 0 || static_cast<size_t>(h) >= handles.size() || !handles[static_cast<size_t>(h)]) {
        dbi_failm("db_bad_handle", h);
        return nullptr;
    }
    return handles[static_cast<size_t>(h)].get();
}

int handle_open(const char* path, const char* view, bool writable, bool exclusive, int* variable) {
    table_ref ref;
    int st = resolve_table(path, false, ref);
    if (st < 0) return st;
    store_table* t = ref.se->store->table(ref.name, &st);
    if (!t && st == MISSING) {
        // A table of the definitions is made on its first open.
        const home_table_defs& defs = table_defs_home();
        const db_description* d = table_defs_by_file(defs, ref.name.substr(ref.name.find_last_of('/') + 1));
        if (!d && view && *view) d = table_defs_by_name(defs, view);
        if (!d) return dbi_failm("db_table_missing", ref.abs);
        store_layout layout;
        layout.reclen = store_is_sql(ref.se) && d->sql_reclen ? d->sql_reclen : d->reclen;
        layout.view = d->name;
        for (const auto& k : d->keys) {
            store_key sk;
            sk.unique = !k.duplicates;
            sk.length = k.length;
            sk.parts = k.parts;
            for (const auto& p : k.parts) sk.all_text = sk.all_text && p.text;
            layout.keys.push_back(std::move(sk));
        }
        st = ref.se->store->create(ref.name, layout);
        if (st < 0 && st != DUPLICATE) return st;
        t = ref.se->store->table(ref.name, &st);
    }
    if (!t) return st == MISSING ? dbi_failm("db_table_missing", ref.abs) : st;
    if (!ref.se->locks.table_acquire(t->id, exclusive)) return errcode = FLOCKED;
    auto h = std::make_unique<dbi_handle_rec>();
    h->ref = ref;
    h->table = t;
    h->writable = writable;
    h->exclusive = exclusive;
    h->variable = variable;
    h->row.resize(static_cast<size_t>(t->layout.reclen));
    size_t n = 0;
    while (n < handles.size() && handles[n]) ++n;
    if (n == handles.size()) handles.emplace_back();
    handles[n] = std::move(h);
    if (variable) *variable = static_cast<int>(n);
    return errcode = static_cast<int>(n);
}

table_mark dbi_table_mark(int handle) {
    if (handle < 0 || static_cast<size_t>(handle) >= handles.size() || !handles[static_cast<size_t>(handle)])
        return {};
    const dbi_handle_rec* h = handles[static_cast<size_t>(handle)].get();
    const store_table* t = h->sql_base ? h->sql_base : h->table;
    return {h->ref.se->store->sole_writer_serial(), t->id, t->own_writes, h->ref.se->undone};
}

void table_written(dbi_handle_rec* h) {
    store_table* t = h->sql_base ? h->sql_base : h->table;
    ++t->own_writes;
    ++t->kept_writes;
}

void handles_close_table(store_entry* se, const std::string& name) {
    for (size_t i = 0; i < handles.size(); ++i) {
        if (handles[i] && handles[i]->ref.se == se && handles[i]->ref.name == name)
            run_close(static_cast<int>(i), handles[i].get());
    }
}

// ---------------------------------------------------------------- opening

namespace {
int open_with(const char* path, const char* view, int mode, bool writable, int* variable) {
    const int h = handle_open(path, view, writable, mode == DBI_EXCLUSIVE, variable);
    if (h < 0 && variable) *variable = h;
    return errcode = h;
}
}  // namespace

int dbi_open(const char* path, int mode, int, int writable) {
    return open_with(path, nullptr, mode, mode != 0 || writable != 0, nullptr);
}
int dbi_genopen(const char* path, const char* view, int mode, int, int writable) {
    return open_with(path, view, mode, mode != 0 || writable != 0, nullptr);
}
int copen(const char* path, int mode, int* handle) { return open_with(path, nullptr, mode, true, handle); }
int copenr(const char* path, int mode, int* handle) { return open_with(path, nullptr, mode, false, handle); }
int cdopen(const char* path, int mode, int* handle) { return open_with(path, nullptr, mode, true, handle); }
int cdopenr(const char* path, int mode, int* handle) { return open_with(path, nullptr, mode, false, handle); }
int cgopen(const char* path, const char* view, int mode, int* handle) {
    return open_with(path, view, mode, true, handle);
}
int cgopenr(const char* path, const char* view, int mode, int* handle) {
    return open_with(path, view, mode, false, handle);
}

int dbi_close(int handle, int) {
    if (handle == -1) {
        for (size_t i = 0; i < handles.size(); ++i) {
            if (handles[i]) run_close(static_cast<int>(i), handles[i].get());
        }
        return errcode = 0;
    }
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return errcode;
    run_close(handle, h);
    return errcode = 0;
}

int dbi_keycount(int handle) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return errcode;
    errcode = 0;
    return static_cast<int>(h->table->layout.keys.size());
}

int onclose(int handle, dbi_onclose_fn fn, int* variable, int) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h || !fn) return errcode = DBI_ERROR;
    h->on_close.emplace_back(fn, variable);
    return errcode = 0;
}

int onclose_file(dbi_onclose_file_fn fn, int handle, int) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h || !fn) return errcode = DBI_ERROR;
    if (std::find(h->on_close_file.begin(), h->on_close_file.end(), fn) == h->on_close_file.end())
        h->on_close_file.push_back(fn);
    return errcode = 0;
}

const char* rmc(const char* path) {
    static std::string bufs[8];
    static int next = 0;
    std::string& b = bufs[next];
    next = (next + 1) % 8;
    b = file_nodot(path ? path : "");
    return b.c_str();
}

// ---------------------------------------------------------------- reading

int dbi_read(int handle, int mode, char* key, int keyno, int lock, void* buffer, int length) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return errcode;
    const int nkeys = static_cast<int>(h->table->layout.keys.size());
    if (keyno == 0) keyno = 1;
    if (keyno < 1 || keyno > nkeys) return dbi_failm("db_bad_keyno", keyno, h->ref.abs, nkeys);
    if (mode < DBI_EQUAL || mode > DBI_LAST) return dbi_failm("db_bad_mode", mode);
    if (length < 0) return dbi_failm("db_bad_length", length, h->ref.abs, h->table->layout.reclen);
    h->blocked = 0;
    const int st = mode == DBI_EQUAL ? read_equal(h, keyno, key, lock) : read_positional(h, mode, keyno, lock);
    if (st < 0) return st;
    if (h->clrdwn) h->clrdwn->seen.push_back(h->current);
    if (buffer && length > 0)
        std::memcpy(buffer, h->row.data(), static_cast<size_t>(std::min(length, h->table->layout.reclen)));
    if (mode != DBI_EQUAL && key) {
        std::memcpy(key, h->pos_key.data(), h->pos_key.size());
        key[h->pos_key.size()] = '\0';
    }
    return errcode = 0;
}

int dbi_read_wait(int handle, int mode, char* key, int keyno, void* buffer, int length, int wait_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
    for (;;) {
        int st = dbi_read(handle, mode, key, keyno, 1, buffer, length);
        if (st != LOCKED) return st;
        dbi_handle_rec* h = handle_get(handle);
        const int64_t id = h ? h->blocked : 0;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (id == 0 || left <= 0) return errcode = LOCKED;
        // In line for the row: it is this process's the moment its holder
        // lets go, and the handle holds it while the read runs again.
        if (!h->ref.se->locks.row_wait(h->table->id, id, static_cast<int>(left))) return errcode = LOCKED;
        if (holds(h, id)) h->ref.se->locks.row_release(h->table->id, id);
        else h->locks.push_back(id);
        st = dbi_read(handle, mode, key, keyno, 1, buffer, length);
        // The row waited for may have changed its key or gone meanwhile.
        if (st < 0 || h->current != id) drop_hold(h, id);
        if (st != LOCKED) return errcode = st;
    }
}

bool locks_were_lost(store_entry* se, bool sure) {
    if (!se->locks.lost(sure)) return false;
    for (auto& h : handles) {
        if (!h || h->ref.se != se) continue;
        h->lost.insert(h->lost.end(), h->locks.begin(), h->locks.end());
        h->locks.clear();
    }
    txn_locks_lost(se);
    dbi_fail_logged(fmsg("db_locks_lost", se->store->file()));
    return true;
}

// ---------------------------------------------------------------- writing

int dbi_write(int handle, const void* buffer, int length, int) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return errcode;
    if (check_length(h, length) < 0 || check_writable(h) < 0 || !buffer) return errcode = DBI_ERROR;
    const auto* row = static_cast<const unsigned char*>(buffer);
    // A write that commits at once may rest on the rows this process holds.
    if (dbi_intrans() == 0 && locks_were_lost(h->ref.se, true)) return errcode = LOCKED;
    if (txn_prepare_write(h->ref.se) < 0) return errcode;
    all_keys(h, row);
    int64_t id = 0;
    ++h->ref.se->changes;
    ++(h->sql_base ? h->sql_base : h->table)->own_writes;
    const int st = h->ref.se->store->insert(h->table, row, h->keys, id);
    txn_write_done();
    kept_follow(h, id, row, st);
    return errcode = st;
}

int dbi_rewrt(int handle, const void* buffer, int length, int) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return errcode;
    if (check_length(h, length) < 0 || !buffer) return errcode = DBI_ERROR;
    return change_current(h, static_cast<const unsigned char*>(buffer));
}

int dbi_erase(int handle, int) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return errcode;
    return change_current(h, nullptr);
}

int dbi_unlock(int handle, int) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return errcode;
    release_all(h);
    return errcode = 0;
}

// ---------------------------------------------------------------- filters

int dbi_deffltr(int handle, const char* column, int op, const char* value) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return errcode;
    if (op != DBI_LT && op != DBI_LE && op != DBI_EQ && op != DBI_NE && op != DBI_GE && op != DBI_GT)
        return dbi_failm("db_bad_filter", op);
    const home_table_defs& defs = table_defs_home();
    const db_description* d = table_defs_by_name(defs, h->table->layout.view);
    if (!d) d = table_defs_by_file(defs, h->ref.name.substr(h->ref.name.find_last_of('/') + 1));
    const db_column* c = d ? db_findcol(d, column) : nullptr;
    if (!c) return dbi_failm("db_bad_column", column ? column : "", h->ref.abs);
    row_filter f;
    f.position = c->position;
    f.width = c->width;
    f.type = c->type;
    f.text = db_type_is_text(c->type) || db_type_size(c->type) == 0;
    f.op = op;
    f.value = std::string(rtrim(value ? value : ""));
    f.number = std::strtod(f.value.c_str(), nullptr);
    h->filters.push_back(std::move(f));
    return errcode = 0;
}

int dbi_clrfltr(int handle) {
    dbi_handle_rec* h = handle_get(handle);
    if (!h) return errcode;
    h->filters.clear();
    handle_clear_sql_filter(h);
    return errcode = 0;
}

int db_filter_range(int handle, const char* column, const char* from, const char* to) {
    const std::string_view f = trim(from ? from : "");
    const std::string_view t = rtrim(to ? to : "");
    if (!f.empty() && dbi_deffltr(handle, column, DBI_GE, from) < 0) return errcode;
    const bool all_high =
        !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c == HighChar(); });
    if (!trim(t).empty() && !all_high && dbi_deffltr(handle, column, DBI_LE, to) < 0) return errcode;
    return errcode = 0;
}

int dbi_scroll(int handle, int) { return handle_get(handle) ? (errcode = 0) : errcode; }
