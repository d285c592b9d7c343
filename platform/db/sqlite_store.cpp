// The SQLite back end of the store interface.
//
// One database file per store. A catalogue table vx_tables numbers the
// tables (AUTOINCREMENT, so a number is never reused); table n's rows lie in
// t<n>(id INTEGER PRIMARY KEY, r BLOB, k1 BLOB, ...) with one index per key,
// unique where the key is. Statement texts are built only from those
// numbers; every value is bound. The file runs in WAL mode, so readers never
// wait for a writer; writers take turns in line (the runtime's writer's
// turn), each waiting up to the busy limit.
#include <sys/stat.h>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <cstring>
#include <map>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/sqlite_log_vfs.h"
#include "platform/db/store.h"

namespace {

int busy_ms = 30000;
uint64_t last_serial = 0;  // of the write transactions of every store

// Prepared statements of one table, made on first use.
enum stmt_kind {
    S_EQUAL,    // WHERE k = ? ORDER BY id
    S_NEXT_EQ,  // WHERE k = ? AND id > ? ORDER BY id
    S_NEXT_GT,  // WHERE k > ? ORDER BY k, id
    S_NEXT_GE,  // WHERE k >= ? ORDER BY k, id
    S_PREV_EQ,  // WHERE k = ? AND id < ? ORDER BY id DESC
    S_PREV_LT,  // WHERE k < ? ORDER BY k DESC, id DESC
    S_FIRST,
    S_LAST,
    S_PER_KEY
};

struct sqlite_table : store_table {
    sqlite3_stmt* keyed[8][S_PER_KEY] = {};
    sqlite3_stmt* by_id = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* keys_of = nullptr;
    // The rewrites by the keys they change (bit k-1 for key k): an index
    // whose key stays as it was is left alone, so that a rewrite writes
    // the pages of its row and of the changed keys only.
    std::map<unsigned, sqlite3_stmt*> update;
    sqlite3_stmt* erase = nullptr;
    ~sqlite_table() override {
        for (auto& k : keyed) {
            for (auto* s : k) sqlite3_finalize(s);
        }
        sqlite3_finalize(by_id);
        sqlite3_finalize(insert);
        sqlite3_finalize(keys_of);
        for (auto& [changed, s] : update) sqlite3_finalize(s);
        sqlite3_finalize(erase);
    }
};

// Resets a statement when it leaves scope, so no read stays open.
struct stmt_reset {
    sqlite3_stmt* s;
    ~stmt_reset() {
        if (s) sqlite3_reset(s);
    }
};

class sqlite_store final : public db_store {
public:
    sqlite_store(sqlite3* db, const std::string& file) : db_(db) { file_ = file; }
    ~sqlite_store() override {
        read_end();
        tables_.clear();
        for (auto* s : fixed_) sqlite3_finalize(s);
        if (writing_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }

    int setup(bool create);
    // The busy handler: waits for another writer up to the busy limit, and
    // gives up at once when give_up_ says so.
    static int busy(void* self, int count);

    store_table* table(const std::string& name, int* status) override;
    int create(const std::string& name, const store_layout& layout) override;
    int drop(const std::string& name, bool keep) override;
    int equal(store_table* t, int k, std::string_view key, int64_t& id, unsigned char* row) override;
    int seek(store_table* t, int k, seek_dir dir, std::string_view key, int64_t after_id, int max,
             store_rows& out) override;
    int edge(store_table* t, int k, bool last, int max, store_rows& out) override;
    int by_id(store_table* t, int64_t id, unsigned char* row) override;
    int insert(store_table* t, const unsigned char* row, const std::string* keys, int64_t& id) override;
    int update(store_table* t, int64_t id, const unsigned char* row, const std::string* keys) override;
    int erase(store_table* t, int64_t id) override;
    int begin() override;
    int commit() override;
    int rollback() override;
    bool writing() const override { return writing_; }
    void idle() override { read_end(); }
    uint64_t sole_writer_serial() const override { return writing_ ? serial_ : 0; }
    std::string meta(const std::string& key) override;
    int set_meta(const std::string& key, const std::string& value) override;

private:
    // Maps an SQLite result code to a status, recording the reason.
    int fault(int rc, const char* what);
    int exec(const char* sql);
    // Runs one of the fixed statements that take no values (begin, commit,
    // rollback), prepared once: the library's result code.
    int run_fixed(int which, const char* sql);
    // The pager's count of changes to the file, by this connection or any
    // other; 0 where it cannot be had.
    unsigned data_version() {
        unsigned v = 0;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &v) != SQLITE_OK) return 0;
        return v;
    }
    sqlite3_stmt* prepare(sqlite3_stmt*& slot, const std::string& sql);
    // Before a read outside a write transaction: the reads go on in the
    // read transaction of the reads before for as long as no process has
    // committed to the file since it began (the shared header says so),
    // else in a new one, so that a read sees every commit made before it
    // without taking and giving back the file's read locks each time.
    void read_keep();
    // Ends the kept read transaction, if any (before a write, a wait, or
    // when the program waits for its user, so that no old view of the
    // file holds back the log's return into it).
    void read_end();
    // Copies the header of the file's shared index, which every commit of
    // any process rewrites (its change counter and last frame; the log's
    // salt when the log starts again): false where there is none.
    bool shared_header(unsigned char* into);
    sqlite3_stmt* keyed(sqlite_table* t, int k, stmt_kind kind);
    // Steps a row-returning statement: 0 with the row copied, or `none`.
    int fetch(sqlite3_stmt* s, store_table* t, int64_t& id, std::string* key, unsigned char* row, int none);
    // Steps a statement of (id, r, k) rows, appending up to max of them.
    int fetch_many(sqlite3_stmt* s, store_table* t, int max, store_rows& out);

