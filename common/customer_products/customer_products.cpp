#include "common/customer_products/customer_products.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
int custinf_main(char, const char*, const char*) { errcode = DBI_ERROR; return 0; }
// not built yet
int custinf_browse_product_order(char*) { errcode = DBI_ERROR; return 0; }
// not built yet
int custinf_browse_customer_order(const char*, char*) { errcode = DBI_ERROR; return 0; }
// not built yet
int custinf_browse_by_product(char*) { errcode = DBI_ERROR; return 0; }
// not built yet
int custinf_browse_by_customer(const char*, char*) { errcode = DBI_ERROR; return 0; }
// not built yet
bool custinf_count_held_price(char*) { errcode = DBI_ERROR; return true; }
// not built yet
void custinf_lastprices_delete(const char*) { errcode = DBI_ERROR; }
// not built yet
double custinf_stock_cost(const char*, const char*) { return 0; }
