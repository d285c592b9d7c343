/*
 * Adapts the ledger functions of this folder to the engine's unit table. The wrappers fold a
 * negative result into -1 and anything else into 0, and pass context fields as plain arguments;
 * functions that already fit the table are installed directly. Postings gather in the
 * distribution, cost_analysis closes its last row, and ledger_write then runs on the finished
 * rows.
 */
#include "sales/invoice_ledger/invoice_ledger.h"

#include <cstdio>
#include <string_view>

#include "sales/invoice_ledger/charge_postings.h"
#include "sales/invoice_ledger/invoice_distribution.h"
#include "sales/invoice_ledger/invoice_ledger_write.h"
#include "sales/invoice_ledger/line_postings.h"
#include "sales/invoice_run/invoice_run_context.h"

namespace {

// The document's last row of the distribution; a document that posted
// nothing still gets its (empty) first row.
int cost_analysis(invoice_run_context& ctx) {
    // A differing key means nothing was posted for this document yet, so the distribution is
    // started first; the flush then acts on this document and not on the previous one.
    if (invp_doc_key(ctx) != std::string_view(ctx.dist_doc_key)) invp_dist_start(ctx);
    return invp_dist_flush(ctx) < 0 ? -1 : 0;
}

int ledger_write(invoice_run_context& ctx) { return invp_slinv_write(ctx) < 0 ? -1 : 0; }

int post_amount(invoice_run_context& ctx, invp_posting& line) { return invp_dist_add(ctx, line) < 0 ? -1 : 0; }

int line_postings(invoice_run_context& ctx) { return invp_line_postings(ctx, 0) < 0 ? -1 : 0; }

int line_accounts_check(invoice_run_context& ctx) {
    const int replaced = invp_line_accounts_check(
        &ctx.order_line, ctx.nl_check, ctx.cos_posting, ctx.nl_sales_acc, ctx.nl_goods_acc, ctx.nl_stock_acc,
        ctx.nl_cost_acc, ctx.sysdir_table, ctx.opcos_handle, ctx.service_cost, ctx.nl_installed ? "Y" : "N",
        ctx.post_project_code);
    // Set here but not cleared, so a replacement on one line stays noted when later lines pass.
    if (replaced) ctx.account_error = -1;
    return replaced ? 1 : 0;
}

int acc_error_log(invoice_run_context& ctx) {
    invp_acc_error_log(&ctx.order_line, ctx.message.c_str());
    return 0;
}

// The contra accounts of the document: its customer's ICMS tax operation
// chooses them.
int contra_accounts(invoice_run_context& ctx) {
    char operation[8];
    // The precision stops the read after three characters, even without a terminator there.
    std::snprintf(operation, sizeof operation, "%.3s", ctx.legal_header.cust_icms_op);
    invp_contra_accounts(ctx, operation, ctx.order_no);
    return 0;
}

}  // namespace

void invp_invoice_ledger_install(invoice_units& u) {
    u.cost_analysis = cost_analysis;
    u.charge_lines = invp_order_charge_postings;
    u.ledger_write = ledger_write;
    u.hold_customers = invp_customers_hold;
    u.let_go_customers = invp_customers_let_go;
    u.post_amount = post_amount;
    u.line_postings = line_postings;
    u.line_accounts_check = line_accounts_check;
    u.vat_split = invp_vat_split;
    u.acc_error_log = acc_error_log;
    u.contra_accounts = contra_accounts;
}
