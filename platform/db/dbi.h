// The database runtime: indexed tables of fixed-width rows, record locks
// between processes, transactions, work tables and clear-downs.
//
// Tables. A table is known by its path: a directory and a file name such as
// "op/ophead.m". A relative path is taken from the current company's
// directory ($VESTRA_ROOT/<company>/); a bare name ("sysdir.m") names a table
// of the company directory itself. The name with its last dot removed
// ("opheadm", as rmc gives it) is the same table. Each table has a row length
// and 1 to 8 keys; a key is a list of parts (offset and length in the row),
// unique or allowing duplicates. Rows are stored whole, byte for byte.
//
// Key bytes. The key of a row is its parts' bytes one after the other. In a
// text part a NUL ends the text and the rest of the part counts as blanks, so
// "ABC" followed by NULs and "ABC" followed by blanks are the same key. Parts
// that the table definition declares binary are taken as they stand; an
// above-zero part (see table_defs.h) is one flag character. Keys
// order by their bytes, unsigned. A key given by a caller is a text: it ends
// at its first NUL or at the key length.
//
// Handles. An open returns a handle (0 or more) or a negative status. Each
// handle keeps its own position and current row, so several handles on one
// table read independently. Handles are numbers of this process only.
//
// Statuses. Every call leaves its status in errcode (platform/base/globals.h)
// and returns it: 0 or more success, MISSING -2, DUPLICATE -3, ENDFILE -4,
// FLOCKED -6, LOCKED -8, DBI_ERROR -1 for every other fault (bad handle,
// mode, key number or length, a store that cannot be read or written).
// After DBI_ERROR, dbi_errmsg() gives the reason, naming the file; faults of
// the store itself (missing, corrupt, busy beyond the wait) are also written
// to the run log.
//
// Where the store lives, and how paths map onto it: see README.md
// ("Where things live"). The company and system-key calls are in
// platform/db/company.h, the data dictionary in platform/db/dictionary.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Any fault that is not one of the table statuses of globals.h.
constexpr int DBI_ERROR = -1;

// The text of the last DBI_ERROR of this process ("" when none).
const char* dbi_errmsg();

// ---------------------------------------------------------------- opening

// Open modes. 0 read, 1 and 2 update (the runtime makes no difference
// between them); DBI_EXCLUSIVE holds the table for this handle alone: while
// it is open, every open of that table by another process gets FLOCKED, and
// it cannot be had while another process has the table open (FLOCKED).
constexpr int DBI_EXCLUSIVE = 3;

// Opens the table at path. The handle may write unless mode is 0 and
// writable is 0. flags is accepted and not interpreted. A missing table
// that has a definition in data/tables/ is created empty first; any other
// missing table gives DBI_ERROR. Returns the handle or a negative status.
int dbi_open(const char* path, int mode, int flags, int writable);
// As dbi_open; view is the table's dictionary name: when the table is
// missing and view names a definition, the table is created from it.
int dbi_genopen(const char* path, const char* view, int mode, int flags, int writable);

// The copen family opens like dbi_open and keeps *handle current: the
// handle (or the negative status) is stored there, and the runtime sets
// *handle back to -1 whenever that table handle is closed, by whatever
// route (dbi_close of it or of all, a clear-down end, the finish). The
// variable must live as long as the handle is open. The "r" forms open
// read-only (writes give DBI_ERROR); the "d" forms are the direct opens
// of the catalogue and behave as the plain ones; the "g" forms take a view
// as dbi_genopen. Each returns the handle or a negative status.
int copen(const char* path, int mode, int* handle);
int copenr(const char* path, int mode, int* handle);
int cdopen(const char* path, int mode, int* handle);
int cdopenr(const char* path, int mode, int* handle);
int cgopen(const char* path, const char* view, int mode, int* handle);
int cgopenr(const char* path, const char* view, int mode, int* handle);

// Closes one handle, or with handle -1 every handle of the process. Locks
// taken through the handle are released; close callbacks run (onclose,
// onclose_file) and copen variables are set to -1. A close inside a
// transaction does not end the transaction. flags is not interpreted.
// Returns 0, or DBI_ERROR for a handle that is not open.
int dbi_close(int handle, int flags);
// The number of keys of the open table: a table made before its definition
// gained a key keeps the keys it was made with. DBI_ERROR for a handle that
// is not open.
int dbi_keycount(int handle);

