// The data dictionary: its four tables in the RWDICTDD directory, kept up
// to date from the table definitions, and descriptions read from them.
#include "platform/db/dictionary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_internal.h"
#include "platform/db/dictionary_sync.h"
#include "platform/db/table_defs.h"

// Stores table definitions as fixed-width text rows in four dictionary tables and builds
// descriptions back from those rows. dictionary_sync replaces the rows of each definition inside
// one transaction; db_describe reads them again by table name. Both sides spell out the same byte
// offsets through the put_ and get_ helpers, so a change of layout must be made in both. They
// share four handles of the process, which open_dict opens when needed, while OpenDictionary and
// CloseDictionary work on handles their callers keep.
const char dbtablename[] = "dbtable.m";
const char dbcolumnname[] = "dbcolumn.m";
const char dbkeyname[] = "dbkey.m";
const char dbjoinname[] = "dbjoin.m";

namespace {

// Row lengths in bytes, which the writes must match exactly. join_row is the longest, so buffers
// of that size serve for all four tables.
constexpr int table_row = 209;
constexpr int column_row = 98;
constexpr int key_row = 262;
constexpr int join_row = 417;
// Place p starts at 65 + 21 * p: the eighth covers bytes 212 to 231, and the related side begins
// at 233.
constexpr int join_columns_at = 65;   // eight places of 20, 21 apart
constexpr int join_related_at = 233;  // the related table's eight
// A kind is stored as the letter at its index, so a new order would change the meaning of rows
// already stored.
constexpr char kind_letters[] = "SUTGA";

// The dictionary handles of this process, opened on first need and kept
// current by the runtime (set back to -1 on any close).
int dict_tables = -1;
int dict_columns = -1;
int dict_keys = -1;
int dict_joins = -1;

std::string dict_path(const char* name) {
    char out[600];
    buildpath(out, "RWDICTDD", name);
    // When buildpath gives no path, the dictionary is taken from dict/ below the company's
    // directory.
    if (!*out) return std::string(current_company_dir()) + "dict/" + name;
    return out;
}

bool open_dict() {
    // Each handle is tested by itself, so a call after a partial failure opens only those still
    // missing.
    if (dict_tables < 0 && copen(dict_path(dbtablename).c_str(), 1, &dict_tables) < 0) return false;
    if (dict_columns < 0 && copen(dict_path(dbcolumnname).c_str(), 1, &dict_columns) < 0) return false;
    if (dict_keys < 0 && copen(dict_path(dbkeyname).c_str(), 1, &dict_keys) < 0) return false;
    if (dict_joins < 0 && copen(dict_path(dbjoinname).c_str(), 1, &dict_joins) < 0) return false;
    return true;
}

void put_text(char* row, int at, int width, std::string_view v) { field_set(row + at, static_cast<size_t>(width), v); }
// Needed where fields touch: the table name takes bytes 0 to 19 and the next name starts at byte
// 20, with no room for a NUL between.
void put_full(char* row, int at, int width, std::string_view v) { field_pad(row + at, static_cast<size_t>(width), v); }
// Right-aligns the number in its digits and adds a NUL behind them unless told not to. Type 7 in 4
// digits at 41 gives three blanks and the 7, with the NUL in byte 45. The value must fit its
// digits, since just that many characters are copied.
void put_num(char* row, int at, int digits, long v, bool nul = true) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*ld", digits, v);
    std::memcpy(row + at, buf, static_cast<size_t>(digits));
    if (nul) row[at + digits] = '\0';
}
std::string get_text(const char* row, int at, int width) {
    return std::string(rtrim(field_text(row + at, static_cast<size_t>(width))));
}
int get_num(const char* row, int at, int width) {
    // atoi skips the leading blanks that put_num leaves. Callers pass the digits plus the NUL as
    // the width, such as 5 for a 4-digit field.
    return std::atoi(std::string(field_text(row + at, static_cast<size_t>(width))).c_str());
}

