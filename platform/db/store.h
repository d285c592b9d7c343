// The storage interface under the runtime: one store file holds many tables
// of fixed-width rows, each row with the bytes of its keys beside it. The
// runtime (dbi.cpp) computes key bytes, keeps positions, locks and
// transactions; a back end only stores, finds and orders. SQLite is the back
// end of the runtime's own indexed store; a second back end implements the
// same class.
//
// Statuses: 0, MISSING, DUPLICATE, ENDFILE, or DBI_ERROR with the reason set
// through dbi_fail (dbi_internal.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dictionary.h"

class lock_file;

// The layout of a stored table: row length, keys, and its dictionary name.
struct store_key {
    bool unique = false;
    int length = 0;
    std::vector<db_keypart> parts;
    bool all_text = true;  // every part compares as text
};
struct store_layout {
    int reclen = 0;
    std::vector<store_key> keys;
    std::string view;
};

// The text form of a layout kept in the store's catalogue, and back. parse
// returns false for a malformed text.
std::string store_layout_text(const store_layout& layout);
bool store_layout_parse(std::string_view text, store_layout& layout);

// A row read by key, or its absence, as store_table::kept holds it.
struct kept_row {
    uint64_t serial = 0;  // db_store::sole_writer_serial at the read
    uint64_t writes = 0;  // store_table::own_writes at the read
    uint64_t undone = 0;  // store_entry::undone at the read
    uint64_t seq = 0;     // store_table::write_seq at the read
    int status = 0;       // 0 or MISSING
    int64_t id = 0;
    std::vector<unsigned char> row;
};

// A table as a back end keeps it open. Back ends derive from it.
struct store_table {
    int64_t id = 0;       // catalogue number, never reused in a store
    std::string name;     // path within the store, without the file's dot
    store_layout layout;
    // Counts the changes this process made to the table's rows (writes,
    // rewrites, erases, emptying), counted by the runtime.
    uint64_t own_writes = 0;
    // The row a locked read by key found last, per key number and key
    // bytes (kept by the runtime): the next locked read of that key takes
    // the row's lock before it reads, and so need not read it again.
    std::unordered_map<std::string, int64_t> locked_at;
    // Rows read by key while only this process could change the store
    // (kept by the runtime), per key number and key bytes: served again
    // while the store's sole-writer serial, this process's writes to the
    // table and its transactions taken back are where they were.
    std::unordered_map<std::string, kept_row> kept;
    size_t kept_bytes = 0;
    // The kept rows follow the writes, rewrites and erases of single rows
    // this process makes through the runtime; every other change of the
    // table's rows (emptying, SQL changes, a failed write) counts here and
    // lets them all go.
    uint64_t kept_writes = 0;
    // The followed changes: a sequence number per change, the last change
    // of each row written or erased, and the last write or rewrite (after
    // which a key kept as missing, or a key that many rows share, may have
    // another answer).
    uint64_t write_seq = 0;
    std::unordered_map<int64_t, uint64_t> written;
    uint64_t grown_seq = 0;
    virtual ~store_table() = default;
};

enum class seek_dir { next, prev };

// Rows found by a seek: row numbers, key bytes (keylen each) and rows
// (reclen each), one after the other.
struct store_rows {
    int count = 0;
    int keylen = 0;
    int reclen = 0;
    std::vector<int64_t> ids;
    std::string keys;
    std::vector<unsigned char> rows;
    void clear(int key_length, int row_length) {
        count = 0;
        keylen = key_length;
        reclen = row_length;
        ids.clear();
        keys.clear();
        rows.clear();
    }
    const unsigned char* row(int i) const { return rows.data() + static_cast<size_t>(i) * reclen; }
    std::string_view key(int i) const {
        return std::string_view(keys).substr(static_cast<size_t>(i) * keylen, static_cast<size_t>(keylen));
    }
};

class db_store {
public:
    virtual ~db_store() = default;
    // The store's file, for messages.
    const std::string& file() const { return file_; }

    // The table of that name, or null (status MISSING or DBI_ERROR in
    // *status). The object lives until the table is dropped or the store
    // closed.
    virtual store_table* table(const std::string& name, int* status) = 0;
    // Whether the table of that name is made: 1; 0 when the store makes it
    // at its first open, from the template the store was made from (such a
    // table has no rows: the tables that hold rows are made with the
    // store); or MISSING. A store whose tables are all made with it
    // answers 1.
    virtual int made(const std::string& name) {
        int st = 0;
        return table(name, &st) ? 1 : st;
    }
    // Creates a table; DUPLICATE when the name exists.
    virtual int create(const std::string& name, const store_layout& layout) = 0;
    // Drops a table (keep: empties it); MISSING when there is none.
    virtual int drop(const std::string& name, bool keep) = 0;