// Called with the registered variable when the runtime closes the handle.
using dbi_onclose_fn = void (*)(int* variable);
// Registers fn to run once, with variable, when handle is closed. flag is
// not interpreted. 0, or DBI_ERROR for a handle that is not open.
int onclose(int handle, dbi_onclose_fn fn, int* variable, int flag);
// Called with the handle when the runtime closes it.
using dbi_onclose_file_fn = int (*)(int handle);
// Registers fn to run once, with the handle, when it is closed; one
// registration per function and handle (a second one replaces the first).
// 0, or DBI_ERROR for a handle that is not open.
int onclose_file(dbi_onclose_file_fn fn, int handle, int flag);

// The file name with its last dot removed ("op/stock.m" gives "op/stockm"),
// in a buffer of the runtime overwritten by the 8th call after.
const char* rmc(const char* path);

// ---------------------------------------------------------------- reading

// Read modes.
constexpr int DBI_EQUAL = 1;
constexpr int DBI_NEXT = 2;
constexpr int DBI_PREVIOUS = 3;
constexpr int DBI_FIRST = 4;
constexpr int DBI_LAST = 5;

// Reads a row by key number keyno (1 to the table's key count; 0 is key 1).
//   EQUAL: the row whose key equals the given key (blank-padded to the key
//     length). Not found: MISSING, and the handle is positioned where the
//     key would stand, so NEXT returns the first row whose key is not below
//     the given text and PREVIOUS the last row below it; a shorter (partial)
//     key thus starts a scan of the rows that begin with it.
//   NEXT / PREVIOUS: the row after / before the handle's position in the
//     order of keyno (key bytes, then the order rows were written); ENDFILE
//     at the end. A handle that has not read yet starts from the first /
//     last row. Changing keyno continues from the current row in the order
//     of the new key.
//   FIRST / LAST: the first / last row in the order of keyno.
// NEXT and PREVIOUS read a few rows ahead: a scan sees this process's own
// changes at once and other processes' commits at most 20 ms late.
// A positional read (every mode but EQUAL) that finds a row writes its key
// into key (key length bytes and a NUL: the buffer must hold them); EQUAL
// leaves key as it is. key may be null for positional reads.
// lock 1 also locks the row for this process: when another process holds
// it the read answers LOCKED at once and leaves buffer untouched. A plain
// read never waits for locks and never takes one.
// buffer null only positions (and locks when asked); otherwise the first
// min(length, row length) bytes of the row are copied there. The row read
// becomes the handle's current row (the row of dbi_rewrt and dbi_erase).
// Rows that fail the handle's filters (dbi_deffltr) are passed over.
int dbi_read(int handle, int mode, char* key, int keyno, int lock, void* buffer, int length);
// A locked read (dbi_read with lock 1) that waits in line for the row while
// another process holds it: the row passes to this process the moment its
// holder lets go (before any later asker), and the read then goes on as
// dbi_read. The wait lasts at most wait_ms milliseconds (0: none); LOCKED
// when the row is still held then, or at once when waiting would close a
// circle of processes that wait for one another. While a process waits, a
// holder of the row that cannot get the store's write lock gets LOCKED back
// (see dbi_write), so that the two never wait for each other. A wait loop
// of a caller calls this in place of a locked read followed by a pause;
// its bounds (how many tries, how long each) stay the caller's. Other
// statuses as dbi_read.
int dbi_read_wait(int handle, int mode, char* key, int keyno, void* buffer, int length, int wait_ms);

// ---------------------------------------------------------------- writing

// Adds a row. length must be the table's row length (else DBI_ERROR and
// nothing written). A value already held by a unique key gives DUPLICATE
// and leaves the table as it was. The handle's position and current row are
// not changed. flag is not interpreted.
//
// A write, rewrite or erase (or the first write of a transaction) waits in
// line while another process writes to a store that has one writer at a
// time; it answers LOCKED at once, writing nothing, when that writer (or
// any process) waits (dbi_read_wait) for a row that this process holds, or
// when that writer was refused such a row by a locked read, before this
// wait or during it (it may be asking again after a pause); neither could
// go on: the caller aborts its transaction, gives its rows back
// (dbi_unlock) and tries again. On a store whose row locks live
// in a session of a database server, a lost session loses every lock it
// held: a rewrite or erase of a row locked before answers LOCKED until the
// row is read with a lock again, the open transaction is aborted (its
// commit answers DBI_ERROR), and dbi_errmsg names the store.
int dbi_write(int handle, const void* buffer, int length, int flag);
// Replaces the handle's current row with buffer (length as dbi_write); the
// keys may change (DUPLICATE when a unique key is taken). DBI_ERROR without
// a current row, MISSING when another process has erased it, LOCKED when
// another process holds its lock. Releases this handle's lock on the row
// (inside a transaction: when the transaction ends). The position is not
// changed. flag is not interpreted.
int dbi_rewrt(int handle, const void* buffer, int length, int flag);
// Erases the handle's current row, with the statuses and lock release of
// dbi_rewrt; the handle then has no current row, and NEXT continues after
// the erased row's place. flag is not interpreted.
int dbi_erase(int handle, int flag);
// Releases the locks this process took through the handle. Inside a
// transaction, locks of rows the transaction has written are released when
// it ends. flag is not interpreted. 0 or DBI_ERROR.
int dbi_unlock(int handle, int flag);

