// The browse over a table of the database runtime: a record source that
// reads through dbi_read.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/db/dbi.h"
#include "platform/screen/browse.h"

namespace {

struct table_source {
    int handle = -1;
    int index = 1;
    // dbi_read writes the whole key of the table and a NUL, which may be
    // longer than the part the browse compares.
    std::array<char, 1024> key{};
};

int table_read(int mode, char* key, int key_length, void* row, int row_length, void* data) {
    table_source& t = *static_cast<table_source*>(data);
    const size_t n = std::min(static_cast<size_t>(key_length), t.key.size() - 1);
    t.key.fill('\0');
    std::memcpy(t.key.data(), key, n);
    const int rc = dbi_read(t.handle, mode, t.key.data(), t.index, 0, row, row_length);
    if (rc < 0) return rc;
    if (mode == DBI_EQUAL) {
        // The key of an equal read is the one given: as the runtime reads
        // it, its text ends at the first NUL and the rest counts as blanks.
        char* end = static_cast<char*>(std::memchr(t.key.data(), '\0', n));
        if (end) std::fill(end, t.key.data() + n, ' ');
    }
    std::memcpy(key, t.key.data(), n);
    return rc;
}

}  // namespace

int browse(int columns, int handle, char* key, int key_length, int index, void* row, int row_length) {
    table_source t;
    t.handle = handle;
    t.index = index;
    return browse_records(columns, table_read, &t, key, key_length, row, row_length);
}
