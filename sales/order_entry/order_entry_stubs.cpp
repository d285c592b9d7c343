// Entry points of sales order entry that are still being built.
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/screen/screen.h"
#include "sales/order_entry/order_entry.h"

namespace {
opdet_enter_lines_fn line_entry = nullptr;
}

void opord_set_line_entry(opdet_enter_lines_fn fn) { line_entry = fn; }

int opdet_enter_lines(order_entry_context* context, int demand_flag) {
    if (line_entry) return line_entry(context, demand_flag);
    fpopmsg("line_entry_not_built");
    return 0;
}

// not built yet
void opord_main(const char*) {
    fpopmsg("program_not_built", "vstr_opord");
    finish(1);
}

// not built yet
bool opord_accept_changes() { return false; }

// not built yet
int opord_lines_legal_tax(const ophead_row&, opheadl_row&, int, const decimals_block&) {
    errcode = -1;
    return 0;
}

// not built yet
int opord_lines_release_flag(int, const char*, char) {
    errcode = -1;
    return 0;
}
