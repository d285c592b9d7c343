#include "sales/line_checks/line_checks.h"

#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "sales/line_entry/line_step.h"

// not built yet
int opdet_line_checks(order_entry_context&, line_entry_work&, product_work&, const opdet_contract_fields*,
                      const opdet_check_fields&, const char*, opdet_field_choice*, opdet_field_choice*) {
    errcode = -1;
    return 1;
}
// not built yet
int opdet_line_checks_all(order_entry_context&, line_entry_work&, product_work&) { errcode = -1; return 1; }
// not built yet
void opdet_details_prompts(order_entry_context&, line_entry_work&, product_work&) { errcode = -1; }
// not built yet
int opdet_check_reversal(order_entry_context&, line_entry_work&, product_work&) { errcode = -1; return -3; }
// not built yet
int opdet_discount_step(order_entry_context&, line_entry_work&, product_work&) { errcode = -1; return STEP_BACK_2; }
// not built yet
int opdet_cost_prompt(line_entry_work&, order_entry_context&) { errcode = -1; return -2; }
// not built yet
int opdet_nominal_codes(order_entry_context&, line_entry_work&, product_work&) { errcode = -1; return STEP_BACK_2; }
// not built yet
int opdet_nominal_codes_new(order_entry_context&, line_entry_work&) { errcode = -1; return STEP_BACK_2; }
// not built yet
int opdet_di_line_check(const char*, int, line_entry_work&) { errcode = -1; return -1; }
// not built yet
int opdet_bundle_product_check(order_entry_context&, line_entry_work&, stock_row&) { errcode = -1; return -1; }
// not built yet
int opdet_document_kind(int) { errcode = -1; return 2; }
// not built yet
int opdet_fixed_price(int) { errcode = -1; return 0; }
// not built yet
int opdet_duplicate_product(const char*, const char*, const char*, const char*, int) { errcode = -1; return -1; }
// not built yet
void opdet_outstanding_orders(order_entry_context&, product_work&) { errcode = -1; }
// not built yet
int opdet_sites_differ(int, const char*, const char*, int) { errcode = -1; return 0; }
// not built yet
int opdet_tax_comment(opheadl_row&, opdetl_row&) { errcode = -1; return 0; }
// not built yet
int opdet_status_desc(const char*, char*) { errcode = -1; return 0; }
// not built yet
bool opdet_vat_code_c(const char*) { errcode = -1; return false; }
// not built yet
void opdet_ship_to_default(opdet_x&, const ophead_x&) { errcode = -1; }
// not built yet
void opdet_address_tax_codes(opdet_x&) { errcode = -1; }
// not built yet
void opdet_take_gotkey() { errcode = -1; }