    // Reads rows. row receives reclen bytes; key the found row's key bytes
    // of key number k (1-based); id its row number.
    // The first row (lowest row number) whose key k equals key.
    virtual int equal(store_table* t, int k, std::string_view key, int64_t& id, unsigned char* row) = 0;
    // Up to max rows after (next) or before (prev) the place (key, id) in
    // the order of key k then row number, nearest first, appended to out;
    // ENDFILE when there is none. A place with row number 0 lies just
    // before (next) or after (prev) every row of that key.
    virtual int seek(store_table* t, int k, seek_dir dir, std::string_view key, int64_t after_id, int max,
                     store_rows& out) = 0;
    // Up to max rows from the first (or last) in the order of key k, into
    // out; ENDFILE when the table is empty.
    virtual int edge(store_table* t, int k, bool last, int max, store_rows& out) = 0;
    // The row with that number; MISSING when gone.
    virtual int by_id(store_table* t, int64_t id, unsigned char* row) = 0;
    // A locked read by key, where the back end can take a row's lock in
    // the exchange that reads it (locks: the store's, held on its
    // server): the first row of key k equal to key, locked for this
    // process (counted in locks), then read as it stands once the lock is
    // held. 0 with id and row; LOCKED: another process holds row id (row
    // untouched); MISSING: no row has the key; 1: not served, nothing
    // held, and the read is made the usual way (also when the key's row
    // changed meanwhile).
    virtual int equal_locked(store_table*, int, std::string_view, lock_file&, int64_t&, unsigned char*) { return 1; }

    // Writes rows; keys holds the key bytes of every key of the row.
    virtual int insert(store_table* t, const unsigned char* row, const std::string* keys, int64_t& id) = 0;
    virtual int update(store_table* t, int64_t id, const unsigned char* row, const std::string* keys) = 0;
    virtual int erase(store_table* t, int64_t id) = 0;

    // Write transactions: begin takes the store for writing (waiting for
    // another writer up to the busy limit), commit and rollback end it.
    virtual int begin() = 0;
    virtual int commit() = 0;
    virtual int rollback() = 0;
    virtual bool writing() const = 0;
    // Non-zero while the open write transaction keeps every other process
    // from committing to the store, so that only this process can change
    // what it reads: a number that stays the same over this process's
    // write transactions while no other process commits between them
    // (and none of them is taken back), and changes when one may have. 0
    // where others may commit at any time.
    virtual uint64_t sole_writer_serial() const { return 0; }
    // The program waits for something other than the store (its user, a
    // row another process holds): a back end gives back what it keeps
    // open between reads.
    virtual void idle() {}

    // Small values of the store (the dictionary's version).
    virtual std::string meta(const std::string& key) = 0;
    virtual int set_meta(const std::string& key, const std::string& value) = 0;

    // Asked again and again while the store waits for another writer: true
    // gives the wait up at once, and the write or begin answers LOCKED with
    // the reason in dbi_errmsg. (Another process waits for a row that this
    // one holds, and may itself be the writer waited for.)
    void on_writer_wait(std::function<bool()> give_up) { give_up_ = std::move(give_up); }
    // The writer's turn among processes, where a store has one writer at a
    // time: enter(ms) waits in line for it (0 taken; 1 the time ran out; 2
    // waiting would close a circle of waiters, answered LOCKED), leave
    // gives it back when the write or transaction ends.
    void on_writer_turn(std::function<int(int)> enter, std::function<void()> leave) {
        turn_enter_ = std::move(enter);
        turn_leave_ = std::move(leave);
    }

protected:
    std::string file_;
    std::function<bool()> give_up_;
    std::function<int(int)> turn_enter_;
    std::function<void()> turn_leave_;
};

// Opens (create: creates when missing) the SQLite store at file. Null and
// a DBI_ERROR status with the reason set when it cannot be opened; a file
// of no bytes that is opened without create is refused as empty, unchanged.
std::unique_ptr<db_store> sqlite_store_open(const std::string& file, bool create, int* status);
// How long a store waits for another writer before it gives up.
void sqlite_store_busy_ms(int ms);
