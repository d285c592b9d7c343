#include "common/back_to_back/b2b_links.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
int b2b_link_write(const char* key, int keyno, const char* sales_key, const char* po_key, const char* required_date,
                   const char* ship_date, const char* received) { errcode = DBI_ERROR; return 0; }

// not built yet
int b2b_link_read_key(const char* key, int keyno, optopo_row* out) { errcode = DBI_ERROR; return 0; }

// not built yet
const char* b2b_link_first(const char* key, int side) { errcode = DBI_ERROR; return nullptr; }

// not built yet
const char* b2b_link_latest(const char* po_line_key) { errcode = DBI_ERROR; return nullptr; }

// not built yet
int b2b_link_find(const char* key, int side) { errcode = DBI_ERROR; return 0; }

// not built yet
int b2b_links_delete(const char* key, int side) { errcode = DBI_ERROR; return 0; }

// not built yet
int b2b_browse(const char* order, int side, int keys_flag) { errcode = DBI_ERROR; return 0; }

// not built yet
int b2b_ship_date_set(const char* po_line_key, const char* ship_date, int update_sales, int update_po) { errcode = DBI_ERROR; return 0; }

// not built yet
const char* st_select_supplier(const stock_row* stock) { errcode = DBI_ERROR; return nullptr; }

