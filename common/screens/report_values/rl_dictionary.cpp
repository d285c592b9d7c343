/*
 * Gives access to dictionary tables: their descriptions, the column values inside raw row bytes,
 * and reads by key. table_get loads a description once and keeps it; the read functions take that
 * table, build a key from the bytes of a row and open the handle when it is needed. One handle
 * serves a table, so a read moves the position for whoever reads that table next. Describing,
 * opening and reading put errcode back afterwards, so the caller's last error survives a lookup.
 */
#include "common/screens/report_values/rl_dictionary.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"

namespace rl_detail {

namespace {

// A static inside a function is built on first use, so tables can be asked for while other source
// files are still starting up.
std::map<std::string, std::unique_ptr<rl_table>>& tables() {
    static std::map<std::string, std::unique_ptr<rl_table>> t;
    return t;
}

// The table's handle, opened (read-only) when the runtime has closed it.
int handle_of(rl_table* table) {
    if (table->handle >= 0) return table->handle;
    const db_description* d = table->description;
    char path[600];
    // An empty directory leaves the file name as it is. @master puts _mdpath straight in front of
    // it, so any separator has to be part of _mdpath.
    if (d->directory.empty())
        std::snprintf(path, sizeof path, "%s", d->file.c_str());
    else if (d->directory == "@master")
        std::snprintf(path, sizeof path, "%s%s", _mdpath, d->file.c_str());
    else
        buildpath(path, d->directory.c_str(), d->file.c_str());
    const int saved = errcode;
    copenr(path, 0, &table->handle);
    errcode = saved;
    return table->handle;
}

// An unknown key number gives 0, which leaves step with a buffer of two zero bytes.
int key_length(const db_description* d, int keyno) {
    for (const db_key& k : d->keys)
        if (k.number == keyno) return k.length;
    return 0;
}

}  // namespace

rl_table::~rl_table() { db_undescribe(description); }

// The map owns the table, and the pointer stays valid until the process ends. A failed description
// is not kept, so the next request for that name tries again.
rl_table* table_get(const char* name) {
    auto& all = tables();
    auto it = all.find(name);
    if (it != all.end()) return it->second.get();
    const int saved = errcode;
    db_description* d = db_describe(name, 0);
    errcode = saved;
    if (!d) return nullptr;
    auto t = std::make_unique<rl_table>();
    t->name = name;
    t->description = d;
    rl_table* raw = t.get();
    all.emplace(name, std::move(t));
    return raw;
}

const db_column* column(const rl_table* table, const char* name) {
    return table ? db_findcol(table->description, name) : nullptr;
}

// An unset column number (-1) gives null, which text, number and put_text accept.
const db_column* column_at(const db_description* description, int index) {
    if (!description || index < 0 || index >= static_cast<int>(description->columns.size())) return nullptr;
    return &description->columns[static_cast<size_t>(index)];
}

std::string text(const db_column* c, const char* row) {
    if (!c) return "";
    return std::string(rtrim(field_text(row + c->position, static_cast<size_t>(c->width))));
}

// A column that is not eight bytes wide cannot hold a double and counts as 0.
double number(const db_column* c, const char* row) {
    if (!c || c->width != 8) return 0;
    double d;
    std::memcpy(&d, row + c->position, sizeof d);
    return d;
}

void put_text(const db_column* c, char* row, std::string_view t) {
    if (!c) return;
    if (c->terminated && db_type_is_text(c->type))
        field_set(row + c->position, static_cast<size_t>(c->width), t);
    else
        field_pad(row + c->position, static_cast<size_t>(c->width), t);
}

// Joins the bytes of the key's parts in order. In a text part everything from the first NUL on
// becomes blanks, so "KG" followed by NULs and "KG" padded with blanks give the same key. Other
// parts are copied raw, since zero bytes belong to their value.
std::string key_of(const db_description* d, int keyno, const char* row) {
    std::string key;
    for (const db_key& k : d->keys) {
        if (k.number != keyno) continue;
        for (const db_keypart& p : k.parts) {
            std::string part(row + p.position, static_cast<size_t>(p.length));
            if (p.text) {
                const size_t nul = part.find('\0');
                if (nul != std::string::npos) part.replace(nul, std::string::npos, part.size() - nul, ' ');
            }
            key += part;
        }
    }
    return key;
}

int row_length(const rl_table* table) { return table->description->reclen; }

// Adds up the lengths of the parts before the column: with parts of 2 and 4 bytes the second
// starts at 2. A column outside the key gives the key's full length, 6.
size_t key_offset(const db_description* d, int keyno, const char* column) {
    size_t at = 0;
    for (const db_key& k : d->keys) {
        if (k.number != keyno) continue;
        for (const db_keypart& p : k.parts) {
            if (p.column == column) return at;
            at += static_cast<size_t>(p.length);
        }
    }
    return at;
}

namespace {

// One read of the table on key keyno: mode as dbi_read, the key text
// (for an equal read) or none; row null only positions.
bool step(rl_table* table, int mode, int keyno, const std::string& key, char* row) {
    // The key goes into a writable buffer, zero-filled to two bytes past the key length. Next and
    // previous reads pass no key text and go on from the handle's position.
    std::vector<char> k(key.begin(), key.end());
    k.resize(static_cast<size_t>(key_length(table->description, keyno)) + 2, '\0');
    const int saved = errcode;
    const bool found = dbi_read(handle_of(table), mode, k.data(), keyno, 0, row, row ? row_length(table) : 0) >= 0;
    errcode = saved;
    return found;
}

}  // namespace

// key_row must have the layout of this table, as the key is cut out by its description. The key is
// complete before the read, so key_row and row may be the same buffer.
bool read_equal(rl_table* table, int keyno, const char* key_row, char* row) {
    return step(table, DBI_EQUAL, keyno, key_of(table->description, keyno, key_row), row);
}

// Whether an equal row exists is not reported.
void position(rl_table* table, int keyno, const char* key_row) {
    step(table, DBI_EQUAL, keyno, key_of(table->description, keyno, key_row), nullptr);
}

bool read_next(rl_table* table, int keyno, char* row) { return step(table, DBI_NEXT, keyno, "", row); }

bool read_previous(rl_table* table, int keyno, char* row) { return step(table, DBI_PREVIOUS, keyno, "", row); }

// Leaves out 6 and 12, the money and unit columns, which need more than their own bytes.
bool plain_type(int type) { return (type >= 1 && type <= 5) || (type >= 7 && type <= 11) || (type >= 50 && type <= 61); }

void plain_read(int type, const char* at, int width, rl_value* value) {
    const size_t w = static_cast<size_t>(width);
    switch (type) {
        case 1:
        case 61:
            // Without a buffer the text is skipped and value stays unchanged.
            if (value->text && value->text_size > 0) field_set(value->text, value->text_size, field_text(at, w));
            break;
        case 2:
        case 50:
            // Going through unsigned char keeps 200 as 200 where char is signed, instead of -56.
            value->integer = static_cast<unsigned char>(at[0]);
            break;
        case 51: {
            int16_t s;
            std::memcpy(&s, at, sizeof s);
            value->integer = s;
            break;
        }
        case 5:
        case 60:
            std::memcpy(&value->number, at, sizeof value->number);
            break;
        case 53:
            value->integer = datchk(trim(field_text(at, w)));
            break;
        case 3:
        case 7:
        case 9:
        case 11:
        case 52:
        case 58:
        case 59: {
            int32_t i;
            std::memcpy(&i, at, sizeof i);
            value->integer = i;
            break;
        }
        default:  // numbers held as digits
            // The field need not end in a NUL, so it is copied into a string first. "0042" gives
            // 42, and a blank field 0.
            value->integer = std::atol(std::string(field_text(at, w)).c_str());
            break;
    }
}

void plain_write(int type, char* at, int width, const rl_value* value) {
    const size_t w = static_cast<size_t>(width);
    switch (type) {
        case 1:
        case 61:
            // Clears the old text first. A text as long as the column fills it without a
            // terminator, so readers have to go by the width.
            std::memset(at, 0, w);
            if (value->text) std::memcpy(at, value->text, std::min(w, std::strlen(value->text)));
            break;
        case 2:
        case 50:
            at[0] = static_cast<char>(value->integer);
            break;
        case 51: {
            const int16_t s = static_cast<int16_t>(value->integer);
            std::memcpy(at, &s, sizeof s);
            break;
        }
        case 5:
        case 60:
            std::memcpy(at, &value->number, sizeof value->number);
            break;
        case 53:
            field_pad(at, w, datconv(value->integer));
            break;
        case 3:
        case 7:
        case 9:
        case 11:
        case 52:
        case 58:
        case 59: {
            const int32_t i = static_cast<int32_t>(value->integer);
            std::memcpy(at, &i, sizeof i);
            break;
        }
        default: {
            char digits[32];
            // Pads with zeros to the column's width: 42 in six bytes becomes "000042".
            std::snprintf(digits, sizeof digits, "%0*ld", width, value->integer);
            std::memcpy(at, digits, std::min(w, std::strlen(digits)));
            break;
        }
    }
}

}  // namespace rl_detail
