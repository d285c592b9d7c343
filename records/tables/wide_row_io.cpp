/*
 * Moves wide rows between a caller's native record and a table already open by handle. Each dbi
 * call is passed to the layout layer as a lambda, which gets the row buffer and length to use and
 * leaves its status in errcode. The layout call's own result goes back to the caller.
 */
#include "records/tables/wide_row_io.h"

#include <cstring>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/tables/layout_calls.h"
#include "table_modules/row_layouts.h"

bool wide_row_convert(int to_sql, void* sql, void* native) {
    if (to_sql) return row_layout_to_sql(wide_row_layout, wide_row_layout.table, native, sql);
    // Widening reports no result, so this direction answers true.
    row_layout_to_native(wide_row_layout, sql, native);
    return true;
}

int wide_row_read_next(int handle, char* key, int lock, void* native) {
    const int status = layout_read(wide_row_layout, native, [&](void* row, int length) {
        errcode = dbi_read(handle, DBI_NEXT, key, 1, lock, row, length);
    });
    // Past the last row the caller's loop must not see the row before it.
    if (status < 0) std::memset(native, 0, WIDE_ROW_NATIVE_LENGTH);
    // Stored again so that errcode and the returned value agree.
    return errcode = status;
}

int wide_row_read_equal(int handle, char* key, int lock, void* native) {
    return layout_read(wide_row_layout, native, [&](void* row, int length) {
        errcode = dbi_read(handle, DBI_EQUAL, key, 1, lock, row, length);
    });
}

int wide_row_write(int handle, const void* native) {
    return layout_write(wide_row_layout, wide_row_layout.table, native, [&](const void* row, int length) {
        errcode = dbi_write(handle, row, length, 0);
    });
}
