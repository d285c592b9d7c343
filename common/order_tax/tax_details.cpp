#include "common/order_tax/tax_details.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
void tax_table_clear(tax_rate_slot*) { errcode = DBI_ERROR; }
// not built yet
void tax_accumulate(const char*, double, double, double, tax_rate_slot*, double) { errcode = DBI_ERROR; }
// not built yet
double order_lines_value(const char*, int) {
    errcode = DBI_ERROR;
    return 0;
}
// not built yet
double order_lines_total() { return 0; }
// not built yet
void line_net_gross(double, opdet_row*, const ophead_row*, int, double*, double*, const opdet_x*) {
    errcode = DBI_ERROR;
}
// not built yet
void line_price_texts(char (*)[TAX_PRICE_TEXT], char (*)[TAX_PRICE_TEXT], char (*)[TAX_PRICE_TEXT], int, const char*,
                      opdet_row*, const ophead_row*, const opdet_x*, int) {
    errcode = DBI_ERROR;
}
// not built yet
void line_tax_show(const line_tax_texts&) { errcode = DBI_ERROR; }
// not built yet
void tax_set_saved_line_state(opdet_saved_line_state_fn) {}
// not built yet
int vat_default_code_check() { return 0; }
// not built yet
double wholesale_tax_amount(double, const opdet_row*, const ophead_row*, double, int, double) { return 0; }
