#include "purchasing/order_browses/line_item_browse.h"

#include <cstdio>

#include "platform/db/dbi.h"

// not built yet
int powh_contract_setup(int, const char*) { return DBI_ERROR; }
// not built yet
bool powh_contract_mode() { return false; }
// not built yet
int powh_product_browse(char*, char*, const char*, const char*) { return POWH_LEFT; }
// not built yet
int powh_browse_state(int) { return 0; }
// not built yet
void powh_allow_products(int) {}
// not built yet
void powh_allow_services(int) {}
// not built yet
void powh_allow_comments(int) {}
// not built yet
void powh_allow_user_comments(int) {}
// not built yet
void powh_ask_warehouse(int) {}
// not built yet
void powh_browse_reset() {}
// not built yet
bool pousc_browse(char*) { return false; }

char* supp_comm_key(char* out, const char* supplier, const char* user, const char* code) {
    std::snprintf(out, 23, "%-8.8s%-8.8s%-6.6s", supplier ? supplier : "", user ? user : "", code ? code : "");
    return out;
}