// Erases every row of the dictionary table h whose key 1 begins with the
// 20-character table name.
int erase_rows(int h, const std::string& name20) {
    char key[64];
    std::snprintf(key, sizeof key, "%s", name20.c_str());
    // The table name is only the first part of the key, so this read is expected to miss. It
    // serves to place the handle before the table's first row, and its status is not used.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (;;) {
        char found[join_row + 1];
        if (dbi_read(h, DBI_NEXT, found, 1, 1, nullptr, 0) < 0) break;
        // This row belongs to the next table but was read with a lock, which is given back before
        // leaving.
        if (std::strncmp(found, name20.c_str(), 20) != 0) {
            dbi_unlock(h, 0);
            break;
        }
        if (dbi_erase(h, 1) < 0) return errcode;
    }
    return 0;
}

int write_definition(const db_description& d) {
    char name20[21];
    // Padded to the full 20 characters, so that the rows of a table whose longer name begins with
    // this one don't match.
    std::snprintf(name20, sizeof name20, "%-20.20s", d.name.c_str());
    if (erase_rows(dict_columns, name20) < 0 || erase_rows(dict_keys, name20) < 0 ||
        erase_rows(dict_joins, name20) < 0)
        return errcode;
    char tkey[32];
    std::snprintf(tkey, sizeof tkey, "%s", d.name.c_str());
    // A table described for the first time has no row yet, so a miss here is no error.
    if (dbi_read(dict_tables, DBI_EQUAL, tkey, 1, 1, nullptr, 0) == 0 && dbi_erase(dict_tables, 1) < 0) return errcode;

    char row[join_row];
    std::memset(row, 0, table_row);
    put_text(row, 0, 21, d.name);
    put_text(row, 21, 61, d.title);
    row[82] = d.generic ? 'Y' : 'N';
    // A kind outside 0 to 4 is stored as the first letter.
    row[83] = kind_letters[d.kind >= 0 && d.kind < 5 ? d.kind : 0];
    put_text(row, 84, 31, "");
    // The file name goes in without its dot ("stock.m" as "stockm"); db_describe puts the dot back
    // before the last character.
    put_text(row, 115, 21, file_nodot(d.file));
    put_text(row, 136, 21, d.directory);
    put_num(row, 157, 6, d.reclen);
    row[164] = d.key_selection ? 'Y' : 'N';
    if (dbi_write(dict_tables, row, table_row, 0) < 0) return errcode;

    for (const auto& c : d.columns) {
        std::memset(row, 0, column_row);
        put_full(row, 0, 20, d.name);
        put_full(row, 20, 20, c.name);
        put_num(row, 41, 4, c.type);
        put_num(row, 46, 6, c.position);
        put_num(row, 53, 6, c.width);
        row[60] = c.terminated ? 'Y' : 'N';
        put_num(row, 61, 2, c.decimals);
        if (dbi_write(dict_columns, row, column_row, 0) < 0) return errcode;
    }
    for (const auto& k : d.keys) {
        std::memset(row, 0, key_row);
        put_full(row, 0, 20, d.name);
        put_full(row, 20, 20, k.name);
        row[41] = k.primary ? 'Y' : 'N';
        row[42] = k.duplicates ? 'Y' : 'N';
        put_num(row, 43, 4, k.number);
        put_num(row, 48, 2, static_cast<long>(k.parts.size()));
        // No NUL here: bytes 51 to 53 are followed at once by the first column name at 54.
        put_num(row, 51, 3, k.length, false);
        // Each part has a place in three groups: the second one goes to bytes 75 (column), 226
        // (length) and 255 (letter). The groups hold eight places and end exactly at key_row.
        for (size_t p = 0; p < k.parts.size() && p < 8; ++p) {
            put_text(row, 54 + 21 * static_cast<int>(p), 21, k.parts[p].column);
            put_num(row, 222 + 4 * static_cast<int>(p), 3, k.parts[p].length);
            // P outranks T, and db_describe reads a P back as both above_zero and text.
            row[254 + p] = k.parts[p].above_zero ? 'P' : k.parts[p].text ? 'T' : 'B';
        }
        if (dbi_write(dict_keys, row, key_row, 0) < 0) return errcode;
    }
    for (const auto& j : d.joins) {
        std::memset(row, 0, join_row);
        put_full(row, 0, 20, d.name);
        put_full(row, 20, 20, j.name);
        put_text(row, 41, 3, j.type);
        put_text(row, 44, 21, j.related);
        // Unused places are filled with blanks too, as the reader takes the first empty column for
        // the end of the pairs.
        for (int p = 0; p < 8; ++p) {
            const size_t i = static_cast<size_t>(p);
            put_full(row, join_columns_at + 21 * p, 20, i < j.columns.size() ? j.columns[i] : "");
            put_full(row, join_related_at + 21 * p, 20, i < j.related_columns.size() ? j.related_columns[i] : "");
        }
        if (dbi_write(dict_joins, row, join_row, 0) < 0) return errcode;
    }
    return 0;
}

}  // namespace

