// Inside the record I/O of the tables with two row layouts: one table call
// made with the row of the layout in use. The back end is asked at every
// call (Ansisql); scratch rows live for one call.
#pragma once
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/tables/row_layout.h"

// A scratch SQL row: cleared, and long enough for either layout, so that a
// call that takes its length from the table's description never runs past
// it.
inline std::vector<char> layout_scratch(const row_map& map) {
    return std::vector<char>(static_cast<size_t>(map.native_length > map.sql_length ? map.native_length : map.sql_length));
}

// A read: natively call(record, native length) straight into the caller's
// record; under the SQL back end call(scratch, SQL length) into a cleared
// scratch row that, when the call succeeded, becomes the caller's record
// (row_layout_to_native). A failed read leaves the record untouched. The
// table call's status stays in errcode and is returned.
template <class Call>
int layout_read(const row_map& map, void* record, Call call) {
    if (!Ansisql()) {
        call(record, map.native_length);
        return errcode;
    }
    std::vector<char> sql = layout_scratch(map);
    call(static_cast<void*>(sql.data()), map.sql_length);
    const int status = errcode;
    if (status >= 0) row_layout_to_native(map, sql.data(), record);
    return errcode = status;
}

// A write or rewrite: natively call(record, native length); under the SQL
// back end the record is converted first (row_layout_to_sql, which refuses
// a record that does not fit: nothing is written and errcode is DBI_ERROR)
// and call(scratch, SQL length) made. The status stays in errcode and is
// returned.
template <class Call>
int layout_write(const row_map& map, const char* table, const void* record, Call call) {
    if (!Ansisql()) {
        call(record, map.native_length);
        return errcode;
    }
    std::vector<char> sql = layout_scratch(map);
    if (!row_layout_to_sql(map, table, record, sql.data())) return errcode;
    call(static_cast<const void*>(sql.data()), map.sql_length);
    return errcode;
}