    // Waits in line for the writer's turn (when the store has one); 0 or
    // the status (LOCKED, or the store busy for too long).
    int take_turn();
    void give_turn();
    // Holds the turn around a write outside a transaction.
    struct turn_guard {
        sqlite_store* s;
        bool own;
        int status;
        explicit turn_guard(sqlite_store* st) : s(st), own(!st->writing_ && !st->has_turn_), status(0) {
            if (own) status = s->take_turn();
        }
        ~turn_guard() {
            if (own && status == 0) s->give_turn();
        }
    };

    sqlite3* db_;
    bool writing_ = false;
    bool reading_ = false;  // a read transaction kept between reads
    // The shared header as it was just before the kept read began.
    static constexpr size_t header_bytes = 96;
    unsigned char read_header_[header_bytes] = {};
    uint64_t serial_ = 0;
    // The file's data version as this process's last commit left it; 0
    // when that transaction was taken back or none committed yet.
    unsigned committed_version_ = 0;
    bool has_turn_ = false;
    bool gave_up_ = false;  // the last wait for a writer was given up
    std::chrono::steady_clock::time_point busy_since_;
    std::map<std::string, std::unique_ptr<sqlite_table>> tables_;
    // Tables made inside the open transaction: a rollback takes them away
    // again. Their objects stay (handles may point at them) but are no
    // longer found by name.
    std::vector<std::string> created_;
    std::vector<std::unique_ptr<sqlite_table>> gone_;
    enum {
        F_FIND,
        F_CREATE,
        F_DROP,
        F_META_GET,
        F_META_SET,
        F_READ_BEGIN,
        F_READ_END,
        F_BEGIN,
        F_COMMIT,
        F_ROLLBACK,
        F_COUNT
    };
    sqlite3_stmt* fixed_[F_COUNT] = {};
};

