/*
 * Reads and writes the sales tax amounts in an order's extension block, where they lie as raw
 * bytes, eight to a double. Index k counts from 0 and must stay inside the array. The bytes are
 * moved with memcpy because their place need not be aligned for a double.
 */
#include "common/sales_tax_window/sales_tax_window.h"

#include <cstring>

#include "extensions/sales.h"
#include "platform/base/globals.h"

double stax_amount_get(const ophead_x* block, int k) {
    double v = 0;
    std::memcpy(&v, block->stax_amount + 8 * k, sizeof v);
    return v;
}
void stax_amount_put(ophead_x* block, int k, double amount) { std::memcpy(block->stax_amount + 8 * k, &amount, 8); }
double stax_amountf_get(const ophead_x* block, int k) {
    double v = 0;
    std::memcpy(&v, block->stax_amountf + 8 * k, sizeof v);
    return v;
}
void stax_amountf_put(ophead_x* block, int k, double amount) { std::memcpy(block->stax_amountf + 8 * k, &amount, 8); }

// not built yet
void tax_details_window(const ophead_row*, ophead_x*, int) { errcode = -1; }
// not built yet
void tax_details_form(const tax_display_block*) { errcode = -1; }
// not built yet
double tax_exchange_rate(const char*) { errcode = -1; return 1; }
// not built yet
void tax_details_stored(const ophead_row*, const ophead_x*) { errcode = -1; }
