/*
 * Moves cross-reference rows between the caller's record and the table, choosing the layout at
 * each call. Both writes go through layout_write, while the read has its own SQL branch because it
 * merges into the record instead of replacing it. Except for the native read, results are taken
 * from errcode, so a refused record gives 0 just as a failed table call does.
 */
#include "records/tables/project_xref_io.h"

#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/tables/layout_calls.h"
#include "table_modules/row_layouts.h"

namespace {

int truth() { return errcode >= 0 ? 1 : 0; }

}  // namespace

int prsx_read(void* record, int lock, int slot, char mode, int keyno, char* key) {
    if (!Ansisql()) return FileRead(PRSX_FILE, slot, mode, keyno, key, lock, record, 0);
    std::vector<char> sql = layout_scratch(project_xref_layout);
    // layout_read would clear the record before converting, and entries 11 to 31 would be lost.
    if (FileRead(PRSX_FILE, slot, mode, keyno, key, lock, sql.data(), 0))
        row_layout_merge_native(project_xref_layout, sql.data(), record);
    return truth();
}

int prsx_rewrite(const void* record, int slot) {
    layout_write(project_xref_layout, FileName(PRSX_FILE), record,
                 [&](const void* row, int) { FileRewrite(PRSX_FILE, slot, row); });
    return truth();
}

int prsx_write(const void* record, int slot, int flag) {
    layout_write(project_xref_layout, FileName(PRSX_FILE), record,
                 [&](const void* row, int) { FileWrite(PRSX_FILE, slot, row, flag); });
    return truth();
}
