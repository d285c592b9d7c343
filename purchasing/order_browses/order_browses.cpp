#include "purchasing/order_browses/order_browses.h"

// not built yet
int po_browse_orders(char*, int, const char*, const char*) { return 1; }
// not built yet
int po_browse_orders_of_type(char*, int, const char*, const char*, const char*) { return 1; }
// not built yet
int po_browse_orders_by_number_all(int, const char*, void*) { return 1; }
// not built yet
int po_browse_orders_by_supplier_all(int, const char*, void*) { return 1; }
// not built yet
int po_browse_orders_by_alpha_all(int, const char*, void*) { return 1; }
// not built yet
int po_line_browse(char*, int, const char*, const char*) { return 1; }
// not built yet
int po_product_browse(int, char*, void*) { return 1; }
// not built yet
int po_line_item_browse(char*, char*) { return 1; }
// not built yet
int po_project_choose(const char*, char*) { return 0; }
