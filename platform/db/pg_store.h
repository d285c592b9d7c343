// The PostgreSQL back end of the store interface (store.h), and what the
// runtime's SQL calls need of it.
//
// A directory whose store lies on PostgreSQL holds, in place of the SQLite
// file, the settings file vestra.pg:
//
//   connect host=/var/run/postgresql dbname=vestra    (optional)
//   schema  co1
//
// The store is that schema of that database: the catalogue vx_tables (one
// row per table: its path within the store, its SQL name, layout and
// columns), vx_meta, and one SQL table per table of the store, with one
// column per dictionary column (see pg_rows.h), the runtime's row number
// vx_id, the key bytes vx_k1 ... vx_k8 each with its index (unique where the
// key is), and vx_row where the columns alone do not give the record back.
// Without a connect line the connection string is VESTRA_PG, else libpq's
// defaults (PGHOST, PGDATABASE, ...). A password never stands in either:
// libpq reads it from its password file.
//
// Record and table locks are session advisory locks of the server, so that
// they hold between machines and vanish with the session of a process that
// ends or dies. A transaction is a transaction of the store's session.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/store.h"

class lock_file;

constexpr const char pg_settings_name[] = "vestra.pg";

// Opens the store of dir on PostgreSQL. With create, a directory without
// settings gets a new store: a schema of its own, named after the directory,
// on the server connect names ("" for VESTRA_PG, else libpq's defaults),
// recorded in the settings file. Null and a negative status when it cannot
// be had (MISSING when dir has no settings and create is false). A new store
// made with from_template (a template schema, see pg_template_save) holds
// what the template holds.
std::unique_ptr<db_store> pg_store_open(const std::string& dir, bool create, const std::string& connect,
                                        const std::string& from_template, int* status);
// True for a store of pg_store_open.
bool pg_store_is(const db_store* store);
// Makes the row and table locks of the store advisory locks of its server.
void pg_store_attach_locks(db_store* store, lock_file& locks);
// How long a session waits for a row that another session is changing
// before the store counts as busy (new sessions take it).
void pg_store_busy_ms(int ms);
// True when a session with the server of VESTRA_PG (else libpq's
// defaults) can be had; otherwise false with the reason in why.
bool pg_server_reachable(std::string& why);
// Drops every store on PostgreSQL whose settings file lies in dir or below
// it, with its schema (the clean-up of tests and of removed companies);
// stores still open in this process must be closed first.
void pg_stores_drop_under(const std::string& dir);

// ---------------------------------------------------------------- templates

// A store can be saved as a template schema on its server, and new stores
// made from it: the new store gets the template's catalogue and meta at
// once, and each of its SQL tables, with the template's rows, when the table
// is first opened. Templates are never dropped by the runtime: the stores
// made from them read them until every table has been opened.
//
// True when schema is on the server connect names ("" for VESTRA_PG).
bool pg_schema_present(const std::string& connect, const std::string& schema);
// Saves store as the template schema: its catalogue, meta, and every table
// with its rows, in one transaction. 0 (also when another process saved it
// first) or a negative status.
int pg_template_save(db_store* store, const std::string& schema);

// ---------------------------------------------------------------- SQL calls

// The quoted, schema-qualified SQL name of table t of store s.
std::string pg_table_sqlname(db_store* s, store_table* t);
// A view of table t whose reads pass over the rows that do not meet
// condition (an SQL condition over the table's columns). The view writes
// as t does. Null and MISSING (the text refused, reason in dbi_errmsg) or
// DBI_ERROR.
std::unique_ptr<store_table> pg_table_filtered(db_store* s, store_table* t, const std::string& condition,
                                               int* status);
// The base table of a view of pg_table_filtered (t itself otherwise).
store_table* pg_table_base(store_table* t);

// Set-wise work of the SQL calls. Statuses: 0; MISSING for a text the
// server refuses (syntax, unknown column, wrong type); DUPLICATE for a
// unique key or another rule of the data broken; LOCKED for rows that
// another session's changes hold longer than the busy limit; DBI_ERROR
// otherwise.
//
// A guard around such work: inside the store's transaction it is a
// savepoint, so that a refused text leaves the transaction usable; outside
// one it is a transaction of its own when own_txn, else nothing.
class pg_setwise {
public:
    pg_setwise(db_store* s, bool own_txn);
    ~pg_setwise();  // ends as not done unless end() was called
    int begin();
    // Ends the guard: done keeps the work, otherwise it is undone. The
    // status of the end (an undone end keeps the errcode it found).
    int end(bool done);

private:
    db_store* s_;
    bool own_txn_;
    enum { NONE, OWN, SAVEPOINT } kind_ = NONE;
    bool open_ = false;
};
// The row numbers of the rows of t that meet condition ("" for all).
int pg_rows_where(db_store* s, store_table* t, const std::string& condition, std::vector<int64_t>& ids);
// Computes the key bytes of every key of a record.
using pg_keys_fn = std::function<void(const unsigned char* row, std::string* keys)>;
// Applies the SET clauses to the rows ids that still meet condition, then
// brings their key bytes up to date (keys computes them).
int pg_rows_update(db_store* s, store_table* t, const std::string& clauses, const std::string& condition,
                   const std::vector<int64_t>& ids, const pg_keys_fn& keys);
// Deletes the rows ids that still meet condition.
int pg_rows_delete(db_store* s, store_table* t, const std::string& condition, const std::vector<int64_t>& ids);
// The sum of the numeric column over the rows that meet condition.
int pg_rows_sum(db_store* s, store_table* t, const std::string& column, const std::string& condition, double& sum);
