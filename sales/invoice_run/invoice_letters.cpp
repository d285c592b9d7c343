#include "sales/invoice_run/invoice_letters.h"

#include <cstdio>
#include <string>

#include "common/ledgers/letter_due_dates/letter_due_dates.h"
#include "common/ledgers/letter_generation/letter_generation.h"
#include "common/ledgers/letters/letters.h"
#include "extensions/sales.h"
#include "platform/base/strings.h"
#include "common/ledgers/payment_terms/payment_tables.h"
#include "records/services/using.h"
#include "tables/payment_terms.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

int invp_letters_generate(invoice_run_context& ctx) {
    // The letters go to the account that pays: the statement account, else
    // the order's customer.
    std::string account(trim(field_text(ctx.statement_account)));
    if (account.empty()) account = std::string(trim(field_text(ctx.customer.customer)));
    slcust_row customer = ctx.customer;
    slcust_x customer_x = ctx.customer_x;
    const bool opened = slcust_file(CM_HANDLE, 0) < 0;
    if (opened) slcust_file(CM_OPEN, 0);
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    if (!slcust_read(key, 1, 0, &customer, &customer_x)) {
        customer = ctx.customer;
        customer_x = ctx.customer_x;
    }
    if (opened) slcust_file(CM_CLOSE, 0);

    cm_letter_run run;
    const char* fixed[3] = {customer.due_day1, customer.due_day2, customer.due_day3};
    for (int i = 0; i < 3; ++i) field_set(run.payment_days.day[i], field_text(fixed[i], 3));
    const std::string order(rtrim(field_text(ctx.order_no)));
    const std::string invoice(rtrim(field_text(ctx.doc_number)));
    const std::string date(rtrim(field_text(ctx.doc_date)));
    const std::string category(
        trim(field_text(ctx.order_header_x.payment_category, sizeof ctx.order_header_x.payment_category)));
    const std::string currency(trim(field_text(ctx.doc_currency)));
    char work_name[64] = {};
    // The charges the letters will bear were added to the order before
    // the document was valued: the letters split what is left. The letter
    // total is only made where the document was known to draw letters
    // before its body; otherwise the document's own total is the amount.
    const double total = ctx.letter_total != 0 ? ctx.letter_total : ctx.doc_gross_total;
    run.amount = total - ctx.letter_charges;
    run.decimals = ctx.doc_decimals;
    run.order_number = order.c_str();
    run.invoice_number = invoice.c_str();
    run.invoice_date = date.c_str();
    run.issue_date = date.c_str();
    run.work_name = work_name;
    run.work_name_size = sizeof work_name;
    run.method_arg = category.c_str();
    run.customer = &customer;
    run.customer_ext = &customer_x;
    run.currency = currency.c_str();
    run.payment_category = category.c_str();
    // Without the letters module the customer's payment method says how
    // its letters are printed.
    slpaym_row method{};
    if (!using_da0417()) {
        const std::string code(trim(field_text(customer.pay_method)));
        const bool open = cm_paycat_file(CM_HANDLE, 0) < 0;
        if (open) cm_paycat_file(CM_OPEN, 0);
        if (cm_paycat_lookup(code.c_str(), 0, &method)) run.payment_method = &method;
        if (open) cm_paycat_file(CM_CLOSE, 0);
        run.payment_category = "";
    }
    return cm_letters_generate(run);
}
