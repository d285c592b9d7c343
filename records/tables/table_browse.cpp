#include "records/tables/table_browse.h"

#include <algorithm>
#include <cstring>

#include "platform/screen/browse.h"
#include "records/access/record_access.h"

namespace {

struct table_source {
    int handle;
    int keyno;
};

// The record source of the browse: a positional read writes the whole key
// found (and its NUL) into a buffer of its own, of which the browse takes
// its key length.
int read_table(int mode, char* key, int key_length, void* row, int row_length, void* data) {
    const table_source* source = static_cast<const table_source*>(data);
    char work[256] = {};
    const size_t length = std::min<size_t>(static_cast<size_t>(key_length), sizeof work - 1);
    std::memcpy(work, key, length);
    const int status = ARead(source->handle, mode, work, source->keyno, 0, row, row_length);
    if (status >= 0) std::memcpy(key, work, length);
    return status;
}

}  // namespace

int table_browse(int handle, int keyno, char* key, int key_length, void* row, int row_length, int columns) {
    table_source source{handle, keyno};
    return browse_records(columns, read_table, &source, key, key_length, row, row_length);
}
