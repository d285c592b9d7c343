// The due date and payment terms of a document: by the customer's credit
// category, and with bills of exchange by the order's letter terms or the
// payment terms of its category.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/postings/letter_due_dates/letter_due_dates.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_invoice_posting/invoice_services.h"
#include "common/orders/order_payments/order_payments.h"
#include "common/orders/payment_terms/payterms.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_ledger/line_postings.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"

namespace {

constexpr int SLCUST_FILE = 18;
constexpr int SLCUST_SLOT = 1;
// The customer row's flag that refuses letters ('Y').
constexpr int CUST_NO_LETTERS = 744;

// The customer's fixed payment days.
cm_payment_days payment_days_of(const slcust_row& customer) {
    cm_payment_days days;
    const char* fixed[3] = {customer.due_day1, customer.due_day2, customer.due_day3};
    for (int i = 0; i < 3; ++i) field_set(days.day[i], field_text(fixed[i], 3));
    return days;
}

// The customer row of account with its extension columns; zeros when the
// account is blank or not on file. errcode untouched.
bool read_customer(const std::string& account, slcust_row& row, slcust_x& x) {
    row = slcust_row{};
    x = slcust_x{};
    if (account.empty()) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    const errcode_kept kept;
    FXMarkColumns(SLCUST_FILE, -1);
    if (FileReadx(SLCUST_FILE, SLCUST_SLOT, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return true;
    row = slcust_row{};
    x = slcust_x{};
    return false;
}

// What a document's payment category says: whether it draws letters and
// how many instalments it has. With the letters module the category of
// the order's extension, else the order's payment method.
struct category_facts {
    bool found = false;
    std::string code;
    bool draws_letters = false;
    bool no_letters_flag = false;  // the category's flag is 'N'
    int instalments = 0;
};

category_facts category_of(const invoice_run_context& ctx) {
    category_facts f;
    const bool letters = using_da0417() != 0;
    payterms_header header{};
    op_paydet_header_get(&header, &ctx.order_header, &ctx.order_header_x, 0);
    f.code = std::string(trim(field_text(header.method)));
    if (f.code.empty()) return f;
    const bool opened_here = cm_paycat_file(CM_HANDLE, 0) < 0;
    if (opened_here && cm_paycat_file(CM_OPEN, 0) < 0) return f;
    const errcode_kept kept;
    if (letters) {
        cmpaycat_row row{};
        f.found = cm_paycat_read(f.code.c_str(), 0, &row) != 0;
        f.draws_letters = f.found && row.uses_terms[0] == 'Y';
        f.no_letters_flag = f.found && row.uses_terms[0] == 'N';
        f.instalments = f.found ? static_cast<int>(row.instalments) : 0;
    } else {
        slpaym_row row{};
        f.found = cm_paycat_lookup(f.code.c_str(), 0, &row) != 0;
        f.draws_letters = f.found && row.letters_in_use[0] == 'Y';
        f.no_letters_flag = f.found && row.letters_in_use[0] == 'N';
        f.instalments = f.found ? static_cast<int>(row.instalments) : 0;
    }
    if (opened_here) cm_paycat_file(CM_CLOSE, 0);
    return f;
}

// The credit value ("E030") of the customer without the letters module:
// the value of "SLCREDCAT" + its credit category, else the company's.
std::string credit_value_of(const slcust_row& customer) {
    const std::string name = "SLCREDCAT" + std::string(rtrim(cust_credit_ref(-1, &customer)));
    if (syskey_exists(name.c_str())) return std::string(trim(syskey_value(name.c_str())));
    return syskey_exists("SLCREDCAT") ? std::string(trim(syskey_value("SLCREDCAT"))) : std::string();
}

// The forbidden-date code of a payment type ("" when none or missing).
std::string type_forbid_code(const std::string& type) {
    if (type.empty()) return std::string();
    const bool opened_here = cm_paytype_file(CM_HANDLE, 0) < 0;
    if (opened_here && cm_paytype_file(CM_OPEN, 0) < 0) return std::string();
    const errcode_kept kept;
    cmpaytyp_row row{};
    std::string code;
    if (cm_paytype_read(type.c_str(), 0, &row)) code = std::string(trim(field_text(row.forbidden_dates)));
    if (opened_here) cm_paytype_file(CM_CLOSE, 0);
    return code;
}

// The first due date of terms days (text; blank takes the customer's
// credit days) and payment type: by the category's letter rule with the
// letters module, else by the customer's credit rule.
std::string first_due_date(const invoice_run_context& ctx, const category_facts& category,
                           const slcust_row& customer, const slcust_x& customer_x, const std::string& days,
                           const std::string& payment_type) {
    const cm_payment_days fixed = payment_days_of(customer);
    if (using_da0417()) {
        const std::string own = std::string(trim(field_text(customer_x.forbid_dates, sizeof customer_x.forbid_dates)));
        const std::string of_type = type_forbid_code(payment_type);
        return cm_due_dates(fixed, ctx.doc_date, std::atoi(days.c_str()), category.code.c_str(), 0, own.c_str(),
                            of_type.c_str());
    }
    const std::string value = credit_value_of(customer);
    const char rule = value.empty() ? ' ' : value[0];
    const int credit_days = value.size() > 1 ? std::atoi(value.c_str() + 1) : 0;
    const int count = trim(days).empty() ? credit_days : std::atoi(days.c_str());
    return cm_term_due_date(rule, fixed, ctx.doc_date, count, 0, "", "");
}

// The first letter-terms row of the order (with SLCPINDD "LAST" and the
// letters module the row of the last instalment): its days and payment
// type. False when the order has none.
bool first_letter_term(const invoice_run_context& ctx, int instalments, std::string& days, std::string& type) {
    const bool opened_here = oplttrm_file(CM_HANDLE, 0) < 0;
    if (opened_here && oplttrm_file(CM_OPEN, 0) < 0) return false;
    const errcode_kept kept;
    const std::string order = std::string(field_text(ctx.order_header.order_number)).substr(0, 10);
    const bool last = using_da0417() && trim(syskey_value("SLCPINDD")) == "LAST";
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s%03d", order.c_str(), last && instalments > 0 ? instalments - 1 : 0);
    // Positions the table where the key would stand; the next row of the
    // order is the one wanted.
    ARead(oplttrm_file(CM_HANDLE, 0), DBI_EQUAL, key, 1, 0, nullptr, 0);
    oplttrm_row row{};
    oplttrm_x x{};
    const bool found = oplttrm_next(order.c_str(), 0, &row, &x) != 0;
    if (found) {
        days = std::string(trim(field_text(row.terms)));
        type = std::string(trim(field_text(x.payment_type, sizeof x.payment_type)));
    }
    if (opened_here) oplttrm_file(CM_CLOSE, 0);
    return found;
}

// The first payment-terms line of the category under the order's terms
// class and sales type: days, payment type and description. False when
// there is none.
bool first_payment_term(const invoice_run_context& ctx, const category_facts& category, std::string& days,
                        std::string& type, std::string& description) {
    payterms_header header{};
    op_paydet_header_get(&header, &ctx.order_header, &ctx.order_header_x, 0);
    const bool letters = using_da0417() != 0;
    char code[RECORD_KEY_MAX + 1] = {};
    std::snprintf(code, sizeof code, letters ? "%-4.4s%-8.8s%-2.2s" : "%-2.2s%-8.8s%-2.2s", category.code.c_str(),
                  header.terms_class, header.sales_type);
    const bool opened_here = cm_payterm_file(CM_HANDLE, 0) < 0;
    if (opened_here && cm_payterm_file(CM_OPEN, 0) < 0) return false;
    const errcode_kept kept;
    ARead(cm_payterm_file(CM_HANDLE, 0), DBI_EQUAL, code, 1, 0, nullptr, 0);
    bool found = false;
    if (letters) {
        cmpayt_row row{};
        found = cm_payterm_next_detail(code, 0, &row) != 0;
        if (found) {
            days = std::string(trim(field_text(row.terms)));
            type = std::string(trim(field_text(row.payment_type)));
            description = std::string(trim(field_text(row.description)));
        }
    } else {
        slpayt_row row{};
        found = cm_payterm_next(code, 0, &row) != 0;
        if (found) {
            days = std::string(trim(field_text(row.terms)));
            description = std::string(trim(field_text(row.description)));
        }
    }
    if (opened_here) cm_payterm_file(CM_CLOSE, 0);
    return found;
}

// The due date by the letter terms of the order, else by the payment
// terms of the category (a category without terms: the customer's credit
// days without the letters module); the terms' description into
// doc_terms_text.
void due_by_terms(invoice_run_context& ctx, const category_facts& category, const slcust_row& customer,
                  const slcust_x& customer_x) {
    std::string days, type, description;
    const bool by_terms = first_payment_term(ctx, category, days, type, description);
    std::string letter_days, letter_type;
    if (first_letter_term(ctx, category.instalments, letter_days, letter_type)) {
        field_set(ctx.due_date, first_due_date(ctx, category, customer, customer_x, letter_days, letter_type));
    } else if (by_terms) {
        field_set(ctx.due_date, first_due_date(ctx, category, customer, customer_x, days, type));
    } else if (!using_da0417()) {
        field_set(ctx.due_date, first_due_date(ctx, category, customer, customer_x, "", ""));
    }
    field_set(ctx.doc_terms_text, description);
}

}  // namespace

int invp_credit_due_date(invoice_run_context& ctx, const char* account, char* due_date) {
    slcust_row customer{};
    slcust_x x{};
    read_customer(account ? account : "", customer, x);
    const std::string category =
        std::string(trim(field_text(ctx.order_header_x.payment_category, sizeof ctx.order_header_x.payment_category)));
    const std::string fallback = syskey_exists("SLCREDCAT") ? std::string(syskey_value("SLCREDCAT")) : "";
    const std::string due = cust_credit_category(payment_days_of(customer), account ? account : "",
                                                 category.c_str(), fallback.c_str(), nullptr, ctx.doc_date);
    std::snprintf(due_date, 13, "%s", due.c_str());
    return 0;
}

void invp_payment_terms(invoice_run_context& ctx) {
    ctx.letters_wanted = 0;
    const std::string statement = std::string(trim(field_text(ctx.statement_account)));
    slcust_row customer{};
    slcust_x customer_x{};
    if (!read_customer(statement, customer, customer_x)) return;
    const bool letters = using_da0417() != 0;
    if (!ctx.is_credit_note) {
        if (!cm_installed()) return;
        ctx.doc_terms_text[0] = '\0';
        const category_facts category = category_of(ctx);
        const bool refused = row_text_at(&customer, CUST_NO_LETTERS, 1) == "Y";
        ctx.letters_wanted = category.draws_letters && !refused ? -1 : 0;
        // The letters go through the customer's bank: a customer who has
        // none on file is logged for the ledger clerk before the run goes on.
        if (ctx.letters_wanted && !ctx.bank_missing_told && trim(field_text(customer.bank_account)).empty() &&
            trim(field_text(customer.bank_name)).empty()) {
            ctx.bank_missing_told = -1;
            invp_bank_missing_log(&customer);
            if (user_present()) fpopmsg("bank_system_log", std::string(rtrim(field_text(customer.customer))));
        }
        if (category.instalments > 0) {
            due_by_terms(ctx, category, customer, customer_x);
            return;
        }
        if (!trim(field_text(customer.pay_method)).empty() || !trim(field_text(customer.terms_class)).empty() ||
            !trim(field_text(customer.sales_type)).empty())
            invp_credit_due_date(ctx, statement.c_str(), ctx.due_date);
        std::string days, type, description;
        if (first_payment_term(ctx, category, days, type, description))
            field_set(ctx.doc_terms_text, description);
        return;
    }
    if (letters) {
        const category_facts category = category_of(ctx);
        if (category.draws_letters || (category.no_letters_flag && category.instalments > 0)) {
            due_by_terms(ctx, category, customer, customer_x);
            return;
        }
    }
    invp_credit_due_date(ctx, statement.c_str(), ctx.due_date);
}

const invp_document_services* invp_document_services_built() {
    static const invp_document_services built = [] {
        invp_document_services s{};
        s.credit_due_date = invp_credit_due_date;
        s.payment_terms = invp_payment_terms;
        s.intrastat_record = invp_intrastat_record;
        s.assets_create = invp_assets_create;
        return s;
    }();
    return &built;
}
