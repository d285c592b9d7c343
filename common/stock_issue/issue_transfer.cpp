// The receiving side of a transfer issue: the quantity taken from the
// source is received at once into the destination warehouse's queue.
#include "common/stock_issue/issue_internal.h"
#include "platform/base/globals.h"

// not built yet
double issue_receive(char, const issue_transfer&) {
    errcode = -1;
    return 0;
}