int sqlite_store::busy(void* self, int count) {
    auto* s = static_cast<sqlite_store*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        s->busy_since_ = now;
        s->gave_up_ = false;
    }
    if (s->give_up_ && s->give_up_()) {
        s->gave_up_ = true;
        return 0;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - s->busy_since_).count();
    if (waited >= busy_ms) return 0;
    // Short pauses at first, so that a writer that ends soon is followed
    // at once; never past the limit.
    static const int pauses[] = {1, 1, 2, 2, 5, 5, 10};
    const int pause = pauses[std::min<int>(count, static_cast<int>(std::size(pauses)) - 1)];
    sqlite3_sleep(static_cast<int>(std::min<long long>(pause, busy_ms - waited)));
    return 1;
}

int sqlite_store::take_turn() {
    if (has_turn_ || !turn_enter_) return 0;
    const int r = turn_enter_(busy_ms);
    if (r == 0) {
        has_turn_ = true;
        return 0;
    }
    if (r == 2) return dbi_give_way(fmsg("db_store_yield", file_));
    return dbi_fail_logged(fmsg("db_store_busy", file_));
}

void sqlite_store::give_turn() {
    if (!has_turn_) return;
    has_turn_ = false;
    if (turn_leave_) turn_leave_();
}

int sqlite_store::fault(int rc, const char* what) {
    const int base = rc & 0xff;
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return errcode = DUPLICATE;
    if (base == SQLITE_BUSY && gave_up_) {
        gave_up_ = false;
        return dbi_give_way(fmsg("db_store_yield", file_));
    }
    if (base == SQLITE_BUSY || base == SQLITE_LOCKED)
        return dbi_fail_logged(fmsg("db_store_busy", file_));
    if (base == SQLITE_CORRUPT || base == SQLITE_NOTADB)
        return dbi_fail_logged(fmsg("db_store_damaged", file_, sqlite3_errmsg(db_)));
    return dbi_fail_logged(fmsg("db_store_error", file_, std::string(what) + ": " + sqlite3_errmsg(db_)));
}

int sqlite_store::exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? 0 : fault(rc, sql);
}

int sqlite_store::run_fixed(int which, const char* sql) {
    sqlite3_stmt* s = prepare(fixed_[which], sql);
    if (!s) return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

sqlite3_stmt* sqlite_store::prepare(sqlite3_stmt*& slot, const std::string& sql) {
    if (!slot) {
        const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &slot, nullptr);
        if (rc != SQLITE_OK) {
            fault(rc, "prepare");
            sqlite3_finalize(slot);
            slot = nullptr;
        }
    }
    return slot;
}

bool sqlite_store::shared_header(unsigned char* into) {
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods ||
        f->pMethods->iVersion < 2 || !f->pMethods->xShmMap)
        return false;
    void volatile* region = nullptr;
    // The index's first region, as the library maps it (never extended).
    if (f->pMethods->xShmMap(f, 0, 32768, 0, &region) != SQLITE_OK || !region) return false;
    const auto* h = static_cast<const volatile unsigned char*>(region);
    for (size_t i = 0; i < header_bytes; ++i) into[i] = h[i];
    return true;
}

void sqlite_store::read_keep() {
    if (writing_) return;
    unsigned char now[header_bytes];
    const bool known = shared_header(now);
    if (reading_) {
        if (known && std::memcmp(now, read_header_, header_bytes) == 0) return;
        read_end();
    }
    // Taken before the read begins: a commit between the two shows as a
    // change at the next read, which then begins anew.
    if (!known) return;
    sqlite3_stmt* s = prepare(fixed_[F_READ_BEGIN], "BEGIN DEFERRED");
    if (!s) return;
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) return;
    std::memcpy(read_header_, now, header_bytes);
    reading_ = true;
}

