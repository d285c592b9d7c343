// The settings file of a store on PostgreSQL, the making of its schema, and
// its advisory locks (see pg_store.h for the layout).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <cstdint>

class lock_file;
class lock_target;
class pg_result;
struct pg_stmt;

struct pg_settings {
    std::string connect;  // as written in the file ("" when none)
    std::string schema;
    std::string file;     // the settings file, naming the store in messages

    // The connection string in force: the file's, else VESTRA_PG, else "".
    std::string connection() const;
};

// Reads the settings of dir. 0; MISSING when dir has none; DBI_ERROR when
// the file is damaged (the reason in dbi_errmsg).
int pg_settings_read(const std::string& dir, pg_settings& s);
// Makes a new store for dir: a schema named after the directory (with a
// suffix when the name is taken) holding the empty catalogue, on the server
// connect names ("" for VESTRA_PG), and the settings file naming it. When
// another process wrote dir's settings first, its store is taken. 0 or a
// negative status. With from_template (a schema of the same server), the
// new store starts as a copy of that template's catalogue and meta. tables
// (may be empty) gives the text that makes tables in the new schema (its
// quoted name given): they come in the same transaction as the schema. The
// making is done on the server's lock session (pg_lock_session).
int pg_settings_create(const std::string& dir, const std::string& connect, const std::string& from_template,
                       const std::function<std::string(const std::string&)>& tables, pg_settings& s);
// The text that makes the empty catalogue (vx_tables, vx_meta) in the
// quoted schema.
std::string pg_catalogue_sql(const std::string& quoted_schema);
// The text that copies the catalogue and meta of the quoted schema from
// into the (empty) one of to, leaving out what only a template keeps and
// the template from was made from (to names its own, if any).
std::string pg_catalogue_copy_sql(const std::string& from, const std::string& to);

// An SQL identifier in double quotes.
std::string pg_quote_ident(std::string_view name);
// An SQL text literal in single quotes (the runtime's own names only).
std::string pg_quote_literal(std::string_view text);

// Advisory locks on the server of s, in a space of the store's own.
std::unique_ptr<lock_target> pg_lock_target_make(const pg_settings& s);

// A locked read by key on the lock session. find (parameters: $1 the key
// bytes, $2 the seed of the row locks of table) finds the row of the key
// and tries its lock, answering one row or none: the row number, whether
// the lock was had, the lock's key. read ($1 the key bytes; may be null)
// reads the row of the key, and is run after find has ended, in the same
// round trip.
struct pg_lock_query {
    int64_t table = 0;  // catalogue number
    std::string_view key;
    pg_stmt* find = nullptr;
    std::string find_sql;  // needed only to prepare it
    pg_stmt* read = nullptr;
    std::string read_sql;
};
// Runs q on the lock session of the target of locks (one of
// pg_lock_target_make). 0: the row id is locked and counted in locks, and
// row holds read's result (row as it stands now that the lock is held);
// LOCKED: another process holds row id; MISSING: find found no row; 1: the
// lock session could not answer (nothing is held, and the read is to be
// made the usual way).
int pg_lock_read(lock_file& locks, const pg_lock_query& q, int64_t& id, pg_result& row);
