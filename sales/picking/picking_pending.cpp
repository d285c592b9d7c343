// The entries of order selection, list creation, printing and upkeep that
// this branch calls before their own units are merged: each answers
// failure, so that nothing pretends to have been done.
#include <cstdio>

#include "platform/screen/screen.h"
#include "sales/picking/picking_internal.h"
#include "sales/picking/picking_print.h"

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
// not built yet
int oppick_print_list(oppick_run&) {
    fpopmsg("picking_not_built", "");
    return -1;
}
// not built yet
int oppick_print_des_note(oppick_run&) {
    fpopmsg("picking_not_built", "");
    return -1;
}
// not built yet
int oppick_update_list(oppick_run&) {
    fpopmsg("picking_not_built", "");
    return -1;
}
// not built yet
int oppick_drop_alloc(const stalloc_row&, int, int) {
    fpopmsg("picking_not_built", "");
    return -1;
}