void sqlite_store::read_end() {
    if (!reading_) return;
    reading_ = false;
    sqlite3_stmt* s = prepare(fixed_[F_READ_END], "COMMIT");
    if (s) {
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    // Never left inside a transaction of its own making.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int sqlite_store::setup(bool create) {
    sqlite3_busy_handler(db_, busy, this);
    sqlite3_extended_result_codes(db_, 1);
    // The first statement reads the file: a damaged one fails here.
    if (exec("PRAGMA journal_mode=WAL") < 0) return errcode;
    if (exec("PRAGMA synchronous=NORMAL") < 0) return errcode;
    // The log is written back into the database when the last program
    // closes it, and otherwise inside the commit that makes it reach this
    // size: at the small default that is some clerk's commit every few
    // thousand rows, however little that commit wrote itself.
    if (exec("PRAGMA wal_autocheckpoint=16384") < 0) return errcode;
    // A document's deletion or posting changes thousands of rows in one
    // transaction: with the small default cache its pages are written out
    // and read back again before it commits.
    if (exec("PRAGMA cache_size=-32768") < 0) return errcode;
    if (create) {
        if (exec("CREATE TABLE IF NOT EXISTS vx_tables(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " name TEXT NOT NULL UNIQUE, layout TEXT NOT NULL);"
                 "CREATE TABLE IF NOT EXISTS vx_meta(k TEXT PRIMARY KEY, v TEXT NOT NULL);") < 0)
            return errcode;
    }
    return 0;
}

store_table* sqlite_store::table(const std::string& name, int* status) {
    *status = 0;
    if (auto it = tables_.find(name); it != tables_.end()) return it->second.get();
    read_keep();
    sqlite3_stmt* s = prepare(fixed_[F_FIND], "SELECT id, layout FROM vx_tables WHERE name = ?1");
    if (!s) {
        *status = DBI_ERROR;
        return nullptr;
    }
    stmt_reset guard{s};
    sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) {
        *status = MISSING;
        return nullptr;
    }
    if (rc != SQLITE_ROW) {
        *status = fault(rc, "find table");
        return nullptr;
    }
    auto t = std::make_unique<sqlite_table>();
    t->id = sqlite3_column_int64(s, 0);
    t->name = name;
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    if (!text || !store_layout_parse(text, t->layout)) {
        *status = dbi_fail_logged(fmsg("db_store_damaged", file_, "layout of " + name));
        return nullptr;
    }
    return (tables_[name] = std::move(t)).get();
}

int sqlite_store::create(const std::string& name, const store_layout& layout) {
    int st = 0;
    if (table(name, &st)) return errcode = DUPLICATE;
    if (st != MISSING) return st;
    const bool own = !writing_;
    if (own && begin() < 0) return errcode;
    auto undo = [&](int status) {
        if (own) rollback();
        return errcode = status;
    };
    sqlite3_stmt* s = prepare(fixed_[F_CREATE], "INSERT INTO vx_tables(name, layout) VALUES(?1, ?2)");
    if (!s) return undo(DBI_ERROR);
    int64_t id = 0;
    {
        stmt_reset guard{s};
        const std::string text = store_layout_text(layout);
        sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) return undo(fault(rc, "create table"));
        id = sqlite3_last_insert_rowid(db_);
    }
    const std::string t = "t" + std::to_string(id);
    std::string sql = "CREATE TABLE " + t + "(id INTEGER PRIMARY KEY, r BLOB NOT NULL";
    for (size_t k = 1; k <= layout.keys.size(); ++k) sql += ", k" + std::to_string(k) + " BLOB NOT NULL";
    sql += ");";
    for (size_t k = 1; k <= layout.keys.size(); ++k) {
        const std::string kn = std::to_string(k);
        sql += std::string(layout.keys[k - 1].unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + t + "k" +
               kn + " ON " + t + "(k" + kn + ");";
    }
    if (exec(sql.c_str()) < 0) return undo(errcode);
    if (own && commit() < 0) return errcode;
    if (!own) created_.push_back(name);
    return errcode = 0;
}

