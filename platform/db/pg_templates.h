// The making of a server's template schemas by one process at a time (see
// pg_store.h for what a template is).
#pragma once
#include <string>

// The making of templates, one process of a server at a time: the lock of
// schema (a template's name) on the server connect names ("" for
// VESTRA_PG), taken on the process's lock session, waiting up to ms for a
// process that has it. True when this process holds it now; false when the
// time ran out or the server cannot be had.
bool pg_template_lock(const std::string& connect, const std::string& schema, int ms);
// Gives the lock of pg_template_lock back.
void pg_template_unlock(const std::string& connect, const std::string& schema);
