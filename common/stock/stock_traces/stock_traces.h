// The allocation and on-order traces: while the environment variable
// ALLOC_DIAG (ONO_DIAG) is YES, every change a program makes to a stock
// record's allocated (on-order) quantity is appended as one text line to
// the trace file "diagnost" ("onodiag") of the work directory, so that a
// site can find where such a quantity went wrong.
//
// A line: "E" when the resulting quantity is below 0, else "="; the stock
// key; date and time; the old quantity and the second one (the new
// quantity of an assignment, the change of a modification), each "%25.18f";
// "Ass" or "Mod"; the routine; the application; which quantity (1 the
// allocated or on-order quantity, 2 the special allocations).
#pragma once

struct stock_row;

// 1 when ALLOC_DIAG is YES, else 0; read at the first call, kept for the run.
int alloc_diag_on();
// 1 when ONO_DIAG is YES, else 0; read at the first call, kept for the run.
int ono_diag_on();
// Forgets the two switches kept (the next call reads its variable again).
void diag_switches_forget();

// Appends one line to "diagnost" (created when missing) and closes it
// again, so that several programs can append in turn. assignment non-zero
// makes second the new quantity, else the change. The callers ask
// alloc_diag_on first. A file that cannot be written is passed over.
void alloc_diag_write(const stock_row& stock, const char* routine, const char* application, int quantity_number,
                      int assignment, double old_qty, double second);
// The same for "onodiag".
void ono_diag_write(const stock_row& stock, const char* routine, const char* application, int quantity_number,
                    int assignment, double old_qty, double second);
