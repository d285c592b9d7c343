#include "common/receipt_helpers/receipt_helpers.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

int po_supplier_price_update(const char*, const podet_row&, const stock_row&, int) {  // not built yet
    errcode = DBI_ERROR;
    return 0;
}
int b2b_receipt_line_update(double, double, const char*, int, int, int, const stock_row&) {  // not built yet
    errcode = DBI_ERROR;
    return -1;
}
int b2b_sales_line_receive(const char*, const char*, double, double, int, int, int, const stock_row&,
                           double* taken) {  // not built yet
    if (taken) *taken = 0;
    errcode = DBI_ERROR;
    return 0;
}
int b2b_receipt_allocate(const char*, const char*, const char*, double) {  // not built yet
    errcode = DBI_ERROR;
    return DBI_ERROR;
}
int b2b_alloc_row_write(int, const char*, char, const char*, double) {  // not built yet
    errcode = DBI_ERROR;
    return DBI_ERROR;
}
void time_now_format(char* text) { text[0] = 0; }  // not built yet
int time_text_check(const char*, int) { return 0; }  // not built yet
void stquet_time_read(char* out, const char*) { out[0] = 0; }  // not built yet
void stkhstt_field_read(char* out, const char*) { out[0] = 0; }  // not built yet
void b2b_set_link_writer(b2b_link_write_fn) {}  // not built yet