int dictionary_sync(const table_defs& defs) {
    if (!open_dict()) return errcode;
    // Faulty definitions are logged and do not keep the others from being stored.
    for (const auto& e : defs.errors) runlog_write(fmsg("db_definition_fault", e));
    // Covers all tables together, since each definition is erased before it is written again. A
    // failed write returns before the commit.
    dbi_transaction txn;
    for (const auto& d : defs.tables) {
        if (write_definition(d) < 0) return errcode;
    }
    return txn.commit();
}

db_description* db_describe(const char* name, int) {
    const std::string want(rtrim(name ? name : ""));
    // A name over 20 characters cannot fit the key field. No read has run at this point, so
    // errcode is set by hand.
    if (want.empty() || want.size() > 20) {
        errcode = MISSING;
        return nullptr;
    }
    if (!open_dict()) return nullptr;
    char row[join_row];
    char key[64];
    std::snprintf(key, sizeof key, "%s", want.c_str());
    if (dbi_read(dict_tables, DBI_EQUAL, key, 1, 0, row, table_row) < 0) return nullptr;
    auto d = std::make_unique<db_description>();
    d->name = want;
    d->title = get_text(row, 21, 61);
    d->generic = row[82] == 'Y';
    const char* k = std::strchr(kind_letters, row[83]);
    // strchr also matches the NUL that ends kind_letters, so a zero byte would give kind 5 without
    // the test of row[83].
    d->kind = k && row[83] ? static_cast<int>(k - kind_letters) : 0;
    d->file = get_text(row, 115, 21);
    if (d->file.size() > 1) d->file.insert(d->file.size() - 1, 1, '.');
    d->directory = get_text(row, 136, 21);
    d->reclen = get_num(row, 157, 7);
    d->key_selection = row[164] == 'Y';

    char name20[21];
    std::snprintf(name20, sizeof name20, "%-20.20s", want.c_str());
    // Columns in row order: key 2 is the table name and the position.
    std::snprintf(key, sizeof key, "%s", name20);
    // Placed by the table name alone, as in erase_rows; the loop then runs until a row of another
    // table or the end.
    dbi_read(dict_columns, DBI_EQUAL, key, 2, 0, nullptr, 0);
    while (dbi_read(dict_columns, DBI_NEXT, key, 2, 0, row, column_row) == 0 &&
           std::strncmp(row, name20, 20) == 0) {
        db_column c;
        c.name = get_text(row, 20, 20);
        c.type = get_num(row, 41, 5);
        c.position = get_num(row, 46, 7);
        c.width = get_num(row, 53, 7);
        c.terminated = row[60] == 'Y';
        c.decimals = get_num(row, 61, 3);
        d->columns.push_back(std::move(c));
    }
    std::snprintf(key, sizeof key, "%s", name20);
    dbi_read(dict_keys, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(dict_keys, DBI_NEXT, key, 1, 0, row, key_row) == 0 && std::strncmp(row, name20, 20) == 0) {
        db_key dk;
        dk.name = get_text(row, 20, 20);
        dk.primary = row[41] == 'Y';
        dk.duplicates = row[42] == 'Y';
        dk.number = get_num(row, 43, 5);
        const int parts = get_num(row, 48, 3);
        for (int p = 0; p < parts && p < 8; ++p) {
            db_keypart part;
            part.column = get_text(row, 54 + 21 * p, 21);
            part.length = get_num(row, 222 + 4 * p, 4);
            part.text = row[254 + p] != 'B';
            part.above_zero = row[254 + p] == 'P';
            // Key rows hold no positions, so the part takes it from the columns, which must
            // therefore be loaded before the keys.
            if (const db_column* c = db_findcol(d.get(), part.column.c_str())) part.position = c->position;
            // The length is summed from the parts; the one stored at byte 51 is not read.
            dk.length += part.length;
            dk.parts.push_back(std::move(part));
        }
        d->keys.push_back(std::move(dk));
    }
    std::snprintf(key, sizeof key, "%s", name20);
    dbi_read(dict_joins, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(dict_joins, DBI_NEXT, key, 1, 0, row, join_row) == 0 && std::strncmp(row, name20, 20) == 0) {
        db_join j;
        j.name = get_text(row, 20, 20);
        j.type = get_text(row, 41, 3);
        j.related = get_text(row, 44, 21);
        // The pairs end at the first empty place of this table's side.
        for (int p = 0; p < 8; ++p) {
            std::string column = get_text(row, join_columns_at + 21 * p, 20);
            if (column.empty()) break;
            j.columns.push_back(std::move(column));
            j.related_columns.push_back(get_text(row, join_related_at + 21 * p, 20));
        }
        d->joins.push_back(std::move(j));
    }
    // The last loop ends on a read that may have set errcode, and that is no failure of the
    // description.
    errcode = 0;
    // The caller owns the result and frees it with db_undescribe.
    return d.release();
}

