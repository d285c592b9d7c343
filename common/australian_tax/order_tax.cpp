// The Australian sales tax of orders: the header's registration and the
// lines' taxable values in their side rows, the header's checks, a line's
// taxable value and tax, and the analysis row of an invoiced line.
#include "common/australian_tax/australian_tax.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "tables/sales_orders.h"

const char* aus_head_tax(const ophead_row*, const char*, int, const char*, int, const char*) {
    errcode = -1;  // not built yet
    return "";
}
bool aus_head_tax_failed() { return true; }  // not built yet
double aus_line_tax(const char*, int, double) {
    errcode = -1;  // not built yet
    return 0;
}
bool aus_line_tax_failed() { return true; }  // not built yet
const ophead_row* aus_tax_buffer(const ophead_row*) {
    static ophead_row copy{};  // not built yet
    return &copy;
}
aus_tax_field_numbers aus_tax_fields(const char*, ophead_row*, int*) { return {}; }  // not built yet
int aus_tax_validate(ophead_row*, int* back_to, int tax_type_field, int, int) {
    if (back_to) *back_to = tax_type_field;  // not built yet
    return 0;
}
double aus_taxable_value(const ophead_row*, const opdet_row*, double) { return 0; }  // not built yet
double aus_line_tax_value(const opdet_row*, int, const ophead_row*) { return 0; }      // not built yet
void aus_line_tax_set(double, opdet_row*, int, const ophead_row*, double) {}          // not built yet
void aus_line_tax_show(const opdet_row*, int, int, const char*) {}                    // not built yet
int aus_tax_write(const char*, const ophead_row*, const opdet_row*) {
    errcode = -1;  // not built yet
    return 0;
}
