// The letter check of the invoice posting and the services that the
// posting and the credit check reach through their hooks.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/letter_posting/letter_posting.h"
#include "common/ledgers/payment_terms/payment_tables.h"
#include "common/ledgers/sales_invoice_posting/sales_invoice_posting.h"
#include "common/orders/credit_check/credit_check.h"
#include "common/orders/order_records/order_records.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

constexpr int SLCUST_FILE = 18;
constexpr int SLINV_FILE = 156;
// A slot of its own, so that the posting's place in its tables stays.
constexpr int CHECK_SLOT = 3;

bool blank(std::string_view s) { return rtrim(s).empty(); }

// The customer with its extension columns; 1 when found. errcode kept.
int customer_read(const char* account, slcust_row* row, slcust_x* x) {
    const int saved = errcode;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", account ? account : "");
    FXMarkColumns(SLCUST_FILE, -1);
    const int found = FileReadx(SLCUST_FILE, CHECK_SLOT, -1, 'D', 1, key, 0, row, x, 0, sizeof *row, sizeof *x);
    errcode = saved;
    return found ? 1 : 0;
}

// The extension columns of the invoice row; zeros when it has none.
slinv_x invoice_ext(const slinv_row& row) {
    const int saved = errcode;
    slinv_x x{};
    slinv_row copy{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, row.invoice_key, 28);
    FXMarkColumns(SLINV_FILE, -1);
    if (!FileReadx(SLINV_FILE, CHECK_SLOT, -1, 'D', 1, key, 0, &copy, &x, 0, sizeof copy, sizeof x)) x = slinv_x{};
    errcode = saved;
    return x;
}

// True when the invoice has a row in its charge table (slinvag.m from the
// invoice run, slinvsag.m from the project invoicing): such an invoice
// takes its letters from its own payment category, ahead of its order.
bool charge_row(const char* table, const slinv_row& row) {
    const int saved = errcode;
    char path[512];
    const int h = buildpath(path, "SLFILESDD", table) ? dbi_open(path, 0, 0, 0) : -1;
    if (h < 0) {
        errcode = saved;
        return false;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, row.invoice_key, 28);
    char stored[109];
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, stored, sizeof stored) >= 0;
    dbi_close(h, 0);
    errcode = saved;
    return found;
}

bool charge_terms(const slinv_row& row) {
    return (using_da0417_da0477() && charge_row("slinvag.m", row)) ||
           (using_pr_da0554_alias() && using_da0417() && charge_row("slinvsag.m", row));
}

// True when the payment category (or method) takes letters: it is on file
// and flagged to use terms.
bool category_flagged(std::string category, const char* account) {
    if (blank(category)) return false;
    category.resize(8, ' ');
    const int saved = errcode;
    const bool flagged = cm_paycat_flagged(category.data(), account, "AR") == -1;
    errcode = saved;
    return flagged;
}

// The payment category that the invoice's order names ("" when none).
std::string order_category(const slinv_row& row) {
    const std::string order(rtrim(field_text(row.order_no)));
    if (order.empty()) return "";
    const int saved = errcode;
    ophead_row head{};
    ophead_x hx{};
    std::string category;
    if (ophead_read(-1, order.c_str(), 0, head, hx)) {
        category = using_da0417() ? std::string(rtrim(field_text(hx.payment_category)))
                                  : std::string(rtrim(std::string_view(head.payment_method, 2)));
    }
    errcode = saved;
    return category;
}

// ---------------------------------------------------------------- hooks

// The customer's invoice's decimals: those the posting was given, else 2.
int facts_decimals(const sl_letter_facts* facts) { return facts && facts->decimals >= 0 ? facts->decimals : 2; }

int letter_check_hook(const void* slinv_row_in, const char* customer) {
    return sl_invoice_letter_check(*static_cast<const slinv_row*>(slinv_row_in), customer, nullptr);
}

int letter_post_hook(int kind, const void* slinv_row_in, const char* customer, const sl_letter_facts* facts) {
    const auto& row = *static_cast<const slinv_row*>(slinv_row_in);
    const slinv_x x = invoice_ext(row);
    const std::string number(field_text(row.invoice_key + 14, 10));
    if (kind == 1) {
        cm_letter_post_args args;
        args.customer = customer;
        args.invoice = &row;
        args.invoice_ext = &x;
        args.invoice_number = number.c_str();
        const std::string currency(rtrim(field_text(row.currency)));
        args.currency = currency.c_str();
        args.amount = row.base_amount;
        args.decimals = facts_decimals(facts);
        args.vat_register = facts && facts->vat_register ? facts->vat_register : "";
        args.control = facts && facts->control ? facts->control : "";
        return cm_letters_post_invoice(args);
    }
    slcust_row cust{};
    slcust_x cx{};
    if (!customer_read(customer, &cust, &cx)) return -1;
    // The letter check took the terms from the order when the invoice
    // names no category of its own.
    slinv_x terms = x;
    if (blank(field_text(terms.payment_category))) field_set(terms.payment_category, order_category(row));
    cm_letter_item item;
    field_set(item.account, customer ? customer : "");
    field_set(item.invoice, number);
    // An invoice with charge terms is known by its own number on its letters.
    field_set(item.order, charge_terms(row) ? std::string_view(number) : field_text(row.order_no));
    field_set(item.date, field_text(row.invoice_date));
    item.amount = row.gross_amount;
    item.base_amount = row.base_amount;
    cm_flags_join(item.terms_class, row.letter_flags);
    field_set(item.short_name, field_text(cust.alpha).substr(0, 3));
    return cm_invoice_letters_create("R", facts_decimals(facts), cust, cx, item, row, terms,
                                     std::string(field_text(row.source)).c_str());
}

double letter_due_amount_hook(const slitem_row* item, char rule) { return cm_letter_due_amount(item, rule); }

}  // namespace

int sl_invoice_letter_check(const slinv_row& row, const char* customer, char* flags) {
    if (flags) cm_flags_join(flags, row.letter_flags);
    slcust_row cust{};
    slcust_x cx{};
    if (!customer_read(customer, &cust, &cx)) return 0;
    // Small invoices are paid as plain items.
    if (!(std::fabs(row.gross_amount) > cust.min_letter_amount)) return 0;
    const char letter_flag = cust.letter_flag[0];
    const bool credit_reference = std::strncmp(row.order_no, "CN", 2) == 0;
    const slinv_x x = invoice_ext(row);
    const std::string own_category(rtrim(field_text(x.payment_category)));

    // Terms of the invoice's charge row, then of its order.
    const bool charged = charge_terms(row);
    if ((charged && category_flagged(own_category, customer)) ||
        (!charged && category_flagged(order_category(row), customer))) {
        if (letter_flag == 'N' && !credit_reference) return 1;
        return using_da0417() ? 2 : 0;
    }
    // The invoice's own category.
    if (using_da0417() && category_flagged(own_category, customer)) {
        if (letter_flag == 'Y') return 2;
        // Letters generated at posting belong to the letter run, which
        // this posting cannot start yet: the invoice stays a plain item,
        // and the clerk is told so rather than left to find it out.
        if (row.gross_amount > 0)
            printlog(fmsg("letters_not_generated", rtrim(field_text(row.invoice_key + 14, 10))));
        return 0;
    }
    return 0;
}

void letter_posting_register() {
    sl_set_letter_check(letter_check_hook);
    sl_set_letter_post(letter_post_hook);
    sl_set_letter_due_amount(letter_due_amount_hook);
}