int sqlite_store::drop(const std::string& name, bool keep) {
    int st = 0;
    store_table* t = table(name, &st);
    if (!t) return errcode = st;
    const std::string tn = "t" + std::to_string(t->id);
    if (!writing_) read_end();
    if (keep) return exec(("DELETE FROM " + tn).c_str()) < 0 ? errcode : (errcode = 0);
    const bool own = !writing_;
    if (own && begin() < 0) return errcode;
    sqlite3_stmt* s = prepare(fixed_[F_DROP], "DELETE FROM vx_tables WHERE id = ?1");
    int rc = SQLITE_ERROR;
    if (s) {
        stmt_reset guard{s};
        sqlite3_bind_int64(s, 1, t->id);
        rc = sqlite3_step(s);
    }
    if (rc != SQLITE_DONE || exec(("DROP TABLE " + tn).c_str()) < 0) {
        const int status = rc != SQLITE_DONE ? fault(rc, "drop table") : errcode;
        if (own) rollback();
        return errcode = status;
    }
    tables_.erase(name);
    if (own && commit() < 0) return errcode;
    return errcode = 0;
}

sqlite3_stmt* sqlite_store::keyed(sqlite_table* t, int k, stmt_kind kind) {
    sqlite3_stmt*& slot = t->keyed[k - 1][kind];
    if (slot) return slot;
    const std::string tn = "t" + std::to_string(t->id);
    const std::string kc = "k" + std::to_string(k);
    std::string sql;
    switch (kind) {
        case S_EQUAL:
            sql = "SELECT id, r FROM " + tn + " WHERE " + kc + " = ?1 ORDER BY id LIMIT 1";
            break;
        case S_NEXT_EQ:
            sql = "SELECT id, r, " + kc + " FROM " + tn + " WHERE " + kc + " = ?1 AND id > ?2 ORDER BY id LIMIT ?3";
            break;
        case S_NEXT_GT:
            sql = "SELECT id, r, " + kc + " FROM " + tn + " WHERE " + kc + " > ?1 ORDER BY " + kc + ", id LIMIT ?2";
            break;
        case S_NEXT_GE:
            sql = "SELECT id, r, " + kc + " FROM " + tn + " WHERE " + kc + " >= ?1 ORDER BY " + kc + ", id LIMIT ?2";
            break;
        case S_PREV_EQ:
            sql = "SELECT id, r, " + kc + " FROM " + tn + " WHERE " + kc +
                  " = ?1 AND id < ?2 ORDER BY id DESC LIMIT ?3";
            break;
        case S_PREV_LT:
            sql = "SELECT id, r, " + kc + " FROM " + tn + " WHERE " + kc + " < ?1 ORDER BY " + kc +
                  " DESC, id DESC LIMIT ?2";
            break;
        case S_FIRST:
            sql = "SELECT id, r, " + kc + " FROM " + tn + " ORDER BY " + kc + ", id LIMIT ?1";
            break;
        case S_LAST:
            sql = "SELECT id, r, " + kc + " FROM " + tn + " ORDER BY " + kc + " DESC, id DESC LIMIT ?1";
            break;
        default:
            return nullptr;
    }
    return prepare(slot, sql);
}

int sqlite_store::fetch(sqlite3_stmt* s, store_table* t, int64_t& id, std::string* key, unsigned char* row,
                        int none) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return errcode = none;
    if (rc != SQLITE_ROW) return fault(rc, "read");
    id = sqlite3_column_int64(s, 0);
    const int n = sqlite3_column_bytes(s, 1);
    const void* r = sqlite3_column_blob(s, 1);
    const int reclen = t->layout.reclen;
    if (n != reclen || !r) return dbi_fail_logged(fmsg("db_store_damaged", file_, "row of " + t->name));
    std::memcpy(row, r, static_cast<size_t>(reclen));
    if (key) {
        const void* kb = sqlite3_column_blob(s, 2);
        key->assign(static_cast<const char*>(kb), static_cast<size_t>(sqlite3_column_bytes(s, 2)));
    }
    return errcode = 0;
}

