// The small reservation services that the stock issue and the allocation
// share when they take stock reserved for a project: the lock prompt of a
// reservation row, the audit row of a taking, and the lowering of the
// product's reserved total.
#pragma once

struct stock_row;

// Called after a read with lock: 1 when errcode is not LOCKED (go on).
// Otherwise, in a screen run, the pop-up list of message with key_text,
// keys 1 and 9: -1 for key 1 (abandon), 0 for any other (read again). In a
// run without pop-ups (the stock settings' run mode 2 or more) 0 after a
// pause of a second, until about a minute has passed: then message goes to
// the run log and the answer is -1. errcode is kept.
int fifo_lock_prompt(const char* message, const char* key_text);

// Writes one reservation audit row (strsvaud.m of STFILESDD) with the
// user: the audit key (project, layer key, date and time), the layer's
// batch, the other project (for stolen stock the project the stock was
// taken for), the reserved quantity after and before, the mode and the
// reference of the movement and the name of the writing routine. A row of
// the same key (within the same second) gets the new quantity after.
// -1 when written, 0 when the table cannot be opened or the write fails.
int fifo_resv_audit_write(const char* audit_key, const char* batch, const char* other_project, double after,
                          double before, const char* mode, const char* reference, const char* writer);

// Lowers the product's reserved total (stockrv.m) by qty, its row read
// with lock through fifo_lock_prompt ("stkrs_rec_locked"). -1 when done or
// for a qty of 0 or less; 0 when the row is missing, the clerk abandons or
// the rewrite fails.
int fifo_stockrv_reduce(const stock_row& stock, double qty);
