#include "common/project_costs/project_costs.h"

#include <cstring>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

void prcost_expense_codes(char*, char*, char*, char*) {}  // not built yet
const char* prcost_item_expense_code(char, const char*) { return ""; }  // not built yet
void prcost_lists_init() {}  // not built yet
void prcost_lists_free() {}  // not built yet
ll_list* prcost_list_layer() { return nullptr; }  // not built yet
ll_list* prcost_list_move() { return nullptr; }  // not built yet
void prcost_add_movement(const stquepr_row&, stock_settings&) {}  // not built yet
int prcost_list_add(ll_list*, const char*, const char*, const char*, double) { return 0; }  // not built yet
int prcost_post_list(int, char, ll_list*, const char*, stprtr_row&) {  // not built yet
    errcode = DBI_ERROR;
    return 0;
}
void stprtr_init(char, const char*, stprtr_row& out) { std::memset(&out, 0, sizeof out); }  // not built yet
int stprtr_next_seq(const char*, const char*) {  // not built yet
    errcode = DBI_ERROR;
    return -1;
}
int stprtr_write_next(stprtr_row&, int) {  // not built yet
    errcode = DBI_ERROR;
    return 0;
}
void prcost_set_pbom_post(prcost_pbom_post_fn) {}  // not built yet
