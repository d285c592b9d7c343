/*
 * Forwards the entry call to the run with handle -1, which stands for no open batch handle. One
 * totals record at file scope, zero at the start, is handed out by const reference, so callers can
 * read but not change it.
 */
#include "common/sales_invoice_posting/sales_invoice_posting.h"

namespace {
sl_post_totals last_totals;
}

// not built yet
int sl_invoice_post_entry(const char* batch, const char* invoice, int single, const char* source, int no_prompt) {
    return sl_invoice_post(batch, invoice, single, source, no_prompt, -1);
}
// not built yet
int sl_invoice_post(const char*, const char*, int, const char*, int, int) { return -1; }
const sl_post_totals& sl_post_last_totals() { return last_totals; }
void sl_set_vat_entries(sl_vat_entries_fn) {}
void sl_set_fixed_assets(sl_fa_check_fn, sl_fa_row_fn) {}
void sl_set_letter_check(sl_letter_check_fn) {}
void sl_set_jc_post(sl_jc_post_fn) {}
void sl_set_project_post(sl_project_post_fn) {}
void sl_set_tax_numbers(sl_tax_numbers_fn) {}
void sl_set_ec_sale_test(sl_ec_sale_fn) {}
