// The services of the letters unit that the invoice print takes: the
// letter terms of an order and the bank details of a customer.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/orders/payment_terms/payment_tables.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "sales/invoice_print/invoice_print.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"

namespace {

// The letter terms of an order as the invoice print shows them: the
// payment type of each instalment and its days (blank for none).
std::vector<invp_letter_term> order_letter_terms(const char* order) {
    std::vector<invp_letter_term> out;
    const int saved = errcode;
    const bool opened = oplttrm_file(CM_HANDLE, 0) < 0;
    if (opened && oplttrm_file(CM_OPEN, 0) < 0) {
        errcode = saved;
        return out;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order ? order : "");
    ARead(oplttrm_file(CM_HANDLE, 0), DBI_EQUAL, key, 1, 0, nullptr, 0);
    oplttrm_row row{};
    oplttrm_x x{};
    while (oplttrm_next(order, 0, &row, &x)) {
        invp_letter_term t;
        field_set(t.pay_type, rtrim(field_text(x.payment_type)));
        const std::string days(rtrim(field_text(row.terms)));
        if (std::atoi(days.c_str()) != 0) field_set(t.days, days);
        out.push_back(t);
        x = oplttrm_x{};
    }
    if (opened) oplttrm_file(CM_CLOSE, 0);
    errcode = saved;
    return out;
}

// The bank details of a customer that its record keeps, with the bank's
// sorting code of its letters' columns. 1 when the customer is on file.
int customer_bank_details(const char* account, invp_bank_details* details) {
    constexpr int SLCUST_FILE = 18;
    const int saved = errcode;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", account ? account : "");
    slcust_row row{};
    slcust_x x{};
    FXMarkColumns(SLCUST_FILE, -1);
    const int found = FileReadx(SLCUST_FILE, 3, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x);
    errcode = saved;
    if (!found) return 0;
    *details = invp_bank_details{};
    field_set(details->bank_name, rtrim(field_text(row.bank_name)));
    field_set(details->branch_number, rtrim(field_text(row.branch_code)));
    field_set(details->branch_address, rtrim(field_text(row.bank_address1)));
    field_set(details->account_number, rtrim(field_text(row.bank_account)));
    field_set(details->sort_code, rtrim(field_text(x.bank_sorting_code)));
    return 1;
}

}  // namespace

const invp_letter_ops* invp_letter_ops_built() {
    static const invp_letter_ops ops = {order_letter_terms, customer_bank_details};
    return &ops;
}
