// The runtime's own state shared by its units (stores, handles,
// transactions); not for callers.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/db/dbi.h"
#include "platform/db/locks.h"
#include "platform/db/store.h"

// ---------------------------------------------------------------- stores

// One open store of this process: the back end and the lock file beside it.
struct store_entry {
    std::string dir;  // the store's directory, with a trailing "/"
    std::unique_ptr<db_store> store;
    lock_file locks;
    // Counts this process's changes to the store (writes, drops, commits,
    // rollbacks): rows read ahead before a change are not served after it.
    uint64_t changes = 0;
    // Counts the transactions of this process on the store that ended
    // without their changes (rolled back, or their commit failed).
    uint64_t undone = 0;
    // The holds of dbi_hold by table and kind (exclusive or not), counted:
    // the table locks they stand on go with the store or the process.
    std::map<std::pair<int64_t, bool>, int> holds;
};

// Where a table path lies: its store and its name within the store.
struct table_ref {
    store_entry* se = nullptr;
    std::string name;  // relative to the store directory, without the dot
    std::string abs;   // the resolved absolute path, for messages
};

// Resolves a table path to its store, opening the store on first use.
// Relative paths are taken from the current company directory (opening the
// company of VESTRA_COMPANY first when none is open). A path inside
// $VESTRA_ROOT/<company>/ lies in that company's store (its work/ directory
// in the work store), inside $VESTRA_ROOT/master/ in the master store. Any
// other path lies in a store of its own directory. The store must exist
// unless create_store: a path that leads to a folder without one answers
// db_store_missing and makes nothing there. 0 or a negative status.
int resolve_table(const char* path, bool create_store, table_ref& out);
// Opens (create: making) the store of a directory.
store_entry* store_at(const std::string& dir, bool create, int* status);
// Closes every store (after every handle is closed).
void stores_close_all();
// True when the directory has a store (of either back end).
bool store_present(const std::string& dir);
// True when the store is served by the SQL back end (PostgreSQL).
bool store_is_sql(const store_entry* se);
// Where stores made from now on lie: on PostgreSQL (connect: its connection
// string, "" for VESTRA_PG or libpq's defaults) or in the runtime's own
// files. Until it is called, and after store_new_default(), VESTRA_BACKEND
// decides ("pg" for PostgreSQL).
void store_new_on(bool postgres, const std::string& connect);
// The store of dir, when made on PostgreSQL from now on, is made from the
// template schema (see pg_template_save), until store_new_default().
void store_new_from(const std::string& dir, const std::string& template_schema);
void store_new_default();

// ---------------------------------------------------------------- transactions

// Prepares store se for a write: inside a transaction (ordinary or
// discrete) it takes the store for writing on the first write. DBI_ERROR
// when the transaction has been aborted or the store cannot be had.
int txn_prepare_write(store_entry* se);
// Tells that a write prepared by txn_prepare_write has been answered by its
// store: a write outside any transaction, committed by the store itself, has
// then passed its commit point.
void txn_write_done();
// True when writes to se now belong to an open transaction, so that the
// locks of the rows written must be kept until it ends.
bool txn_holds(store_entry* se);
// True inside an ordinary or a discrete transaction, whose commit makes
// sure (asking the server) that the row locks of every store it wrote are
// still held, and commits nothing when they are not.
bool txn_open();
// Hands one count of the row's lock (already acquired) to the transaction,
// to be released when it ends.
void txn_pin(store_entry* se, int64_t table, int64_t row);
// Ends everything at shutdown: rolls back, releases pins.
void txn_shutdown();
// The row locks of se were lost (no longer held, nothing to give back):
// drops the transactions' pins of se and aborts the open transactions, so
// that nothing written under those locks is committed.
void txn_locks_lost(store_entry* se);
// The test-only crash setting (VESTRA_CRASH_AT, platform/db/README.md):
// every outermost commit that writes a store, and every write outside a
// transaction, is a commit point; before is called just before it reaches
// the store (counting it), after once the store has answered. At the point
// the setting names the process ends as a kill would. Unset, each costs a
// branch.
void crash_point_before();
void crash_point_after();
// Checks that the row locks this process holds on se are still held (sure:
// asking the server, else judging by what is known). When they were lost,
// every handle's locks of se become lost rows, the open transactions are
// aborted, and the reason is recorded in dbi_errmsg and the run log: true
// (errcode is then DBI_ERROR).
bool locks_were_lost(store_entry* se, bool sure);