int sqlite_store::equal(store_table* t, int k, std::string_view key, int64_t& id, unsigned char* row) {
    sqlite3_stmt* s = keyed(static_cast<sqlite_table*>(t), k, S_EQUAL);
    if (!s) return errcode;
    read_keep();
    stmt_reset guard{s};
    sqlite3_bind_blob(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return fetch(s, t, id, nullptr, row, MISSING);
}

int sqlite_store::fetch_many(sqlite3_stmt* s, store_table* t, int max, store_rows& out) {
    const int reclen = t->layout.reclen;
    for (int got = 0; got < max; ++got) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) return fault(rc, "read");
        const void* r = sqlite3_column_blob(s, 1);
        const void* k = sqlite3_column_blob(s, 2);
        if (sqlite3_column_bytes(s, 1) != reclen || !r || sqlite3_column_bytes(s, 2) != out.keylen || !k)
            return dbi_fail_logged(fmsg("db_store_damaged", file_, "row of " + t->name));
        out.ids.push_back(sqlite3_column_int64(s, 0));
        out.keys.append(static_cast<const char*>(k), static_cast<size_t>(out.keylen));
        const auto* rb = static_cast<const unsigned char*>(r);
        out.rows.insert(out.rows.end(), rb, rb + reclen);
        ++out.count;
    }
    return errcode = 0;
}

