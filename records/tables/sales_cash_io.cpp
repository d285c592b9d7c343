/*
 * Passes record calls for cash and refund rows through the layout helpers, whose callbacks receive
 * a row pointer and a length and issue the actual table call. The named reads differ in mode, key
 * number and set of extension tables, and all but the scan by file number end in one common
 * routine. With an extension struct, that routine marks the extension tables just before the
 * extended call on the file chosen by the refund flag; without one the handle alone is used. The
 * write and the rewrite then bring the history summary of a cash row up to date and keep their own
 * errcode.
 */
#include "records/tables/sales_cash_io.h"

#include "platform/base/globals.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "records/tables/cash_history.h"
#include "records/tables/layout_calls.h"
#include "table_modules/row_layouts.h"

namespace {

// Which extension tables an extended call takes along.
enum class marks { full, keyed, short_set };

int file_of(int refund) { return refund ? SLREFD_FILE : SLCASH_FILE; }

// The cases narrow downwards for cash: full alone can add 882, full and keyed share the rest, and
// short_set stops before 902, 990 and 1158. For refunds full and keyed mark the same two tables
// and short_set none.
void mark(int refund, marks set) {
    if (refund) {
        if (set == marks::short_set) return;
        FXMarkColumns(SLREFD_FILE, 903);   // slrefde.m
        FXMarkColumns(SLREFD_FILE, 991);   // slrefdmc.m
        return;
    }
    if (set == marks::full && using_da0688()) FXMarkColumns(SLCASH_FILE, 882);  // slcashb.m
    if (using_da0460()) FXMarkColumns(SLCASH_FILE, 536);                       // slcasha.m
    if (using_da0460_da0525()) FXMarkColumns(SLCASH_FILE, 936);                // slcashw.m
    FXMarkColumns(SLCASH_FILE, 489);                                           // slcashpt.m
    if (set == marks::short_set) return;
    FXMarkColumns(SLCASH_FILE, 902);   // slcashe.m
    FXMarkColumns(SLCASH_FILE, 990);   // slcashmc.m
    FXMarkColumns(SLCASH_FILE, 1158);  // slcashdmc.m
}

// The mode comes in two forms because ARead takes the number and FileReadx the letter, so callers
// must pass a matching pair: 1 D, 2 N, 3 P, 4 F, 5 L. With x null, mode_letter, refund and set
// have no effect.
void read(int handle, int mode, char mode_letter, char* key, int keyno, int lock, void* record, void* x, int refund,
          marks set) {
    layout_read(cash_layout, record, [&](void* row, int length) {
        if (!x) {
            ARead(handle, mode, key, keyno, lock, row, length);
            return;
        }
        mark(refund, set);
        FileReadx(file_of(refund), -1, handle, mode_letter, keyno, key, lock, row, x, 0, length, SLCASH_X_SIZE);
    });
}

// After a cash row is written, its history summary follows it; the write's
// status stays the caller's.
void keep_history(const void* record, int refund) {
    // The test reads the global left by the write, so no other table call may come between the
    // write and this one.
    if (refund || errcode < 0) return;
    const int status = errcode;
    slcashh_store(record);
    errcode = status;
}

}  // namespace

void slcash_read(int handle, char* key, int lock, void* record, void* x, int refund) {
    read(handle, 1, 'D', key, 1, lock, record, x, refund, marks::full);
}
void slcash_read_next(int handle, char* key, int lock, void* record, void* x, int refund) {
    read(handle, 2, 'N', key, 1, lock, record, x, refund, marks::full);
}
void slcash_read_key(int handle, char* key, int keyno, int lock, void* record, void* x, int refund) {
    read(handle, 1, 'D', key, keyno, lock, record, x, refund, marks::keyed);
}
void slcash_read_key_next(int handle, char* key, int keyno, int lock, void* record, void* x, int refund) {
    read(handle, 2, 'N', key, keyno, lock, record, x, refund, marks::keyed);
}
void slcash_read_prev(int handle, char* key, int lock, void* record, void* x) {
    read(handle, 3, 'P', key, 1, lock, record, x, 0, marks::short_set);
}
void slcash_read_first(int handle, char* key, int lock, void* record, void* x) {
    read(handle, 4, 'F', key, 1, lock, record, x, 0, marks::short_set);
}
void slcash_read_last(int handle, char* key, int lock, void* record, void* x) {
    read(handle, 5, 'L', key, 1, lock, record, x, 0, marks::short_set);
}
void slcash_read_key_prev(int handle, char* key, int keyno, int lock, void* record, void* x) {
    read(handle, 3, 'P', key, keyno, lock, record, x, 0, marks::short_set);
}
void slcash_read_key_first(int handle, char* key, int keyno, int lock, void* record, void* x) {
    read(handle, 4, 'F', key, keyno, lock, record, x, 0, marks::short_set);
}
void slcash_read_key_last(int handle, char* key, int keyno, int lock, void* record, void* x) {
    read(handle, 5, 'L', key, keyno, lock, record, x, 0, marks::short_set);
}

void slcash_file_read_next(char* key, void* record, void* x, int refund) {
    layout_read(cash_layout, record, [&](void* row, int) {
        // The table is addressed by file number with handle -1, and both lengths are passed as 0,
        // so the length layout_read offers is not used.
        FileReadx(file_of(refund), 0, -1, 'N', 1, key, 0, row, x, -1, 0, 0);
    });
}

void slcash_write(int handle, const void* record, const void* x, int refund) {
    layout_write(cash_layout, FileName(file_of(refund)), record, [&](const void* row, int length) {
        if (!x) {
            AWrite(handle, row, length, 1);
            return;
        }
        // A new cash row is marked as keyed and so leaves 882 out even with DA0688 on; the rewrite
        // marks full and takes it along.
        mark(refund, marks::keyed);
        FileWritex(file_of(refund), -1, handle, row, x, 1, length, SLCASH_X_SIZE);
    });
    keep_history(record, refund);
}

// Does not call keep_history, so a row added this way gets no summary from this call.
void slcash_write0(int handle, const void* record, const void* x) {
    layout_write(cash_layout, FileName(SLCASH_FILE), record, [&](const void* row, int length) {
        if (!x) {
            AWrite(handle, row, length, 0);
            return;
        }
        mark(0, marks::short_set);
        FileWritex(SLCASH_FILE, -1, handle, row, x, 0, length, SLCASH_X_SIZE);
    });
}

void slcash_rewrite(int handle, const void* record, const void* x, int refund) {
    layout_write(cash_layout, FileName(file_of(refund)), record, [&](const void* row, int length) {
        if (!x) {
            ARewrite(handle, row, length, 1);
            return;
        }
        mark(refund, marks::full);
        FileRewritex(file_of(refund), -1, handle, row, x, nullptr, length, SLCASH_X_SIZE);
    });
    keep_history(record, refund);
}

int slcash_convert(int direction, void* sql, void* native) {
    // Any direction other than 0 takes the second branch, where native becomes the source and sql
    // the destination.
    if (direction == 0)
        row_layout_to_native(cash_layout, sql, native);
    else
        row_layout_to_sql(cash_layout, cash_layout.table, native, sql);
    return 1;
}
