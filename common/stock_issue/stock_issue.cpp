// The stock issue's entry: the checks and cuts of the request, the choice
// between the automatic issue, the clerk's choice and the issue without a
// queue, and the posting of what was issued.
#include "common/stock_issue/stock_issue.h"

#include "platform/base/globals.h"

// not built yet
double fifo_issue(char, char*, int, stock_row&, double, const char*, const char*, const char*, const char*,
                  const char*, const char*, char*, const char*, int* failure, const char*) {
    if (failure) *failure = 0;
    errcode = -1;
    return 0;
}