int sqlite_store::seek(store_table* t, int k, seek_dir dir, std::string_view key, int64_t after_id, int max,
                       store_rows& out) {
    auto* st = static_cast<sqlite_table*>(t);
    const bool next = dir == seek_dir::next;
    out.clear(st->layout.keys[k - 1].length, st->layout.reclen);
    read_keep();
    // Rows of the same key first (only a key with duplicates can hold
    // several), then the rows beyond the key.
    stmt_kind beyond = next ? S_NEXT_GT : S_PREV_LT;
    if (!st->layout.keys[k - 1].unique) {
        sqlite3_stmt* s = keyed(st, k, next ? S_NEXT_EQ : S_PREV_EQ);
        if (!s) return errcode;
        stmt_reset guard{s};
        sqlite3_bind_blob(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(s, 2, after_id);
        sqlite3_bind_int(s, 3, max);
        if (fetch_many(s, t, max, out) < 0) return errcode;
    } else if (next && after_id == 0) {
        beyond = S_NEXT_GE;  // the row of exactly that key may have come meanwhile
    }
    if (out.count < max) {
        sqlite3_stmt* s = keyed(st, k, beyond);
        if (!s) return errcode;
        stmt_reset guard{s};
        sqlite3_bind_blob(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 2, max - out.count);
        if (fetch_many(s, t, max - out.count, out) < 0) return errcode;
    }
    return errcode = out.count > 0 ? 0 : ENDFILE;
}

int sqlite_store::edge(store_table* t, int k, bool last, int max, store_rows& out) {
    out.clear(t->layout.keys[k - 1].length, t->layout.reclen);
    sqlite3_stmt* s = keyed(static_cast<sqlite_table*>(t), k, last ? S_LAST : S_FIRST);
    if (!s) return errcode;
    read_keep();
    stmt_reset guard{s};
    sqlite3_bind_int(s, 1, max);
    if (fetch_many(s, t, max, out) < 0) return errcode;
    return errcode = out.count > 0 ? 0 : ENDFILE;
}

int sqlite_store::by_id(store_table* t, int64_t id, unsigned char* row) {
    auto* st = static_cast<sqlite_table*>(t);
    sqlite3_stmt* s = prepare(st->by_id, "SELECT id, r FROM t" + std::to_string(t->id) + " WHERE id = ?1");
    if (!s) return errcode;
    read_keep();
    stmt_reset guard{s};
    sqlite3_bind_int64(s, 1, id);
    int64_t found = 0;
    return fetch(s, t, found, nullptr, row, MISSING);
}

int sqlite_store::insert(store_table* t, const unsigned char* row, const std::string* keys, int64_t& id) {
    auto* st = static_cast<sqlite_table*>(t);
    const size_t nk = t->layout.keys.size();
    if (!st->insert) {
        std::string sql = "INSERT INTO t" + std::to_string(t->id) + "(r";
        for (size_t k = 1; k <= nk; ++k) sql += ", k" + std::to_string(k);
        sql += ") VALUES(?1";
        for (size_t k = 1; k <= nk; ++k) sql += ", ?" + std::to_string(k + 1);
        sql += ")";
        if (!prepare(st->insert, sql)) return errcode;
    }
    read_end();
    turn_guard turn(this);
    if (turn.status < 0) return errcode;
    sqlite3_stmt* s = st->insert;
    stmt_reset guard{s};
    sqlite3_bind_blob(s, 1, row, t->layout.reclen, SQLITE_STATIC);
    for (size_t k = 0; k < nk; ++k)
        sqlite3_bind_blob(s, static_cast<int>(k) + 2, keys[k].data(), static_cast<int>(keys[k].size()),
                          SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) return fault(rc, "write");
    id = sqlite3_last_insert_rowid(db_);
    return errcode = 0;
}

int sqlite_store::update(store_table* t, int64_t id, const unsigned char* row, const std::string* keys) {
    auto* st = static_cast<sqlite_table*>(t);
    const size_t nk = t->layout.keys.size();
    const std::string table = "t" + std::to_string(t->id);
    if (nk > 0 && !st->keys_of) {
        std::string sql = "SELECT k1";
        for (size_t k = 2; k <= nk; ++k) sql += ", k" + std::to_string(k);
        if (!prepare(st->keys_of, sql + " FROM " + table + " WHERE id = ?1")) return errcode;
    }
    read_end();
    turn_guard turn(this);
    if (turn.status < 0) return errcode;
    // The keys the row has now: those that stay are not rewritten.
    unsigned changed = 0;
    if (nk > 0) {
        sqlite3_stmt* q = st->keys_of;
        stmt_reset guard{q};
        sqlite3_bind_int64(q, 1, id);
        const int rc = sqlite3_step(q);
        if (rc == SQLITE_DONE) return errcode = MISSING;
        if (rc != SQLITE_ROW) return fault(rc, "rewrite");
        for (size_t k = 0; k < nk; ++k) {
            const int column = static_cast<int>(k);
            const void* now = sqlite3_column_blob(q, column);
            const size_t length = static_cast<size_t>(sqlite3_column_bytes(q, column));
            if (length != keys[k].size() || (length > 0 && std::memcmp(now, keys[k].data(), length) != 0))
                changed |= 1u << k;
        }
    }
    sqlite3_stmt*& slot = st->update[changed];
    if (!slot) {
        std::string sql = "UPDATE " + table + " SET r = ?1";
        for (size_t k = 0; k < nk; ++k)
            if (changed & (1u << k)) sql += ", k" + std::to_string(k + 1) + " = ?" + std::to_string(k + 2);
        sql += " WHERE id = ?" + std::to_string(nk + 2);
        if (!prepare(slot, sql)) return errcode;
    }
    sqlite3_stmt* s = slot;
    stmt_reset guard{s};
    sqlite3_bind_blob(s, 1, row, t->layout.reclen, SQLITE_STATIC);
    for (size_t k = 0; k < nk; ++k)
        if (changed & (1u << k))
            sqlite3_bind_blob(s, static_cast<int>(k) + 2, keys[k].data(), static_cast<int>(keys[k].size()),
                              SQLITE_STATIC);
    sqlite3_bind_int64(s, static_cast<int>(nk) + 2, id);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) return fault(rc, "rewrite");
    return errcode = sqlite3_changes(db_) == 0 ? MISSING : 0;
}

int sqlite_store::erase(store_table* t, int64_t id) {
    auto* st = static_cast<sqlite_table*>(t);
    sqlite3_stmt* s = prepare(st->erase, "DELETE FROM t" + std::to_string(t->id) + " WHERE id = ?1");
    if (!s) return errcode;
    read_end();
    turn_guard turn(this);
    if (turn.status < 0) return errcode;
    stmt_reset guard{s};
    sqlite3_bind_int64(s, 1, id);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) return fault(rc, "erase");
    return errcode = sqlite3_changes(db_) == 0 ? MISSING : 0;
}

