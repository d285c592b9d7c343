// A record source for browse_records over rows a program holds in memory,
// for browses of rows that are worked out rather than read from a table.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// The position of a browse over rows, a vector of entries that each have a
// text key and a row, held in ascending key order by the caller. The rows
// must outlive the browse.
template <class Entry>
struct br_memory {
    const std::vector<Entry>* rows = nullptr;
    long next = 0;   // the row a forward read gives
    long prev = -1;  // the row a backward read gives
};

// The br_read_fn of a br_memory (data): mode 1 finds the entry whose key
// equals the text in key (up to key_length or its NUL), or answers MISSING
// with the position left where that key would stand; 2 next, 3 previous, 4
// first, 5 last (ENDFILE past either end); another mode answers DBI_ERROR.
// A found entry's row is copied into row (at most row_length bytes) and its
// key into key (key_length characters and a NUL). errcode is not touched.
template <class Entry>
int br_memory_read(int mode, char* key, int key_length, void* row, int row_length, void* data) {
    br_memory<Entry>& s = *static_cast<br_memory<Entry>*>(data);
    const std::vector<Entry>& rows = *s.rows;
    const long n = static_cast<long>(rows.size());
    long at = -1;
    switch (mode) {
        case 1: {
            const std::string wanted(key, strnlen(key, key_length));
            long i = 0;
            while (i < n && rows[i].key.compare(0, wanted.size(), wanted) < 0) ++i;
            if (i < n && rows[i].key == wanted) {
                at = i;
                break;
            }
            s.next = i;
            s.prev = i - 1;
            return MISSING;
        }
        case 2: at = s.next; break;
        case 3: at = s.prev; break;
        case 4: at = 0; break;
        case 5: at = n - 1; break;
        default: return DBI_ERROR;
    }
    if (at < 0 || at >= n) return ENDFILE;
    s.next = at + 1;
    s.prev = at - 1;
    std::memcpy(row, &rows[at].row, std::min<size_t>(row_length, sizeof rows[at].row));
    std::snprintf(key, key_length + 1, "%s", rows[at].key.c_str());
    return 0;
}
