// The hooks of the three bundles (see bundle_hooks.h).
#include "bundles/bundle_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ledgers/payment_terms/payment_tables.h"
#include "common/orders/invoice_lock/invoice_lock.h"
#include "common/projects/project_authority/project_authority.h"
#include "common/screens/startup/startup.h"
#include "common/stock/rolling_backorders/rolling_backorders.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry.h"
#include "purchasing/print_run/print_run.h"
#include "sales/despatch/despatch.h"
#include "sales/despatch_print/despatch_print.h"
#include "sales/document_print/serial_ranges.h"
#include "sales/invoice_print/invoice_print.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"

namespace {

// The despatch and ship notes print serial numbers that follow one another
// under the serial mask as ranges.
void serial_ranges() {
    opdprint_set_serial_follows([](const char* first, const char* next) {
        return op_serial_is_successor(first, next) != 0;
    });
}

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

// The bank details of a customer that its record keeps: the bank's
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
    field_set(details->sort_code, rtrim(field_text(x.bank_sorting_code)));
    return 1;
}

const invp_letter_ops letter_ops = {order_letter_terms, customer_bank_details};

}  // namespace

// The invoicing lock writes no run-log lines here, and the despatch and
// ship notes its programs print carry no size by colour grids. Purchase
// order entry prints an order at once through the print program, asks
// whether a supplier is authorised, and takes its on-order changes from
// goods receipt, which shows a product's works-order back orders and hands
// a released back-to-back sales order to despatch confirmation.
void vestrap_hooks() {
    bundle_common_hooks();
    invlock_set_logging(false);
    opdprint_set_grids(false);
    serial_ranges();
    poord_set_instant_print(poprint_instant);
    poline_set_onorder_update(porecp_entry_onorder_update);
    porecp_set_backorders([](const char* stock_key, const char* application) {
        st_rolling_backorder_show(stock_key, "%.2f", application, "po");
    });
    porecp_set_despatch([](const char* mode, const char* order) { return opdent_run(mode, order); });
    // Under DA0555 an order goes only to a supplier no longer awaiting
    // authorisation; the other switched paths keep their defaults.
    poord_switch_hooks switches;
    switches.supplier_authorised = [](const char*, const char* supplier) { return supp_user_authorised(supplier); };
    poord_set_switch_hooks(switches);
}

void vestrad_hooks() {
    bundle_common_hooks();
    serial_ranges();
    // Invoices paid by bills of exchange print their letter terms and the
    // customer's bank.
    invp_set_letter_ops(&letter_ops);
}

void vestras_hooks() { bundle_common_hooks(); }
