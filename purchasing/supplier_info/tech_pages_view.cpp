#include "purchasing/supplier_info/tech_pages_view.h"

#include "platform/db/dbi.h"

// not built yet
void potech_show(const stock_row&, const pohead_row&) {}
// not built yet
int potech_line_choose(const pohead_row&, const potech_line_list&, int, const char*) { return 1; }
// not built yet
int potech_pages_view(const stock_row&) { return DBI_ERROR; }
