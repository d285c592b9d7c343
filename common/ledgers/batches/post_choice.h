// The cash-book posting choice: whether a posting run goes out as one
// batch or item by item.
#pragma once
#include <cstdio>

// Asks on form "post_method_cb" (sl/cb_posting_method) for 'B' (batch) or
// 'I' (item by item), showing date with its period and year; the clerk
// cannot leave the question without one of them. With check_first the
// period and year (3 bytes each) are first taken from the financial
// calendar; a date outside it answers 0 without asking. With 'B' and
// restart, *posting_file is closed, the file at path removed and opened
// again empty for writing; *posting_file is the new file, null with
// errcode -1 when it cannot be opened. -1 for a batch, else 0. The
// application context is the caller's again afterwards.
int cb_post_method_ask(const char* date, const char* path, char* period, char* year, std::FILE** posting_file,
                       int restart, int check_first);
