#include "common/order_browses/order_browses.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
void order_browse_set_mode(const char*) {}
// not built yet
char order_browse_mode() { return ' '; }
// not built yet
int order_browse(char*, int) { errcode = DBI_ERROR; return 1; }
// not built yet
int order_browse_by_number(int, char*, char*) { errcode = DBI_ERROR; return 1; }
// not built yet
int order_browse_by_customer(int, char*, char*) { errcode = DBI_ERROR; return 1; }
// not built yet
int order_browse_by_alpha(int, char*, char*) { errcode = DBI_ERROR; return 1; }
// not built yet
int order_browse_by_customer_order(int, char*, char*) { errcode = DBI_ERROR; return 1; }
// not built yet
int order_browse_by_invoice(int, char*) { errcode = DBI_ERROR; return 1; }
// not built yet
int order_browse_select(const char*) { return 0; }
// not built yet
void order_browse_sql_filter(int, const char*) { errcode = DBI_ERROR; }
// not built yet
int order_browse_invoice_load(int, int) { errcode = DBI_ERROR; return -1; }
// not built yet
int product_browse_stock(int, char*, int) { errcode = DBI_ERROR; return 1; }
// not built yet
int product_browse_menu(const char*, char*) { errcode = DBI_ERROR; return 1; }
// not built yet
int product_browse_free_stock(int, char*, char*) { errcode = DBI_ERROR; return 1; }
