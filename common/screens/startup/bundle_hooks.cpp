// The hooks of the shared services floor that every bundle registers.
#include "common/screens/startup/startup.h"

#include <cstring>
#include <vector>

#include "common/orders/order_stock/order_stock.h"
#include "common/postings/fixed_assets/invoice_assets.h"
#include "common/ledgers/job_costing/job_costing_posting.h"

#include "common/ledgers/journals/journal_create.h"
#include "common/ledgers/journals/user_activity.h"
#include "common/postings/letter_posting/letter_posting.h"
#include "common/ledgers/nominal_validation/code_audit_image.h"
#include "common/ledgers/nominal_validation/code_generation.h"
#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "common/postings/sales_ledger_items/transaction_xrefs.h"
#include "common/postings/tax_documents/tax_documents.h"
#include "common/ledgers/vote_ledger/vote_posting.h"
#include "common/orders/alt_currency/order_alt_currency.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/bundle_lines/bundle_back_orders.h"
#include "common/orders/forward_orders/forward_orders.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_tax/tax_details.h"
#include "common/orders/order_totals/line_details.h"
#include "common/orders/order_totals/order_figures.h"
#include "common/orders/shipping/ship_totals.h"
#include "common/projects/project_authority/project_authority.h"
#include "common/projects/project_posting/project_posting.h"
#include "common/stock/project_costs/project_costs.h"
#include "common/projects/project_ledger/project_ledger.h"
#include "common/projects/project_ledger/project_line_writers.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/projects/resource_checks/resource_checks.h"
#include "common/projects/wip_bookings/wip_bookings.h"
#include "common/projects/works_projects/works_order_projects.h"
#include "common/purchasing/receipt_helpers/receipt_helpers.h"
#include "common/stock/issue_reservations/issue_reservations.h"
#include "common/stock/stock_posting/movement_projects.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_reservations/reservation_screens.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_returns/stock_returns.h"
#include "common/stock/tech_pages/tech_print.h"
#include "platform/base/strings.h"
#include "records/lists/project_bom_links.h"
#include "tables/sales_orders.h"
#include "tables/stock_posting.h"

namespace {

// The stock reserved for the project of an order line (project stock
// reservations): what the line's free stock counts as its own.
double line_project_reserved(const opdet_row& line) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse), field_text(line.product));
    char line_key[sizeof line.line_key + 1] = {};
    std::memcpy(line_key, line.line_key, sizeof line.line_key);
    return oi_project_reserved_qty(key, oi_detpr_text(line_key));
}

// A page definition of the print settings: a list of technical pages as
// their print takes it.
bool page_definition_valid(const char* definition) {
    std::vector<char> list(definition, definition + std::strlen(definition) + 1);
    return tech_pages_valid(list.data()) != 0;
}

// A stock-to-project transaction leaves the posting link of its works
// order in the project bill of materials; the template of the posting
// names the works reference.
void stock_txn_pbom_post(const stprtr_row& row, const char* tmpl) {
    stnlmov_row posting;
    std::memcpy(&posting, tmpl, sizeof posting);
    char reference[sizeof posting.reference + 1] = {};
    std::memcpy(reference, posting.reference, sizeof posting.reference);
    pbom_invoice_post(reinterpret_cast<const char*>(&row), reference);
}

void resource_code_checks() {
    rl_code_checks checks{};
    checks.timesheets = [](const char* code, int kind) { return rlth_code_used(code, kind) != 0; };
    checks.rlid = [](const char* code, int kind) { return rlid_code_used(code, kind) != 0; };
    checks.rlrs = [](const char* code, int kind) { return rlrs_code_used(code, kind) != 0; };
    checks.rlrt = [](const char* code, int kind) { return rlrt_code_used(code, kind) != 0; };
    checks.rlrr = [](const char* code, int kind) { return rlrr_code_used(code, kind) != 0; };
    rl_set_code_checks(checks);
}

}  // namespace

void bundle_common_hooks() {
    // The release of a forward order allocates its bundles for whole bundles.
    oi_set_bundle_release(bundle_forward_release);
    // The allocation takes project reservations through the routines.
    fifo_resv_services_register();
    // The line's tax-details screen hands its VAT texts to line entry's keeper,
    // which the F14 line display in the alternative currency reads.
    tax_set_saved_line_state(opdet_saved_line_state);
    // The F14 order display converts the order's totals and the balances
    // the credit check showed.
    oi_order_figures_register();
    oi_set_saved_balances(oi_credit_saved_balances);
    // A goods receipt marks the back-to-back link of the sales line received.
    b2b_set_link_writer(b2b_link_write);
    // A line's free stock counts the stock reserved for its own project, as
    // its allocation does.
    oi_set_project_reserved_qty(line_project_reserved);
    // The print settings of despatch and ship notes take the technical
    // pages to print with them.
    ship_set_pages_valid(page_definition_valid);
    // A works-order movement is charged to the project and expense codes
    // of its works order line, in the works-order project period.
    wo_project_hooks_register();
    // A works operation's stock movement books its machine and labour time
    // as WIP to the project and the resources, and posts the bookings.
    movement_set_ws_mapping(ws_costing_codes_load, ws_costing_machine, ws_costing_labour);
    movement_set_bookings_writer(ws_costing_bookings_write);
    // Under DA0552 the stock-to-project transactions of a posting write
    // their project bill-of-materials posting links.
    prcost_set_pbom_post(stock_txn_pbom_post);
    // Project lines of the invoice posting and the stock movements go to
    // the project ledger through its one line writer and its run.
    sl_set_project_post(pr_post_project_hook);
    // The asset templates named by the invoices of a posting are checked
    // before it and carried out with each posted invoice (DA0476).
    sl_set_fixed_assets(fa_sl_posting_check, fa_sl_posting_row);
    // The job costs of the invoice posting (SLJCPOST) go to the
    // job-costing ledger inside the posting's transaction.
    sl_set_jc_post(jc_post_sales);
    // The sales-tax documents of a posted invoice (DA0460) are numbered
    // from CELASTSTAX inside the posting's transaction.
    sl_set_tax_numbers(tax_doc_numbers_sales);
    // An advance receipt that the invoice posting allocates to the invoice
    // is cross-referenced to it, each item once.
    sl_set_advance_journal(sl_advance_journal_line);
    movement_set_project_line_writer(pr_movement_line_write);
    // A project issue is charged to the account its project and expense
    // code map to, when the project ledger lets them be posted.
    movement_set_project_check(pr_post_check);
    // A stock return by order finds its layers through the order's lines.
    fifo_return_set_order_collector(fifo_return_collect_order);
    // Project reservations, at line entry, at issue and at receipt, are
    // open to the users whose project authority carries the reserve bit.
    st_resv_set_project_authority(pr_auth_project);
    fifo_set_project_rights(pr_auth_may_reserve);
    // A resource code is kept while a timesheet, integration detail,
    // resource, type or rate row uses it.
    resource_code_checks();
    // Bills of exchange (CM_INSTAL): the invoice posting asks the letter
    // check and posts or makes the invoice's letters; the credit check
    // counts a letter item by its risk days.
    letter_posting_register();
    // The nominal engine's mode "V" posts into the vote ledger.
    vl_posting_register();
    // A posting code made from its parts is recorded in the nominal master
    // audit through the audit image of posting codes.
    nl_set_audit_print(nlmst_audit_print);
    // Under DA0594 a held journal names the default authoriser of its
    // source ledger, his name, its creator and the day it was made.
    nljrn_set_authoriser_fill(nljrn_authoriser_default);
}
