#include "common/sales_orders/sales_orders.h"

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"

#include <string>

// not built yet
int op_open_slcust(slcust_master* b, int, int, int) { b->handle = -1; b->open = 0; errcode = DBI_ERROR; return 0; }
// not built yet
void op_close_slcust(slcust_master*) {}
// not built yet
int op_despatch_held(const char*, const char*, slcust_master*, int) { errcode = DBI_ERROR; return OP_HELD_CUSTOMER_MISSING; }
// not built yet
long op_despatch_held_reads() { return 0; }
// not built yet
int op_count_line_pages(const char*, int, const char*) { return 1; }
// not built yet
void op_set_page_total(const char*, int, int, int* total) { *total = 1; }
// not built yet
void op_show_page_count(const char*, int, int) {}
// not built yet
int op_ask_f1_f9(const char*) { return 0; }
// not built yet
void op_read_error(int status) { op_stock_error_exit(status); }
// not built yet
void op_stock_error_exit(int status) { aborterr("stock_error " + std::to_string(status)); }
// not built yet
int op_check_label_type(const opdet_row*, int, int*, int, int) { return 0; }
// not built yet
void op_set_ec_line_stats(op_ec_line_stats_fn) {}
// not built yet
int op_line_ec_stats(const char*, const opdet_row*, const ophead_row*, const decimals_block*, int) { return 0; }
// not built yet
int op_is_nonstock_wh(const char*) { return 0; }
// not built yet
int op_line_in_opmem(const char*, int) { return 0; }
// not built yet
void op_scale_line(const stock_row*, double, stock_settings*) {}
// not built yet
void op_audit_credit_override(const ophead_row*) {}
