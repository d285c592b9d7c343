// Traces of the allocated and on-order quantities of stock records: with
// the environment variable ALLOC_DIAG (ONO_DIAG) set to "YES", every
// program that changes such a quantity appends one line per change to the
// text file "diagnost" ("onodiag") in the work directory (WORKDD), so that
// a site can find out where a quantity went wrong. The file is opened and
// closed for each line: several programs may append in turn, and every
// line is on disk at once.
//
// A line holds, joined by single blanks: the sign ("E" when the resulting
// quantity is below 0, else "="), the stock key (22), the date (8) and
// time (5), the old quantity and the second quantity (25 wide, 18
// decimals), the kind ("Ass" an assignment, "Mod" a modification), the
// caller's routine (10), its application (20) and the quantity number (1
// the allocated or on-order quantity, 2 the special allocation).
#pragma once

struct stock_row;

// 1 when ALLOC_DIAG (ONO_DIAG) is "YES", else 0; read at the first call
// and kept for the run.
int alloc_diag_on();
int ono_diag_on();

// Appends the line of one change of the record's quantity: an assignment
// (assignment not 0) of second, whose result is second, or a
// modification by second, whose result is old + second. The callers test
// the switch first. errcode is left as it was; a file that cannot be
// written loses the line and nothing else.
void alloc_diag_write(const stock_row& record, const char* routine, const char* application, int quantity,
                      int assignment, double old_quantity, double second);
void ono_diag_write(const stock_row& record, const char* routine, const char* application, int quantity,
                    int assignment, double old_quantity, double second);