// ---------------------------------------------------------------- handles

struct row_filter {
    int position = 0;
    int width = 0;
    int type = 0;
    bool text = true;
    int op = 0;
    std::string value;  // text, trailing blanks removed
    double number = 0;
};

// The position of a handle within the order of its key.
enum class pos_state {
    fresh,     // nothing read yet
    at_row,    // at (key, id): the row last read
    between,   // where key would stand (after a missed equal read)
    at_start,  // before the first row
    at_end     // after the last row
};

struct clrdwn_state {
    std::vector<int64_t> seen;  // rows read through the handle
    std::vector<int64_t> kept;  // rows marked to stay
};

struct dbi_handle_rec {
    table_ref ref;
    store_table* table = nullptr;
    // Under an SQL filter (DBFilter) table is sql_view, a view of
    // sql_base, until the filters are cleared.
    store_table* sql_base = nullptr;
    std::unique_ptr<store_table> sql_view;
    bool writable = true;
    bool exclusive = false;
    int* variable = nullptr;  // copen family
    std::vector<std::pair<dbi_onclose_fn, int*>> on_close;
    std::vector<dbi_onclose_file_fn> on_close_file;

    int keyno = 1;
    pos_state state = pos_state::fresh;
    std::string pos_key;
    int64_t pos_id = 0;
    int64_t current = 0;  // current row (0: none)

    std::vector<int64_t> locks;  // rows this handle holds locked
    // Rows this handle held locked when the locks were lost (the server's
    // session ended): not to be changed before they are read with a lock
    // again.
    std::vector<int64_t> lost;
    int64_t blocked = 0;  // the row another process held at the last locked read
    std::vector<row_filter> filters;
    std::unique_ptr<clrdwn_state> clrdwn;

    // Rows read ahead by a positional read, served to the next ones in the
    // same direction while this process changed neither their table nor
    // what it took back, and for a short time only.
    store_rows ahead;
    int ahead_next = 0;
    int ahead_keyno = 0;
    bool ahead_forward = true;
    uint64_t ahead_changes = 0;
    uint64_t ahead_writes = 0;  // own_writes of the table as they were read
    uint64_t ahead_undone = 0;
    uint64_t ahead_serial = 0;  // the store's sole_writer_serial as they were read
    std::chrono::steady_clock::time_point ahead_at;
    int ahead_size = 0;

    std::vector<unsigned char> row;  // scratch of the row length
    std::string found_key;
    std::string search_key;  // scratch of the reads
    std::string prefix_key;
    std::string scan_key;
    std::string kept_key;
    std::string keys[8];
};

// Where the rows of a handle's table stand for this process. While two
// marks of one table have the same writes and undone, this process has
// neither changed the table's rows between them nor taken changes back;
// while they also have the same serial, not 0, no other process has
// changed them (it cannot commit to the store), so that what was read at
// the first is still what a read would find.
struct table_mark {
    uint64_t serial = 0;  // db_store::sole_writer_serial; 0: no such promise
    int64_t table = 0;    // catalogue number; 0 for a bad handle
    uint64_t writes = 0;  // store_table::own_writes
    uint64_t undone = 0;  // store_entry::undone
};
table_mark dbi_table_mark(int handle);
// Counts a change of this process to the rows of the handle's table.
void table_written(dbi_handle_rec* h);

// The open handle h, or null (DBI_ERROR recorded).
dbi_handle_rec* handle_get(int h);
// The key bytes of key k of a row: its parts one after the other, a text
// part up to its first NUL and blank-padded.
void row_key(const store_key& key, const unsigned char* row, std::string& out);
// Drops the handle's SQL filter (DBFilter), if any.
void handle_clear_sql_filter(dbi_handle_rec* h);
// Opens a handle on the table at path (see dbi_open). Returns the handle or
// a negative status.
int handle_open(const char* path, const char* view, bool writable, bool exclusive, int* variable);
// Closes every handle of this process on the table (before a drop).
void handles_close_table(store_entry* se, const std::string& name);
