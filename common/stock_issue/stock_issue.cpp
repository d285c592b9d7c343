// The stock issue's entry: the checks and cuts of the request, the choice
// between the automatic issue, the clerk's choice and the issue without a
// queue, and the posting of what was issued.
#include "common/stock_issue/stock_issue.h"

#include "platform/base/globals.h"

double fifo_alloc_adjust = 0;

// not built yet
double fifo_issue(char, char*, int, stock_row&, double, const char*, const char*, const char*, const char*,
                  const char*, const char*, char*, const char*, int* failure, const char*) {
    if (failure) *failure = 0;
    errcode = -1;
    return 0;
}

// not built yet
double fifo_issue_queue(char, const char*, int, stock_row&, double, const char*, const char*, const char*,
                        const char*, const char*, const char*, const char*, const char*, const char*, int*,
                        const char*) {
    errcode = -1;
    return 0;
}

// not built yet
bool stque_read(int, const char*, stque_row&, stque_ext&, int) { return errcode = -1, false; }
// not built yet
bool stque_read_next(int, stque_row&, stque_ext&, int) { return errcode = -1, false; }
// not built yet
bool stque_read_prev(int, stque_row&, stque_ext&, int) { return errcode = -1, false; }
// not built yet
void stque_attr_fill(const stque_row&, stque_ext&) {}

// not built yet
int fifo_issue_stock_update(char, int, stock_row&, const char*, double, const char*, int*, double, const char*,
                            double) {
    errcode = -1;
    return -1;
}

// not built yet
double fifo_issue_unqueued(char, const char*, int, stock_row&, double, const char*, const char*, const char*,
                           const char*, const char*, int*, const char*) {
    errcode = -1;
    return 0;
}

// not built yet
void fifo_warn_reduced(const stock_row&, double, double) {}
