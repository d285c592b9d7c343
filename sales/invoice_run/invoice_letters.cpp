#include "sales/invoice_run/invoice_letters.h"

#include <cstdio>
#include <string>

#include "common/postings/letter_due_dates/letter_due_dates.h"
#include "common/postings/letter_generation/letter_generation.h"
#include "common/postings/letter_printing/letter_printing.h"
#include "sales/invoice_document/invoice_document.h"
#include "common/postings/letters/letters.h"
#include "extensions/sales.h"
#include "platform/base/strings.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "records/services/using.h"
#include "tables/payment_terms.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

// What one letter run of the document is given, kept alive for its call.
struct letter_call {
    slcust_row customer{};
    slcust_x customer_x{};
    slpaym_row method{};
    std::string order, invoice, date, category, currency;
    cm_letter_run run;
};

// Fills call with the document's letter run; the amount is left to the
// caller.
void letter_call_setup(invoice_run_context& ctx, letter_call& call) {
    // The letters go to the account that pays: the statement account, else
    // the order's customer.
    std::string account(trim(field_text(ctx.statement_account)));
    if (account.empty()) account = std::string(trim(field_text(ctx.customer.customer)));
    slcust_row& customer = call.customer;
    slcust_x& customer_x = call.customer_x;
    customer = ctx.customer;
    customer_x = ctx.customer_x;
    const bool opened = slcust_file(CM_HANDLE, 0) < 0;
    if (opened) slcust_file(CM_OPEN, 0);
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    if (!slcust_read(key, 1, 0, &customer, &customer_x)) {
        customer = ctx.customer;
        customer_x = ctx.customer_x;
    }
    if (opened) slcust_file(CM_CLOSE, 0);

    cm_letter_run& run = call.run;
    const char* fixed[3] = {customer.due_day1, customer.due_day2, customer.due_day3};
    for (int i = 0; i < 3; ++i) field_set(run.payment_days.day[i], field_text(fixed[i], 3));
    call.order = std::string(rtrim(field_text(ctx.order_no)));
    call.invoice = std::string(rtrim(field_text(ctx.doc_number)));
    call.date = std::string(rtrim(field_text(ctx.doc_date)));
    call.category = std::string(
        trim(field_text(ctx.order_header_x.payment_category, sizeof ctx.order_header_x.payment_category)));
    call.currency = std::string(trim(field_text(ctx.doc_currency)));
    const std::string& order = call.order;
    const std::string& invoice = call.invoice;
    const std::string& date = call.date;
    const std::string& category = call.category;
    const std::string& currency = call.currency;
    run.decimals = ctx.doc_decimals;
    run.order_number = order.c_str();
    run.invoice_number = invoice.c_str();
    run.invoice_date = date.c_str();
    run.issue_date = date.c_str();
    run.work_name = ctx.letter_print_work;
    run.work_name_size = sizeof ctx.letter_print_work;
    run.add_to_work = true;
    run.order_lines = ctx.opdet_handle;
    run.method_arg = category.c_str();
    run.customer = &customer;
    run.customer_ext = &customer_x;
    run.currency = currency.c_str();
    run.payment_category = category.c_str();
    // Without the letters module the customer's payment method says how
    // its letters are printed.
    slpaym_row& method = call.method;
    if (!using_da0417()) {
        const std::string code(trim(field_text(customer.pay_method)));
        const bool open = cm_paycat_file(CM_HANDLE, 0) < 0;
        if (open) cm_paycat_file(CM_OPEN, 0);
        if (cm_paycat_lookup(code.c_str(), 0, &method)) run.payment_method = &method;
        if (open) cm_paycat_file(CM_CLOSE, 0);
        run.payment_category = "";
    }
}

}  // namespace

int invp_letters_generate(invoice_run_context& ctx) {
    letter_call call;
    letter_call_setup(ctx, call);
    // The charges the letters bear were added to the order as its lines
    // before the document was valued, after its letter total was made:
    // that total is what the letters split. Where no letter total was
    // made, the document's own total less those charges.
    call.run.amount = ctx.letter_total != 0 ? ctx.letter_total : ctx.doc_gross_total - ctx.doc_letter_charges;
    call.run.vat_list = ctx.letter_vat.empty() ? nullptr : &ctx.letter_vat;
    const int written = cm_letters_generate(call.run);
    ctx.letter_vat.clear();
    return written;
}

int invp_letter_charges(invoice_run_context& ctx) {
    ctx.doc_letter_charges = 0;
    if (!using_da0417() || ctx.letter_total == 0) return 0;
    letter_call call;
    letter_call_setup(ctx, call);
    if (ctx.letter_total < call.customer.min_letter_amount) return 0;
    call.run.amount = ctx.letter_total;
    // The estimate is in the customer's own currency.
    call.currency = std::string(trim(field_text(call.customer.currency)));
    call.run.currency = call.currency.c_str();
    double charges = 0;
    if (cm_letter_charges_total(call.run, &charges) < 0) return -1;
    ctx.doc_letter_charges = charges;
    ctx.letter_charges += charges;
    return 0;
}

void invp_letters_vat(invoice_run_context& ctx, const invp_letter_vat* entries, int count) {
    // The document hands its VAT as totals running over its slots: each
    // code's own amounts are what its entry adds to the one before.
    ctx.letter_vat.clear();
    double taxable = 0, vat = 0;
    for (int i = 0; i < count; ++i) {
        cm_letter_vat v;
        std::snprintf(v.code, sizeof v.code, "%.3s", entries[i].code);
        v.base = v.base_left = entries[i].taxable - taxable;
        v.vat = v.vat_left = entries[i].vat - vat;
        taxable = entries[i].taxable;
        vat = entries[i].vat;
        ctx.letter_vat.push_back(v);
    }
}

void invp_letters_spool(invoice_run_context& ctx) {
    if (!cm_installed() || !ctx.letter_print_work[0]) return;
    spool_letter_invoices(ctx.letter_print_work, "I", nullptr);
    ctx.letter_print_work[0] = '\0';
}