// ---------------------------------------------------------------- transactions

// Begins a transaction of the process over every table it writes. A begin
// inside an open transaction joins it: only the outermost commit commits,
// and an abort at any depth aborts the whole (writes until the outermost
// end then give DBI_ERROR and that end reports DBI_ERROR). No store lock is
// taken before the first write, so a transaction may span a user's think
// time; keep its writes together. A process that ends or dies inside a
// transaction leaves nothing of it. Tables of one store (one company) are
// committed atomically; see README.md for the stores. 0 or DBI_ERROR.
int dbi_beginx();
// Ends one level; the outermost commits. 0, or DBI_ERROR when the commit
// failed or the transaction had been aborted (nothing of it is kept).
int dbi_commitx();
// Aborts the whole transaction: nothing written since the outermost begin
// is kept. Ends one level. 0, or DBI_ERROR without a transaction.
int dbi_abortx();
// A discrete transaction for numbering: writes between the two calls
// commit at dbi_discrete_commitx, whatever later happens to a surrounding
// transaction. When the surrounding transaction has already written, the
// store is held by it: the discrete writes then join it, and the locks of
// the rows they wrote are held until it ends, so no number is handed out
// twice. 0 or DBI_ERROR.
int dbi_discrete_beginx();
int dbi_discrete_commitx();
// True (1) while a transaction is open, else 0.
int dbi_intrans();
// 0 while a transaction is open; otherwise ends the program with text.
int dbi_checkx(const char* text);

// An RAII guard for a transaction: begins on construction; unless commit()
// was called the destructor aborts.
class dbi_transaction {
public:
    dbi_transaction() : status_(dbi_beginx()) {}
    ~dbi_transaction() {
        if (status_ >= 0 && !done_) dbi_abortx();
    }
    dbi_transaction(const dbi_transaction&) = delete;
    dbi_transaction& operator=(const dbi_transaction&) = delete;
    // Status of the begin.
    int status() const { return status_; }
    // Commits (or ends this level); the status of dbi_commitx.
    int commit() {
        done_ = true;
        return status_ >= 0 ? dbi_commitx() : status_;
    }
    int abort() {
        done_ = true;
        return status_ >= 0 ? dbi_abortx() : status_;
    }

private:
    int status_;
    bool done_ = false;
};

// A table handle owned by a scope: closed (dbi_close(handle, 0)) on every
// way out unless released first. A negative handle is not a table and is
// never closed.
class dbi_handle {
public:
    dbi_handle() = default;
    explicit dbi_handle(int handle) : handle_(handle) {}
    ~dbi_handle() {
        if (handle_ >= 0) dbi_close(handle_, 0);
    }
    dbi_handle(const dbi_handle&) = delete;
    dbi_handle& operator=(const dbi_handle&) = delete;
    // The handle (negative when none is open).
    int get() const { return handle_; }
    bool ok() const { return handle_ >= 0; }
    // Where an opening call stores the handle it opens.
    int* out() { return &handle_; }
    // Gives the handle up to the caller, who closes it; the guard holds none.
    int release() {
        const int handle = handle_;
        handle_ = -1;
        return handle;
    }
    // Closes the handle held now (if any) and holds handle instead: for a
    // table that must be closed before the scope ends (before a drop, a
    // commit or a status put back) or that is closed and opened again.
    void reset(int handle = -1) {
        if (handle_ >= 0) dbi_close(handle_, 0);
        handle_ = handle;
    }

private:
    int handle_ = -1;
};

// ---------------------------------------------------------------- work tables

// One key of a created table: the key is the length bytes at offset.
struct dbi_keyspec {
    int offset;
    int length;
};

// Creates an empty table at path with rows of reclen bytes and one key per
// entry of keys (1 to 8; each key one part; a length of 0 ends the list
// early; the pointer form takes nkeys entries). unique 1 makes the first key unique, 0 lets every key hold
// duplicates; further keys always allow duplicates. flags and mode are
// accepted and not interpreted. DUPLICATE when a table exists at path (it is
// left as it was); DBI_ERROR for a bad layout. 0 on success.
int dbi_create(const char* path, int flags, int reclen, int mode, int unique,
               std::initializer_list<dbi_keyspec> keys);
