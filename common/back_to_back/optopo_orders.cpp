/*
 * Reports failure for the purchase order calls made from sales orders: each sets errcode to
 * DBI_ERROR and returns 0, false or null, or nothing where it is void, without touching a table or
 * its output arguments. A caller therefore has to test errcode, since a 0 from
 * optopo_order_has_b2b alone reads like a plain no. The settings are the exception: one zeroed
 * static object, shared by reference, with errcode left as it was.
 */
#include "common/back_to_back/optopo_orders.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
const optopo_settings& optopo_config() { static optopo_settings s{}; return s; }

// not built yet
bool optopo_read_supplier(const stock_row* stock, plsupp_row* out) { errcode = DBI_ERROR; return false; }

// not built yet
bool optopo_supplier_exists(const stock_row* stock) { errcode = DBI_ERROR; return false; }

// not built yet
int optopo_order_has_b2b(const char* order) { errcode = DBI_ERROR; return 0; }

// not built yet
int optopo_create_pos(const ophead_row& header, const char* mrp) { errcode = DBI_ERROR; return 0; }

// not built yet
const char* optopo_create_po(const char* stock_key, const char* date_required, const opdet_row& line,
                             const char* mrp, const ophead_row& header) { errcode = DBI_ERROR; return nullptr; }

// not built yet
int optopo_next_po_number(char* number_out) { errcode = DBI_ERROR; return 0; }

// not built yet
int optopo_po_header(int po_handle, const char* number, const char* date_required, const stock_row& stock,
                     plsupp_row& supplier_out, const ophead_row& header, pohead_row& po_row, const char* mrp) { errcode = DBI_ERROR; return 0; }

// not built yet
const podet_row* optopo_po_line(const char* number, const char* date_required, const stock_row& stock,
                                const opdet_row& line, const plsupp_row& supplier, const pohead_row& po_row,
                                const stock_x& stock_ext) { errcode = DBI_ERROR; return nullptr; }

// not built yet
void optopo_po_currency(pohead_row& po_row, pohead_x& ext) { errcode = DBI_ERROR; }

// The hook is dropped, not stored, so registering one, null included, changes nothing and leaves
// errcode alone; the cast only quiets the unused parameter warning.
void b2b_set_ec_po_header(b2b_ec_po_header_fn fn) { (void)fn; }

