// vstr_poord: the start of a run and the cycle of one order through the
// number screen, the header screens, line entry and the finish.
#include "common/startup/programs.h"
#include "common/startup/startup.h"
#include "platform/base/globals.h"
#include "purchasing/order_entry/po_entry_internal.h"

int poord_next_number(int, char* number) {
    // not built yet
    number[0] = '\0';
    return 0;
}

poord_finish_check poord_finish_checks(const pohead_row&, double, double, const char*, int) {
    // not built yet
    poord_finish_check c;
    c.refusal = "buyer_not_set";
    return c;
}

void poord_order_totals(int, const char*, int, int, double* order_total, double* local_total) {
    // not built yet
    *order_total = 0;
    *local_total = 0;
}

void poord_set_line_entry(poord_lines_fn) {}
void poord_set_header_keys(poord_header_key_fn) {}
void poord_set_instant_print(poord_print_fn) {}
int poord_instant_print(poord_run&, const char*) { return 0; }  // not built yet
void poord_set_switch_hooks(const poord_switch_hooks&) {}

int vstr_poord(program_params) { program_not_built("vstr_poord"); }