int dbi_create(const char* path, int flags, int reclen, int mode, int unique,
               const dbi_keyspec* keys, int nkeys);
// As dbi_create, recording view as the table's dictionary name (so that
// dbi_deffltr knows its columns when the dictionary has that name).
int dbi_gencreate(const char* path, const char* view, int flags, int reclen, int mode, int unique,
                  std::initializer_list<dbi_keyspec> keys);
int dbi_gencreate(const char* path, const char* view, int flags, int reclen, int mode, int unique,
                  const dbi_keyspec* keys, int nkeys);
// Drops the table at path. keep non-zero empties it and keeps its
// definition (it can be opened again); 0 removes it. Handles of this
// process on it are closed first. FLOCKED when another process holds it
// exclusively; MISSING when there is no such table. flags not interpreted.
int dbi_drop(const char* path, int keep, int flags);
// Whether a table exists at path, without making it (an open makes a
// defined table that is missing): 1 when it exists, 0 when it does not, or
// the negative status of a path that cannot be resolved.
int dbi_exists(const char* path);
// Every row of the table at path, each its record bytes, in the order of
// key 1, read without making a table that its store makes at its first open
// (it has none yet). 0, MISSING when there is no such table, or a negative
// status. What a test pictures of a whole company, to show that a run
// wrote nothing, without making hundreds of tables for it.
int dbi_all_rows(const char* path, std::vector<std::string>& rows);
// A work table in the company's work directory (system key WORKDD) named
// from uniqueno ("wk%06ld.t"); rows of reclen bytes, one key of keylen bytes
// at the row's start, duplicates allowed. The path is written into path
// (pathsize bytes). Status as dbi_create.
int wk_create(char* path, size_t pathsize, int reclen, int keylen);
// Closes this process's handles on the work table and removes it.
int wk_remove(const char* path);

// ---------------------------------------------------------------- clear-down

// Begins a clear-down of the table at path: the handle returned reads the
// table; dbi_keepclrdwn marks the current row of that handle as staying;
// dbi_endclrdwn with commit erases, in one transaction, every row read
// through the handle and not kept (rows the handle never read, and rows
// another process holds locked, stay), or
// without commit leaves the table as it was; either way the handle is then
// closed. view, workpath, direct and option are recorded and not otherwise
// used. Returns the handle or a negative status.
int dbi_genbeginclrdwn(const char* path, const char* view, const char* workpath, int direct, int option);
// keep non-zero marks the handle's current row as staying, 0 unmarks it.
// DBI_ERROR without a current row or on a handle that is not a clear-down.
int dbi_keepclrdwn(int handle, int keep);
int dbi_endclrdwn(int handle, int commit);

// ---------------------------------------------------------------- filters

// Filter operators of dbi_deffltr (one at a time).
constexpr int DBI_LT = 1;
constexpr int DBI_LE = 2;
constexpr int DBI_EQ = 4;
constexpr int DBI_NE = 8;
constexpr int DBI_GE = 16;
constexpr int DBI_GT = 32;

// Adds a row filter to the handle: reads pass over rows whose column does
// not stand in relation op to value. Text columns compare as texts without
// trailing blanks; numeric and date columns compare as numbers (value is
// read as a number). The column is found in the table's dictionary
// description. Filters add up (all must hold) until dbi_clrfltr. 0, or
// DBI_ERROR for an unknown column or operator.
int dbi_deffltr(int handle, const char* column, int op, const char* value);
// Removes every filter of the handle. 0 or DBI_ERROR.
int dbi_clrfltr(int handle);
// A range filter: >= from when from is not blank; <= to when to is not
// blank and not made only of HighChar. 0 or DBI_ERROR.
int db_filter_range(int handle, const char* column, const char* from, const char* to);

// Scroll mode: previous reads always work on this store; the call is
// accepted for the handle and changes nothing. 0 or DBI_ERROR.
int dbi_scroll(int handle, int on);

// ---------------------------------------------------------------- SQL calls

