// The entries of order selection, list creation, printing and upkeep that
// this branch calls before their own units are merged: each answers
// failure, so that nothing pretends to have been done.
#include <cstdio>

#include "platform/screen/screen.h"
#include "sales/picking/picking_internal.h"

// not built yet
bool oppick_order_pickable(const oppick_run&, const ophead_row&) { return false; }
// not built yet
bool oppick_order_selectable(const oppick_run&, const ophead_row&) { return false; }
// not built yet
int oppick_enter_batch(oppick_run&) { return 1; }
// not built yet
int oppick_get_so(oppick_run&) { return 1; }
// not built yet
int oppick_get_details(oppick_run&) { return 1; }
// not built yet
int oppick_range_screen(oppick_run&) { return 1; }
// not built yet
int oppick_do_create(oppick_run&) {
    fpopmsg("picking_not_built", "");
    return -1;
}
// not built yet
void oppick_seq_text(char* out, int n) { std::snprintf(out, 5, "%04d", n % 10000); }
// not built yet
int oppick_seq_number(const char*) { return -1; }
// not built yet
int oppick_open_queue(oppick_run&) { return 0; }
// not built yet
void oppick_close_queue(oppick_run&) {}
// not built yet
int oppick_del_set(oppick_run&) { return 1; }
// not built yet
int oppick_delete_list(oppick_run&) { return -1; }
// not built yet
int oppick_do_reprint(oppick_run&) {
    fpopmsg("picking_not_built", "");
    return -1;
}
// not built yet
bool oppick_list_in_use(oppick_run&) { return false; }
// not built yet
int oppick_set_list(oppick_run&) { return -5; }
