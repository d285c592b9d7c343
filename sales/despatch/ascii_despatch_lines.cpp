// The despatch of one line of an ASCII despatch run, through the line
// despatch of every mode.
#include "sales/despatch/ascii_despatch.h"

#include "platform/base/globals.h"

// not built yet
int ascii_despatch_line(const ascii_line_order&, opdet_row&, opdet_x&, double, double) {
    errcode = -1;
    return -1;
}