// A company's tables lie in the runtime's own indexed store or on the SQL
// back end (PostgreSQL; see README.md, "Companies"). On the own store the
// set-based calls are refused with DBI_ERROR: callers test DBIsTablefd
// first and read row by row otherwise.
//
// Conditions and SET clauses are SQL texts that programs build from their
// own column names, every value passed through DBStringToSQL (dates through
// DBDateToSQL) first. A text that the server refuses (syntax, unknown
// column, wrong type), or that could reach beyond its clause (a ';', a
// comment, dollar quoting, a quote or parenthesis left open), gives MISSING
// (-2) with the reason in dbi_errmsg and changes nothing; a unique key or
// another rule of the data broken gives DUPLICATE (-3); a row that another
// process holds locked gives LOCKED (-8). Inside a transaction such a
// failure leaves the transaction usable.

// 1 when the current company's tables lie on the SQL back end, else 0.
// errcode is not changed.
int Ansisql();
// 1 when the handle's table lies on the SQL back end, else 0. errcode is
// not changed.
int DBIsTablefd(int handle);
// The table's SQL name, quoted and qualified by its schema, for use in a
// condition; in a buffer of the runtime (eight in rotation). "" and
// DBI_ERROR for a handle that is not open or not on the SQL back end.
const char* DBTableNamefd(int handle);
// Sets the handle's SQL filter: its reads pass over the rows that do not
// meet condition, until dbi_clrfltr; a new DBFilter replaces it, an empty
// condition removes it. The handle starts again from the beginning of the
// table, without a current row. 0 or a status as above (a refused text
// leaves the old filter and the position).
int DBFilter(int handle, const char* condition);
// Applies clauses ("on_order_qty = on_order_qty + 2.50") to the rows that
// meet condition (every row for an empty one), all or none, in the open
// transaction or in one of its own; the rows are locked as a locked read
// would lock them, until the transaction ends. flag is not interpreted. 0
// or a status as above.
int DBUpdate(int handle, int flag, const char* clauses, const char* condition);
// The number of rows the last DBUpdate or DBDelete of this process changed
// (0 after a failed one): a change that met no row is not an error status.
long DBRowCount();
// Deletes the rows that meet condition, as DBUpdate changes them.
int DBDelete(int handle, const char* condition);
// The sum of the numeric column over the rows that meet condition (0 when
// none meets it) into *sum. MISSING also for a column that is not a
// numeric column of the table. *sum is 0 on failure.
int DBSumCol(int handle, const char* column, const char* condition, double* sum);
// The SQL expression of a built-in function over a column: function 7 is
// the part of the text from position start (1 is the first) of length
// characters ("substr(customer, 1, 1)"). In a buffer of the runtime (eight
// in rotation); "" and DBI_ERROR for another function, a column that is not
// a plain name, or a start or length below 1.
const char* DBBuiltInFD(int function, const char* column, int start, int length);

// A date for SQL texts.
struct db_sqldate {
    int year = 0;
    int month = 0;
    int day = 0;
};
// The date of day, month and year (two-digit years: 00-69 are 20xx,
// 70-99 19xx) into *out. 0, or DBI_ERROR when there is no such date (*out
// then zero).
int DBDateFromDMY(int day, int month, int year, db_sqldate* out);
// The date of a day number (1 is 1 January 1800). 0, or DBI_ERROR for 0 or
// a number out of range (*out then zero).
int DBDateFromLong(long day, db_sqldate* out);
// The SQL literal of the date, "DATE '2024-03-01'", into out (outsize
// bytes). 0, or DBI_ERROR for a date that does not exist (years 1800 to
// 9999) or a buffer too small (out then "").
int DBDateToSQL(const db_sqldate* date, char* out, size_t outsize);
// A statement of the SQL back end of the current company: its number (0 or
// more), or DBI_ERROR when the company's tables do not lie on that back end.
int DBAllocStmt();
// Frees a statement of DBAllocStmt with its results. 0, or DBI_ERROR for a
// number that is not handed out.
int DBFreeResults(int statement);
// Quotes text for an SQL literal: at most len characters of in (len < 0:
// all), each ' doubled, into out (outsize bytes, always NUL-terminated).
// DBI_ERROR when it does not fit (out then holds "").
int DBStringToSQL(char* out, size_t outsize, const char* in, int len);
// The SQL text of a LIKE pattern that matches text as it stands: each '%',
// '_' and '\' of text stands for itself (escaped with '\'), a '%' goes
// before it where lead is set and after it where trail is, the whole is
// quoted as DBStringToSQL quotes and followed by " ESCAPE '\'". Used as
// "column LIKE " + DBLikeToSQL(...). "" when text holds a NUL.
std::string DBLikeToSQL(std::string_view text, bool lead, bool trail);

// ---------------------------------------------------------------- lifetime

// Closes every handle and aborts an open transaction (the finish handler
// registered with onfinish does this at the end of the program).
void dbi_shutdown();
