/*
 * Opens tables by dictionary name, reads their rows and turns single columns into CGValue
 * operands. Opening looks up the description, builds the file path from it and allocates a row of
 * the record length; handle, row and description then travel together through the reads until
 * CGCloseTable gives them back. CGReadColumnValue runs that whole cycle for one value. Nothing is
 * kept here between calls. Functions that fill an out value reset it without freeing, so a text it
 * still owns has to be released first.
 */
#include "sales/charges/engine_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/charges/engine_diagnostics.h"

namespace {

// Null becomes an empty string, and only blanks at the end go. Names may thus come straight from
// padded fields: "amount  " finds the column "amount".
std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The file path of a described table, as the record layer opens it.
std::string table_path(const db_description& d) {
    if (d.directory.empty()) return d.file;
    // The two parts are joined with no separator added between them.
    if (d.directory == "@master") return std::string(_mdpath) + d.file;
    return buildpath(d.directory.c_str(), d.file.c_str());
}

// Copies the bytes instead of casting the pointer, because a column may start at any offset in the
// row and a misaligned int32_t read is undefined.
int32_t get_i32(const char* at) {
    int32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

int16_t get_i16(const char* at) {
    int16_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

double get_double(const char* at) {
    double v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// A binary whole number of the column's width.
long get_whole(const db_column& c, const char* at) {
    // Two-byte values are widened with their sign. From four bytes up only the first four are
    // read, and widths of 1 or 3 give 0.
    if (c.width == 2) return get_i16(at);
    if (c.width >= 4) return get_i32(at);
    return 0;
}

// A value may fill its column with no terminator, so the scan stops at the width or at the first
// zero byte. Trailing blanks stay.
std::string column_text(const db_column& c, const char* at) {
    size_t n = 0;
    while (n < static_cast<size_t>(c.width) && at[n]) ++n;
    return std::string(at, n);
}

}  // namespace

// Unlike CGOpenTableForRead this takes the name as it stands, without trimming, and reports
// nothing.
int CGOpenTable(const char* table) {
    db_description* d = db_describe(table, 0);
    if (!d) return -1;
    const std::string path = table_path(*d);
    int handle = -1;
    const int st = AOpen(path.c_str(), d->name.c_str(), 0, &handle, 1, 0);
    // Has to follow AOpen, which still uses the name inside the description.
    db_undescribe(d);
    return st < 0 ? -1 : handle;
}

int CGOpenTableForRead(const char* table, char** row, db_description** description) {
    *row = nullptr;
    *description = nullptr;
    const std::string name = trimmed(table);
    db_description* d = db_describe(name.c_str(), 0);
    if (!d) {
        CGReportError(fmsg("dbtable_not_found", name));
        return -1;
    }
    // Holds the open handle until release() passes it to the caller, so the failure paths below
    // don't hand one out.
    dbi_handle handle;
    // An open that reports success but leaves no valid handle counts as failed too.
    if (AOpen(table_path(*d).c_str(), d->name.c_str(), 0, handle.out(), 1, 0) < 0 || !handle.ok()) {
        db_undescribe(d);
        CGReportError(fmsg("dbtable_open_fail", name));
        return -1;
    }
    char* buffer = CGAllocRowBuffer(d);
    if (!buffer) {
        handle.reset();
        db_undescribe(d);
        CGReportError(fmsg("dbtable_malloc_fail", name));
        return -1;
    }
    *row = buffer;
    *description = d;
    // From here the caller holds the table, until CGCloseTable.
    return handle.release();
}

// The key is copied into a zeroed buffer, so the caller's const text is never handed to the read;
// more than 255 characters are cut. Without a description the row length passed is 0.
bool CGReadEqual(int handle, int key_index, const char* key, char* row, const db_description* description) {
    char k[256] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    return dbi_read(handle, DBI_EQUAL, k, key_index, 0, row, description ? description->reclen : 0) >= 0;
}

// The empty key plays no part in finding the row: the handle's position decides, so a successful
// read on the same key index has to come first.
bool CGReadNext(int handle, int key_index, char* row, const db_description* description) {
    char k[256] = {};
    return dbi_read(handle, DBI_NEXT, k, key_index, 0, row, description ? description->reclen : 0) >= 0;
}

bool CGReadByMode(int handle, char mode, int key_index, const char* key, char* row,
                  const db_description* description) {
    char k[256] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    // Any letter other than 'N' and 'P' ends up as an equal read, so a mistyped mode searches by
    // key instead of failing.
    const int m = mode == 'N' ? DBI_NEXT : mode == 'P' ? DBI_PREVIOUS : DBI_EQUAL;
    return ARead(handle, m, k, key_index, 0, row, description ? description->reclen : 0) >= 0;
}

// The caller holds the table from CGOpenTable to here, over its reads.
void CGCloseTable(int handle, db_description* description, char* row) {
    if (description) db_undescribe(description);
    if (handle >= 0) dbi_close(handle, 0);
    // The row has to come from the engine allocator, as CGAllocRowBuffer provides it, and pointers
    // into it end here.
    if (row) CGFree(row);
}

char* CGAllocRowBuffer(const db_description* description) {
    // Stops a negative length before the cast to size_t would turn it into a huge one.
    if (!description || description->reclen <= 0) return nullptr;
    return static_cast<char*>(CGCalloc(static_cast<size_t>(description->reclen), 1));
}

// 0 stands both for a column that is missing and for one that is not text; CGAllocColumnBuffer
// turns either into null.
int CGCharColumnLength(const db_description* description, const char* column) {
    const db_column* c = description ? db_findcol(description, trimmed(column).c_str()) : nullptr;
    return c && c->type == DB_TEXT ? c->width : 0;
}

char* CGAllocColumnBuffer(const db_description* description, const char* column) {
    const int n = CGCharColumnLength(description, column);
    return n > 0 ? static_cast<char*>(CGCalloc(static_cast<size_t>(n) + 1, 1)) : nullptr;
}

const char* CGKeyAddress(const char* row, int key_index, const db_description* description) {
    if (!row || !description) return nullptr;
    // Matches the key's own number, not its place in the vector. The address is that of the first
    // part only; later parts have positions of their own.
    for (const db_key& k : description->keys)
        if (k.number == key_index && !k.parts.empty()) return row + k.parts.front().position;
    return nullptr;
}

char* CGKeyAddress(char* row, int key_index, const db_description* description) {
    // Casting const away is sound because the row came in as writable.
    return const_cast<char*>(CGKeyAddress(static_cast<const char*>(row), key_index, description));
}

const char* CGColumnAddress(const char* row, const char* column, const db_description* description) {
    if (!row || !description) return nullptr;
    const db_column* c = db_findcol(description, trimmed(column).c_str());
    return c ? row + c->position : nullptr;
}

// The result starts as 'U' and stays so on every early return and for types without a case. Only a
// text takes memory, which the caller has to release.
void CGColumnValue(CGValue* out, const db_description* description, const char* column, const char* row) {
    CGTokenValueInit(out);
    if (!row || !description) return;
    const db_column* c = db_findcol(description, trimmed(column).c_str());
    if (!c) return;
    const char* at = row + c->position;
    switch (c->type) {
    case 1: *out = CGTextValue(at, c->width); break;
    // Lower-case 'n' and a blank also count as not set. True is -1, not 1.
    case 2:
    case 50: {
        // A yes/no column holds 'Y'/'N'; any other non-zero byte counts as set.
        const bool set = at[0] && at[0] != 'N' && at[0] != 'n' && at[0] != ' ';
        *out = cg_bool(set ? -1 : 0);
        break;
    }
    // The number is stored as digits. They are copied out and terminated first, since atol on the
    // row itself could run on into the next column.
    case 4:
    case 10: *out = cg_number(static_cast<double>(std::atol(column_text(*c, at).c_str()))); break;
    case 3:
    case 9:
    case 11:
    case 51:
    case 52:
    case 58:
    case 59: *out = cg_number(static_cast<double>(get_whole(*c, at))); break;
    // A column narrower than eight bytes gives 0.0, as reading a double there would take in bytes
    // beyond it.
    case 5:
    case 60:
    case 6:
    case 12: *out = cg_number(c->width >= 8 ? get_double(at) : 0.0); break;
    // The digits are taken directly as the day number, not as a calendar date.
    case 8: *out = cg_date(static_cast<int32_t>(std::atol(column_text(*c, at).c_str()))); break;
    case 7:
    case 54:
    case 55:
    case 56:
    case 57: *out = cg_date(static_cast<int32_t>(get_whole(*c, at))); break;
    case 53: {
        // The stored date text, written again as DD/MM/YY before it is read.
        const long stored = datchk(column_text(*c, at));
        int y = 0, m = 0, d = 0;
        long day = stored;
        // A text that gives no positive day skips the rewriting, and the result of the first
        // datchk is kept.
        if (stored > 0 && dayparts(stored, y, m, d)) {
            char text[16];
            // The remainders keep each part to two digits: day 7, month 3, year 2011 gives
            // "07/03/11".
            std::snprintf(text, sizeof text, "%02d/%02d/%02d", d % 100, m % 100, y % 100);
            day = datchk(text);
        }
        *out = cg_date(static_cast<int32_t>(day));
        break;
    }
    default: break;
    }
}

void CGReadColumnValue(CGValue* out, const char* table, const char* column, const char* key) {
    CGTokenValueInit(out);
    char* row = nullptr;
    db_description* d = nullptr;
    const int handle = CGOpenTableForRead(table, &row, &d);
    if (handle < 0) {
        *out = cg_error(-1);
        return;
    }
    if (CGReadEqual(handle, 1, key, row, d)) CGColumnValue(out, d, column, row);
    else *out = cg_error(-1);
    // A missing column or an unreadable type becomes an error as well, so callers never see 'U'
    // from this function.
    if (out->type == 'U') *out = cg_error(-1);
    // Closing after the value is taken is fine, because a text value is a copy and does not point
    // into the row.
    CGCloseTable(handle, d, row);
}

// The out value must not be a or b, since it is reset before they are looked at.
void CGConcatStrings(CGValue* out, const CGValue& a, const CGValue& b, int length_a, int length_b) {
    CGTokenValueInit(out);
    if (a.type != 'S' || b.type != 'S') {
        *out = cg_error(-11);
        return;
    }
    const char* sa = a.v.s ? a.v.s : "";
    const char* sb = b.v.s ? b.v.s : "";
    // na and nb count the characters really taken, while wa and wb below are the widths to fill.
    // strnlen never looks past the given length.
    const size_t na = length_a < 0 ? std::strlen(sa) : strnlen(sa, static_cast<size_t>(length_a));
    const size_t nb = length_b < 0 ? std::strlen(sb) : strnlen(sb, static_cast<size_t>(length_b));
    char* text = static_cast<char*>(CGCalloc(na + nb + 1, 1));
    if (!text) {
        *out = cg_error(-3);
        return;
    }
    // "%-*.*s" of each: a part shorter than its length is blank-padded.
    const size_t wa = length_a < 0 ? na : static_cast<size_t>(length_a);
    const size_t wb = length_b < 0 ? nb : static_cast<size_t>(length_b);
    // Padding needs a larger block. "ab" with length 4 and "cde" with length 2 take 2 + 2
    // characters but fill 4 + 2, so the 5 bytes are replaced by 7 and the result is "ab  cd".
    if (wa + wb > na + nb) {
        CGFree(text);
        text = static_cast<char*>(CGCalloc(wa + wb + 1, 1));
        if (!text) {
            *out = cg_error(-3);
            return;
        }
    }
    std::snprintf(text, wa + wb + 1, "%-*.*s%-*.*s", static_cast<int>(wa), static_cast<int>(na), sa,
                  static_cast<int>(wb), static_cast<int>(nb), sb);
    *out = cg_text(text);
}

// Overwrites whatever was there without freeing it; a value that owns a text goes through
// CGTokenValueRelease instead.
void CGTokenValueInit(CGValue* value) {
    value->type = 'U';
    value->v.n = 0;
}

void CGTokenValueRelease(CGValue* value) {
    // Only for texts from the engine allocator. A value made by cg_text around a literal must not
    // come here. A second call finds 'U' and frees nothing.
    if (value->type == 'S' && value->v.s) CGFree(const_cast<char*>(value->v.s));
    CGTokenValueInit(value);
}

CGValue CGTextValue(const char* text, int length) {
    const char* s = text ? text : "";
    const size_t n = length < 0 ? std::strlen(s) : strnlen(s, static_cast<size_t>(length));
    // The extra zeroed byte is the terminator, so an unterminated column field becomes a proper
    // string.
    char* copy = static_cast<char*>(CGCalloc(n + 1, 1));
    if (!copy) return cg_error(-3);
    std::memcpy(copy, s, n);
    return cg_text(copy);
}
