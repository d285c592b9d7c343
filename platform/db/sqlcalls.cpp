// The SQL calls that do not depend on the back end (the others are in
// pg_calls.cpp), and the end of the runtime.
#include <cstring>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/runtime.h"

// Turns text into SQL literals and shuts the runtime down; DBStringToSQL doubles quotes but leaves
// the outer ones to the caller, while DBLikeToSQL returns a complete quoted pattern with its
// ESCAPE clause.
int DBStringToSQL(char* out, size_t outsize, const char* in, int len) {
    if (!out || outsize == 0) return errcode = DBI_ERROR;
    out[0] = '\0';
    if (!in) return errcode = 0;
    const size_t n = len < 0 ? std::strlen(in) : strnlen(in, static_cast<size_t>(len));
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t need = in[i] == '\'' ? 2 : 1;
        // Keeps a byte for the NUL: O'Neil becomes 7 characters, so 8 bytes suffice and 7 do not.
        if (o + need >= outsize) {
            out[0] = '\0';
            return errcode = DBI_ERROR;
        }
        out[o++] = in[i];
        if (in[i] == '\'') out[o++] = '\'';
    }
    out[o] = '\0';
    return errcode = 0;
}

std::string DBLikeToSQL(std::string_view text, bool lead, bool trail) {
    std::string out = lead ? "'%" : "'";
    for (const char c : text) {
        if (c == '\0') return "";
        // Makes wildcards literal: 50% with lead and trail gives '%50\%%'.
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
        if (c == '\'') out += '\'';
    }
    out += trail ? "%'" : "'";
    return out + " ESCAPE '\\'";
}

void dbi_shutdown() {
    txn_shutdown();
    dbi_close(-1, 0);
    stores_close_all();
}
