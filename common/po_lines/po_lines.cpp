/*
 * Holds one function pointer for the whole file, installed through a setter, and answers both line
 * calls with a failure: errcode becomes -1 and the result is a null pointer or 0.
 */
#include "common/po_lines/po_lines.h"

#include "platform/base/globals.h"

namespace {
po_ec_line_set_fn ec_line_set = nullptr;
}

// A later call replaces the earlier function, and a null argument puts the pointer back to its
// initial state.
void po_set_ec_line_set(po_ec_line_set_fn fn) { ec_line_set = fn; }

// not built yet
const podet_row* po_line_create(char, const char*, const char*, const stock_row&, const plsupp_row*, pohead_row&,
                                const char*, double, const char*, double, const char*, double, const char*,
                                const char*, int, int, int, int, int, int, char, char, double, double, int,
                                const char*, int, int, const char*, const char*, const void*, const char*,
                                const char*, const void*, const char*, const char*) {
    errcode = -1;
    return nullptr;
}

// not built yet
int po_line_price(poreqd_row&, const poreq_row&, const stock_row&, int, const char*, int, int, const char*, char,
                  char, int, int, const char*, int, int, char, double, double, int) {
    errcode = -1;
    return 0;
}
