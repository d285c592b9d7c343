// The settings file of a store on PostgreSQL, the making of its schema, and
// its advisory locks (see pg_store.h for the layout).
#pragma once
#include <memory>
#include <string>
#include <string_view>

class lock_target;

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
// negative status.
int pg_settings_create(const std::string& dir, const std::string& connect, pg_settings& s);

// An SQL identifier in double quotes.
std::string pg_quote_ident(std::string_view name);

// Advisory locks on the server of s, in a space of the store's own.
std::unique_ptr<lock_target> pg_lock_target_make(const pg_settings& s);
