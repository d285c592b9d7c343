// Finishing an order: what the order's transaction does after the lines,
// up to its commit.
#include <cstdio>
#include <regex>
#include <string>

#include "common/brazil_taxes/legal_paper.h"
#include "common/credit_check/credit_check.h"
#include "common/order_input/customer_balance.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/screen/screen.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/order_entry/order_entry_internal.h"
#include "sales/order_entry/pick_option.h"
#include "sales/picking/picking_list.h"
#include "tables/sales_ledger.h"

namespace {

int pick_option = 0;
opord_picking_fn picking = oppickle_main;

// An amount in the caller's format when it is a plain "%W.Df" (the amount
// is data and never becomes a format); else with two decimals.
std::string amount_text(const char* format, double value) {
    static const std::regex plain("%-?[0-9]{0,2}(\\.[0-9]{1,2})?[fF]");
    char out[64];
    if (format && std::regex_match(format, plain)) std::snprintf(out, sizeof out, format, value);
    else std::snprintf(out, sizeof out, "%.2f", value);
    return out;
}

void copy_text(char* out, const std::string& text) {
    if (out) std::snprintf(out, 32, "%.31s", text.c_str());
}

}  // namespace

bool opord_pick_option_set() { return pick_option == 2; }
void opord_pick_option_clear() { pick_option = 0; }
void opord_pick_option_state(int state) { pick_option = state; }
int opord_pick_option_state() { return pick_option; }

void opord_set_picking(opord_picking_fn fn) { picking = fn ? fn : oppickle_main; }

void opord_credit_display(const ophead_row& header, const slcust_row& customer, double balance, char* limit_text,
                          char* order_text, char* balance_text, const char* format) {
    if (header.credit_limit == -2) {
        for (const char* f : {"cr_limit_prompt", "credit_limit", "sl_bal_prompt", "sl_balance", "outstanding_prompt",
                              "outstanding_balance"})
            putfield("main", f, "");
        copy_text(limit_text, "");
        copy_text(order_text, "");
        copy_text(balance_text, "");
        return;
    }
    const std::string limit = amount_text(format, header.credit_limit);
    const std::string counted = amount_text(format, balance);
    const std::string ledger = amount_text(format, customer.balance);
    putfield("main", "cr_limit_prompt", fmsg("credit_limit"));
    putfield("main", "credit_limit", limit);
    putfield("main", "outstanding_prompt", fmsg("outstanding"));
    putfield("main", "outstanding_balance", counted);
    putfield("main", "sl_bal_prompt", fmsg("sl_balance"));
    putfield("main", "sl_balance", ledger);
    copy_text(limit_text, limit);
    copy_text(order_text, counted);
    copy_text(balance_text, ledger);
}

int opord_credit_check(opord_run& r, bool old_value_zero) {
    opord_order& o = r.o;
    const double old_value = old_value_zero ? 0.0 : o.value_before;
    if (syskey_yes("SLCREDGEN", "00") || (using_project("DA0417", 0) && using_project("DA0799", 0))) {
        double balance = 0;
        const std::string customer = opord_text(o.header.customer, 8);
        const std::string statement = opord_text(o.header.statement_account, 8);
        const int result = sl_credit_check(customer.c_str(), statement.c_str(), o.totals.value, &balance, old_value);
        opord_credit_display(o.header, o.customer, balance, nullptr, nullptr, nullptr, r.decimals.value_format);
        return result == SL_CREDIT_OK ? 0 : -1;
    }
    int stop = 0;
    double open_items = 0;
    long date = 0;
    char limit_text[32] = "", open_text[32] = "", balance_text[32] = "";
    slcust_row buffer = o.customer;
    oi_credit_check(r.h.customer, &o.header, &buffer, old_value, &stop, &open_items, -1, r.h.item, nullptr, &date,
                    r.s.credit_start, limit_text, open_text, balance_text, r.decimals.value_format,
                    r.s.outstanding ? 1 : 0, o.totals.value, nullptr, "OP", r.s.stat_order ? 1 : 0, "");
    return stop;
}

opord_next opord_finish(opord_run& r, dbi_transaction& txn) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const std::string number = opord_text(h.order_number, 10);
    if (!ophead_rewrite(r.h.header, h, o.x)) {
        fpopmsg("write_failed", number, errcode);
        txn.abort();
        return opord_next::number;
    }
    lp_record_write(5, 1, &o.legal, 8);
    audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&h));
    dbi_unlock(r.h.header, 0);
    lp_record_unlock(1, 8);
    const int committed = txn.commit();
    if (committed < 0) opord_system_error(committed);
    return opord_next::number;
}

opord_next opord_finish_converted(opord_run& r) {
    // not built yet
    r.o.converted = false;
    opord_release(r);
    return opord_next::number;
}
