// What the runtime's units share among themselves; not for callers.
#pragma once
#include <string>
#include <string_view>

#include "platform/base/messages.h"

// Records the reason of a DBI_ERROR (dbi_errmsg) and sets errcode. Returns
// DBI_ERROR.
int dbi_fail(const std::string& text);
// As dbi_fail, and also writes the text to the run log: for faults of a
// store itself (missing, damaged, busy).
int dbi_fail_logged(const std::string& text);
// A write or begin that gives way to another writer (see dbi_ways_given):
// records the reason and counts the way given. Returns LOCKED.
int dbi_give_way(const std::string& text);

template <class... A>
int dbi_failm(std::string_view key, const A&... args) {
    return dbi_fail(fmsg(key, args...));
}

// The lexically normalised absolute form of a path (relative paths from
// base), without "." and ".." steps or doubled "/".
std::string path_normalise(std::string_view path, std::string_view base);
// path evaluated against base (as evalpath).
std::string evalpath_string(std::string_view base, std::string_view path);
// True for a plain name: letters, digits, '-' and '_', 1 to 40 characters.
bool plain_company_name(std::string_view name);
// The current company's directory with a trailing "/" ("" when none).
const std::string& current_company_dir();
