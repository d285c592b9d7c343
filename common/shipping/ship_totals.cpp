// Shipping totals, the print-run prompt, the ship-note rule of invoicing
// and the pseudo warehouse "ds".
#include "common/shipping/ship_totals.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

namespace {
ship_line_selected_fn line_selected = nullptr;
ship_pages_valid_fn pages_valid = nullptr;
}  // namespace

void ship_set_line_selected(ship_line_selected_fn fn) { line_selected = fn; }
void ship_set_pages_valid(ship_pages_valid_fn fn) { pages_valid = fn; }

// not built yet
bool ship_ds_pseudo_wh(const char*) { return false; }
// not built yet
long ship_totals_calc(const char*, long, long* packages, double* weight) {
    if (packages) *packages = 0;
    if (weight) *weight = 0;
    errcode = DBI_ERROR;
    return -1;
}
// not built yet
long ship_totals_order(const char*, long* packages, double* weight) {
    if (packages) *packages = 0;
    if (weight) *weight = 0;
    errcode = DBI_ERROR;
    return -1;
}
// not built yet
int ship_pagedef_prompt(int, const char*, char*, char*, char*, char*, bool*, double*, int) { return 1; }
// not built yet
bool ship_note_allows_invoice(const char*) { return false; }