int sqlite_store::begin() {
    if (writing_) return errcode = 0;
    read_end();
    if (take_turn() < 0) return errcode;
    if (const int rc = run_fixed(F_BEGIN, "BEGIN IMMEDIATE"); rc != SQLITE_OK) {
        const int st = fault(rc, "BEGIN IMMEDIATE");
        give_turn();
        return errcode = st;
    }
    writing_ = true;
    // The file as this process's last commit left it: no other process
    // has committed since, so what was read under the last serial still
    // stands and the serial goes on.
    if (serial_ == 0 || committed_version_ == 0 || data_version() != committed_version_) serial_ = ++last_serial;
    return errcode = 0;
}

int sqlite_store::commit() {
    if (!writing_) return errcode = 0;
    const int rc = run_fixed(F_COMMIT, "COMMIT");
    if (rc != SQLITE_OK) {
        const int st = fault(rc, "commit");
        rollback();
        return errcode = st;
    }
    writing_ = false;
    committed_version_ = data_version();
    created_.clear();
    give_turn();
    return errcode = 0;
}

int sqlite_store::rollback() {
    if (!writing_) return errcode = 0;
    writing_ = false;
    committed_version_ = 0;
    for (const auto& name : created_) {
        if (auto it = tables_.find(name); it != tables_.end()) {
            gone_.push_back(std::move(it->second));
            tables_.erase(it);
        }
    }
    created_.clear();
    const int rc = run_fixed(F_ROLLBACK, "ROLLBACK");
    const int st = rc == SQLITE_OK ? 0 : fault(rc, "ROLLBACK");
    give_turn();
    return errcode = st;
}

std::string sqlite_store::meta(const std::string& key) {
    sqlite3_stmt* s = prepare(fixed_[F_META_GET], "SELECT v FROM vx_meta WHERE k = ?1");
    if (!s) return "";
    read_keep();
    stmt_reset guard{s};
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_ROW) return "";
    const char* v = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    return v ? v : "";
}

int sqlite_store::set_meta(const std::string& key, const std::string& value) {
    sqlite3_stmt* s = prepare(fixed_[F_META_SET], "INSERT OR REPLACE INTO vx_meta(k, v) VALUES(?1, ?2)");
    if (!s) return errcode;
    if (!writing_) read_end();
    stmt_reset guard{s};
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    return rc == SQLITE_DONE ? (errcode = 0) : fault(rc, "meta");
}

}  // namespace

void sqlite_store_busy_ms(int ms) { busy_ms = ms; }

std::unique_ptr<db_store> sqlite_store_open(const std::string& file, bool create, int* status) {
    // SQLite takes a file of no bytes for a new database and would write
    // one into it; a store that must exist is refused instead, untouched.
    struct stat sb {};
    if (!create && stat(file.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size == 0) {
        *status = dbi_fail_logged(fmsg("db_store_empty", file));
        return nullptr;
    }
    const bool made = create && stat(file.c_str(), &sb) != 0;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    // Nothing here asks the library for its memory statistics, and keeping
    // them takes a lock of the whole process on every allocation (some
    // hundred a row). Set before the library's first use: once it runs the
    // setting is refused, and then they are simply kept.
    static const bool untallied = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)untallied;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, sqlite_log_vfs());
    // The library makes a store readable to the group only; the clerks of
    // the company's group write it (its journals take its mode).
    if (rc == SQLITE_OK && made) chmod(file.c_str(), 0660);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        *status = rc == SQLITE_CANTOPEN ? dbi_fail_logged(fmsg("db_store_missing", file))
                                        : dbi_fail_logged(fmsg("db_store_error", file, sqlite3_errstr(rc)));
        return nullptr;
    }
    auto store = std::make_unique<sqlite_store>(db, file);
    *status = store->setup(create);
    if (*status < 0) return nullptr;
    return store;
}
