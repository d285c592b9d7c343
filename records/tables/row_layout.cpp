/*
 * Converts rows between the two layouts by walking the field map, entry by entry. The way to
 * native either clears the record first or merges into it, and both share one copy loop. The way
 * to SQL first looks for data that would be lost and refuses the whole record if it finds some, so
 * a row is never stored cut. Source and target must be separate buffers, since the target is
 * cleared before the source is read.
 */
#include "records/tables/row_layout.h"

#include <cstring>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"

namespace {

// Copies one entry from one row to the other: a text up to its NUL (the
// rest of the entry zeroed), anything else whole.
void copy_entry(char kind, char* to, const char* from, int width) {
    // strnlen stops at the width, so a text that fills its entry without a NUL is copied whole.
    const size_t w = static_cast<size_t>(width);
    const size_t n = kind == 'T' ? strnlen(from, w) : w;
    std::memcpy(to, from, n);
    // Bytes left behind the NUL of a text are not passed on; for other kinds n equals w and
    // nothing is cleared.
    std::memset(to + n, 0, w - n);
}

bool carried(const row_field& f) { return f.kind != 'N' && f.kind != 'X'; }

void copy_fields(const row_map& map, const char* sql, char* native) {
    for (size_t i = 0; i < map.count; ++i) {
        const row_field& f = map.fields[i];
        if (!carried(f)) continue;
        // Only sql_count entries are copied, so the map must not give a field fewer native entries
        // than SQL ones.
        for (int e = 0; e < f.sql_count; ++e)
            copy_entry(f.kind, native + f.native + e * f.width, sql + f.sql + e * f.width, f.width);
    }
}

bool entry_holds_data(char kind, const char* entry, int width) {
    switch (kind) {
        case 'T':
            // Looks no further than the NUL: "  " counts as empty, "  x" as data.
            for (int i = 0; i < width && entry[i]; ++i)
                if (entry[i] != ' ') return true;
            return false;
        case 'C': return entry[0] != '\0' && entry[0] != ' ';
        case 'F': {
            double d;
            std::memcpy(&d, entry, sizeof d);
            // Compares as a number, so negative zero is empty although its bytes are not all zero,
            // while a NaN counts as data.
            return !(d == 0.0);
        }
        case 'I': {
            int32_t n;
            std::memcpy(&n, entry, sizeof n);
            return n != 0;
        }
        default:
            for (int i = 0; i < width; ++i)
                if (entry[i]) return true;
            return false;
    }
}

}  // namespace

void row_layout_to_native(const row_map& map, const void* sql, void* native) {
    std::memset(native, 0, static_cast<size_t>(map.native_length));
    copy_fields(map, static_cast<const char*>(sql), static_cast<char*>(native));
}

void row_layout_merge_native(const row_map& map, const void* sql, void* native) {
    copy_fields(map, static_cast<const char*>(sql), static_cast<char*>(native));
}

int row_layout_overflow(const row_map& map, const void* native) {
    const char* row = static_cast<const char*>(native);
    int first = 0;
    for (size_t i = 0; i < map.count; ++i) {
        const row_field& f = map.fields[i];
        if (!carried(f)) continue;
        // Starts at the first entry without SQL room: with 10 SQL entries that is index 10,
        // reported as entry 11.
        for (int e = f.sql_count; e < f.native_count; ++e) {
            if (entry_holds_data(f.kind, row + f.native + e * f.width, f.width)) {
                if (first == 0 || e + 1 < first) first = e + 1;
                // Later entries of this field can't lower the result, but another field still can,
                // so the outer loop goes on.
                break;
            }
        }
    }
    return first;
}

bool row_layout_to_sql(const row_map& map, const char* table, const void* native, void* sql) {
    char* out = static_cast<char*>(sql);
    // Cleared before the check, so a refused record leaves an empty row instead of old contents.
    std::memset(out, 0, static_cast<size_t>(map.sql_length));
    if (const int entry = row_layout_overflow(map, native)) {
        // The room shown is that of the last narrower field in the map, which fits the message
        // when the narrower fields share one count.
        int room = 0;
        for (size_t i = 0; i < map.count; ++i)
            if (carried(map.fields[i]) && map.fields[i].sql_count < map.fields[i].native_count)
                room = map.fields[i].sql_count;
        fpopmsg("sql_row_no_room", table, entry, room);
        // Set after the pop-up, so the caller finds this status whatever the pop-up did to
        // errcode.
        errcode = DBI_ERROR;
        return false;
    }
    const char* in = static_cast<const char*>(native);
    for (size_t i = 0; i < map.count; ++i) {
        const row_field& f = map.fields[i];
        if (!carried(f)) continue;
        for (int e = 0; e < f.sql_count; ++e)
            copy_entry(f.kind, out + f.sql + e * f.width, in + f.native + e * f.width, f.width);
    }
    return true;
}
