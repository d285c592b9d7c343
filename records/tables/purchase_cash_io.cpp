/*
 * Reads and writes purchase cash rows by handle, and in one scan by slot, with the layout
 * conversion wrapped around each call. The public functions fix the mode, key number or write flag
 * and hand over to a few helpers, which pass the table call as a lambda to layout_read or
 * layout_write. Those two choose the row and the length the lambda gets and leave the outcome in
 * errcode, which callers must test because nothing is returned.
 */
#include "records/tables/purchase_cash_io.h"

#include "platform/base/globals.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/tables/layout_calls.h"
#include "table_modules/row_layouts.h"

namespace {

// mode is 1 equal, 2 next, 3 previous, 4 first or 5 last. length is 1814 natively and 1256 under
// the SQL back end, so it matches the row the lambda is given.
void aread(int handle, int mode, char* key, int keyno, int lock, void* record) {
    layout_read(purchase_cash_layout, record,
                [&](void* row, int length) { ARead(handle, mode, key, keyno, lock, row, length); });
}

// Takes the mode as a letter, unlike aread. The table is addressed by handle with slot -1. Only
// record is converted; x goes to the call directly, with the same size under both back ends.
void readx(int handle, char mode, char* key, int keyno, int lock, void* record, void* x) {
    layout_read(purchase_cash_layout, record, [&](void* row, int length) {
        FXMarkColumns(PLCASH_FILE, -1);
        FileReadx(PLCASH_FILE, -1, handle, mode, keyno, key, lock, row, x, 0, length, PLCASH_X_SIZE);
    });
}

void awrite(int handle, const void* record, int flag) {
    layout_write(purchase_cash_layout, purchase_cash_layout.table, record,
                 [&](const void* row, int length) { AWrite(handle, row, length, flag); });
}

}  // namespace

void plcash_read(int handle, char* key, int lock, void* record) { aread(handle, 1, key, 1, lock, record); }
void plcash_read_next(int handle, char* key, int lock, void* record) { aread(handle, 2, key, 1, lock, record); }
void plcash_read_prev(int handle, char* key, int lock, void* record) { aread(handle, 3, key, 1, lock, record); }
void plcash_read_first(int handle, char* key, int lock, void* record) { aread(handle, 4, key, 1, lock, record); }
void plcash_read_last(int handle, char* key, int lock, void* record) { aread(handle, 5, key, 1, lock, record); }

void plcash_read_d(int handle, char* key, int keyno, int lock, void* record) {
    aread(handle, 1, key, keyno, lock, record);
}
void plcash_read_n(int handle, char* key, int keyno, int lock, void* record) {
    aread(handle, 2, key, keyno, lock, record);
}
void plcash_read_p(int handle, char* key, int keyno, int lock, void* record) {
    aread(handle, 3, key, keyno, lock, record);
}
void plcash_read_f(int handle, char* key, int keyno, int lock, void* record) {
    aread(handle, 4, key, keyno, lock, record);
}
void plcash_read_l(int handle, char* key, int keyno, int lock, void* record) {
    aread(handle, 5, key, keyno, lock, record);
}

void plcash_readx(int handle, char* key, int lock, void* record, void* x) { readx(handle, 'D', key, 1, lock, record, x); }
void plcash_readx_next(int handle, char* key, int lock, void* record, void* x) {
    readx(handle, 'N', key, 1, lock, record, x);
}
void plcash_readx_d(int handle, char* key, int keyno, int lock, void* record, void* x) {
    readx(handle, 'D', key, keyno, lock, record, x);
}
void plcash_readx_n(int handle, char* key, int keyno, int lock, void* record, void* x) {
    readx(handle, 'N', key, keyno, lock, record, x);
}

void plcash_scan_slot0(int file, char* key, void* record, void* x) {
    // Any other file is read without conversion, and x is left alone.
    if (file != PLCASH_FILE) {
        FileRead(file, 0, 'N', 1, key, 0, record, 1);
        return;
    }
    // Here the slot is 0 and the handle -1, and both lengths are passed as 0, so the length
    // offered by layout_read is ignored. The scratch row has room for the longer layout, 1814
    // bytes.
    layout_read(purchase_cash_layout, record,
                [&](void* row, int) { FileReadx(PLCASH_FILE, 0, -1, 'N', 1, key, 0, row, x, 1, 0, 0); });
}

void plcash_write(int handle, const void* record) { awrite(handle, record, 1); }
void plcash_write_flag0(int handle, const void* record) { awrite(handle, record, 0); }

void plcash_writex(int handle, const void* record, const void* x) {
    layout_write(purchase_cash_layout, purchase_cash_layout.table, record, [&](const void* row, int length) {
        // Marking sits inside the lambda, so a record refused by the conversion marks nothing and
        // writes neither the row nor x.
        FXMarkColumns(PLCASH_FILE, -1);
        FileWritex(PLCASH_FILE, -1, handle, row, x, 1, length, PLCASH_X_SIZE);
    });
}

void plcash_rewrite(int handle, const void* record) {
    layout_write(purchase_cash_layout, purchase_cash_layout.table, record,
                 [&](const void* row, int length) { ARewrite(handle, row, length, 1); });
}

void plcash_rewritex(int handle, const void* record, const void* x) {
    layout_write(purchase_cash_layout, purchase_cash_layout.table, record, [&](const void* row, int length) {
        FXMarkColumns(PLCASH_FILE, -1);
        FileRewritex(PLCASH_FILE, -1, handle, row, x, nullptr, length, PLCASH_X_SIZE);
    });
}

// Converts without asking the back end. The result of the conversion to SQL is dropped, so a
// refusal shows only in errcode and in the cleared SQL row.
void plcash_layout(int direction, void* sql, void* native) {
    if (direction == 1)
        row_layout_to_sql(purchase_cash_layout, purchase_cash_layout.table, native, sql);
    else
        row_layout_to_native(purchase_cash_layout, sql, native);
}