void db_undescribe(db_description* description) { delete description; }

// The result points into the description and is valid only as long as that is. Trailing blanks in
// the name asked for are ignored.
const db_column* db_findcol(const db_description* description, const char* column) {
    if (!description || !column) return nullptr;
    const std::string_view want = rtrim(column);
    for (const auto& c : description->columns) {
        if (c.name == want) return &c;
    }
    return nullptr;
}

// Null pointers are skipped. tables2 is a second handle on the table of tables, with a position of
// its own.
int OpenDictionary(int* tables, int* columns, int* keys, int* joins, int* tables2) {
    int* vars[] = {tables, columns, keys, joins, tables2};
    const char* names[] = {dbtablename, dbcolumnname, dbkeyname, dbjoinname, dbtablename};
    for (int i = 0; i < 5; ++i) {
        if (!vars[i]) continue;
        if (copen(dict_path(names[i]).c_str(), 1, vars[i]) < 0) {
            // Kept because the closes below can change errcode.
            const int st = errcode;
            // This also reads the variables not reached yet, so callers must set all of them to a
            // negative value before the call.
            CloseDictionary(tables, columns, keys, joins, tables2);
            if (tables) *tables = st;
            return errcode = st;
        }
    }
    return errcode = tables ? *tables : 0;
}

void CloseDictionary(int* tables, int* columns, int* keys, int* joins, int* tables2) {
    for (int* v : {tables, columns, keys, joins, tables2}) {
        // copen tied each variable to its handle, so the close also sets it to -1 and a second
        // call finds nothing to do.
        if (v && *v >= 0) dbi_close(*v, 0);
    }
}
