// The lines of a direct document: the order context handed to line entry,
// and what follows the lines before the end menu (the header read back
// with lock, the discounts, totals and taxes, labels and ship tail, the
// legal-paper details and the credit check of invoices).
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_rate.h"
#include "common/orders/order_extras/order_extras.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_status/order_status.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/shipping/ship_details.h"
#include "common/orders/shipping/ship_totals.h"
#include "common/purchasing/receipt_helpers/receipt_helpers.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "common/orders/sales_tax_window/sales_tax_window.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/direct_entry/direct_entry_internal.h"
#include "sales/order_entry/order_legal_paper.h"
#include "sales/line_entry/line_entry.h"

namespace {

bool credit(int mode) { return (mode & OPMODE_CREDIT) != 0; }
bool reclaim(int mode) { return (mode & OPMODE_CREDIT_RECLAIM) != 0; }

const char* row_of(const ophead_row& h) { return reinterpret_cast<const char*>(&h); }

std::string number_of(const dord_run& r) { return std::string(rtrim(std::string(r.d.number, strnlen(r.d.number, 10)))); }

// The extension columns of the document's customer, blank when it is not
// found.
void read_customer_columns(dord_run& r) {
    constexpr int CUSTOMER_FILE = 18;
    const errcode_kept kept;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", r.d.header.customer);
    slcust_row row{};
    r.d.customer_x = slcust_x{};
    FXMarkColumns(CUSTOMER_FILE, -1);
    if (!FileReadx(CUSTOMER_FILE, 1, -1, 'D', 1, key, 0, &row, &r.d.customer_x, 0, sizeof row, sizeof r.d.customer_x))
        r.d.customer_x = slcust_x{};
}

// Whether the lines of the document move stock: invoices wherever stock
// is installed, credit documents only with OPCNSTOCK YES.
bool lines_update_stock(const dord_settings& s) {
    if (!s.stock_installed) return false;
    return !credit(s.mode) || s.credit_stock;
}

// The order context handed to line entry.
void fill_context(dord_run& r) {
    static long period_dates[64];
    static char stock_text[2] = "";
    dord_document& d = r.d;
    const dord_settings& s = r.s;
    order_entry_context& c = r.context;
    c = order_entry_context{};
    dord_formats_load(r);
    c.header = &d.header;
    c.header_x = &d.x;
    c.customer = &d.customer;
    read_customer_columns(r);
    c.customer_x = &d.customer_x;
    c.legal_header = &d.legal;
    c.currency = &d.currency;
    c.decimals = &r.decimals;
    c.formats = &r.formats;
    c.handles = &r.handles;
    c.stock_installed = &r.stock_flag;
    c.totals = reinterpret_cast<double*>(&d.totals);
    c.mode = s.mode;
    c.first_row = 1;
    c.rows = LINE_ROWS;
    c.margins = s.margins ? -1 : 0;
    c.selling_units = s.multi_unit;
    c.price_list_mandatory = s.folio ? -1 : 0;
    c.price_list_pricing = s.price_list_pricing ? -1 : 0;
    c.vat_amendable = s.vat_amend ? -1 : 0;
    c.show_vat = s.show_vat ? -1 : 0;
    c.order_discount = s.order_discount ? -1 : 0;
    c.back_orders = s.back_orders ? -1 : 0;
    c.stock_update = lines_update_stock(s) ? -1 : 0;
    c.tran_code_checks[0] = s.tran_code_check;
    c.allocation_confirm = s.alloc_confirm ? -1 : 0;
    c.back_order_count = &r.back_order_count;
    c.line_count = &r.line_count;
    op_load_period_dates(period_dates);
    c.period_dates = period_dates;
    stock_settings& settings = st_settings();
    settings.stock_period = s.stock_period;
    c.settings = &settings;
    c.demand_update = r.s.demand_update;
    c.cost_break = r.s.cost_break;
    c.stock_text = stock_text;
    c.order_directory = r.s.order_dir;
    c.same_warehouse = s.same_warehouse;
    c.decimal_point = s.decimal_point;
    c.weighted_cost = s.weighted_cost ? -1 : 0;
    c.same_site = s.same_site ? -1 : 0;
    oi_tran_code_keys(c.tran_code_keys);
    c.customer_changed = d.customer_changed ? -1 : 0;
    c.order_type_changed = using_project("DA0476", 0) && d.order_type_changed ? -1 : 0;
    // The lines' movements carry the time they were entered.
    if (using_project("DA0526", 0)) time_now_format(c.entry_time);
    c.free_qty_recalc = 0;
    // The balance of the customer is moved once, from the end menu.
    c.value_on_balance = nullptr;
    c.statement_orders = s.stat_order ? 1 : 0;
}

// Reads the stored header with lock into row and x, the clerk pacing the
// tries while another user holds it; anything else ends the program, as
// the header of a document on the screens must be readable.
void header_read_locked(dord_run& r, ophead_row& row, ophead_x& x) {
    const std::string number = number_of(r);
    row_lock_policy policy;
    policy.popup = "order_locked";
    policy.popup_text = number.c_str();
    policy.clerk_waits = true;
    const int status = wait_for_row_lock(
        [&] {
            ophead_read(r.header, number.c_str(), 1, row, x);
            return errcode;
        },
        policy);
    if (status < 0) aborterr("Failed to write Audit Record (HD)");
}

// Reads the header back with lock, its legal-paper header, and keeps its
// before-image.
void reread_locked(dord_run& r) {
    dord_document& d = r.d;
    header_read_locked(r, d.header, d.x);
    if (using_legal_paper_doc()) {
        char key[OPHEAD_KEY_SIZE];
        std::snprintf(key, sizeof key, "%-10.10s", number_of(r).c_str());
        lp_record_read(LP_READ_EQUAL, 1, key, 1, &d.legal, LP_ORDER_HEAD);
    }
    audit_sop_keep(0, OPHEAD_FILE, row_of(d.header));
    if (errcode < 0 && errcode != MISSING) aborterr("Failed to write Audit Record (HD)");
}

// The header locked again after a write that let it go; the document on
// the screens stays as it is, and the stored row is the before-image of
// the next rewrite.
void relock_header(dord_run& r) {
    ophead_row held{};
    ophead_x held_x{};
    header_read_locked(r, held, held_x);
    audit_sop_keep(0, OPHEAD_FILE, row_of(held));
}

// Whether the steps after the lines reprice the lines: the charge
// schemes' recalculation, or the quantity-break repricing with OPPRODDISC.
bool repricing(const dord_run& r) { return using_project("DA0514", 0) || r.s.product_discount; }

// The repricing of the lines, after the clerk's answer to its question.
// false when a line could not be rewritten (its status in errcode).
bool reprice(dord_run& r) {
    dord_document& d = r.d;
    if (using_project("DA0514", 0)) {
        const int status = dord_charge_recalc(r);
        if (status < 0) errcode = status;
        return status >= 0;
    }
    if (!r.s.product_discount) return true;
    const int handle = r.handles.discount > 0 ? r.handles.discount : -1;
    return oi_quantity_break_offer(d.totals, d.header, handle, r.line,
                                   r.handles.price_list > 0 ? r.handles.price_list : -1, oi_value_decimals(r.formats),
                                   r.formats.currency_format) >= 0;
}

// The order-value discount with OPORDDISC, else none; under charge schemes
// the engine's recalculation set it, and it stays as the header holds it.
// Only the header in memory changes.
void order_discount(dord_run& r) {
    dord_document& d = r.d;
    if (using_project("DA0514", 0)) return;
    if (!r.s.order_discount) {
        d.header.order_discount = 0;
        return;
    }
    const int handle = r.handles.discount > 0 ? r.handles.discount : -1;
    oi_order_discount(d.totals, d.header, handle, 1, oi_value_decimals(r.formats), r.formats.currency_picture,
                      r.formats.currency_format);
}

// The totals of the document from its lines on file, stored on its
// header; what the customer's balance holds of it stays as it was.
void totals_recalc(dord_run& r) {
    dord_document& d = r.d;
    double value = 0;
    oi_calc_order_totals(r.s.mode, d.header, d.totals, r.formats, r.line, d.counts, r.s.margins ? -1 : 0,
                         r.s.order_discount ? -1 : 0, &value);
    // The totals were stored on the row: the header rewritten after the
    // steps carries them.
    ophead_row stored{};
    ophead_x stored_x{};
    if (ophead_read(r.header, number_of(r).c_str(), 1, stored, stored_x)) {
        ophead_row& h = d.header;
        h.net_total = stored.net_total;
        h.gross_total = stored.gross_total;
        h.lines_total = stored.lines_total;
        h.base_net_total = stored.base_net_total;
        h.base_gross_total = stored.base_gross_total;
        h.base_lines_total = stored.base_lines_total;
        h.base_order_discount = stored.base_order_discount;
    }
}

// The sales taxes of a customer liable to any (DA0460): F9 shows them; F1
// shows them without entry where foreign amounts are kept.
void sales_tax(dord_run& r) {
    dord_document& d = r.d;
    if (!using_da0460()) return;
    bool liable = false;
    for (int k = 0; k < 3; ++k) liable = liable || !rtrim(std::string(d.customer_x.stax_code + 4 * k, 3)).empty();
    if (!liable) return;
    keys_allow_only({1, 9});
    fkeys(fmsg("at_F1_F9_View_Tax"));
    keys_apply();
    const int k = getkey();
    allowkey({0});
    fkeys("");
    if (k == 9)
        tax_details_window(&d.header, &d.x, -1);
    else if (using_da0460_da0525())
        tax_details_window(&d.header, &d.x, 0);
}

// Whether the document has labels and a ship tail: invoices, and every
// document with legal papers.
bool has_ship_tail(const dord_run& r, bool legal) { return !credit(r.s.mode) || legal; }

// The number of labels with OPLABELS: the header is rewritten with it at
// once, by itself, and locked again.
void labels(dord_run& r, bool legal) {
    if (!has_ship_tail(r, legal) || !r.s.labels) return;
    opplus_label_qty(-1, r.header, reinterpret_cast<char*>(&r.d.header));
    relock_header(r);
}

// The ship tail with OPSHIPTOT (and always with legal papers): the
// packages and weight the clerk accepts are kept on the header in memory.
void ship_tail_entry(dord_run& r, bool legal) {
    dord_document& d = r.d;
    ophead_row& h = d.header;
    if (!has_ship_tail(r, legal) || (!r.s.ship_totals && !legal)) return;
    long packages = h.total_packages;
    double weight = h.shipping_weight;
    // An existing document keeps its packages and weight unless the clerk
    // asks for them to be counted again.
    if (d.arrived_new || ship_tail_keys()) ship_totals_calc(number_of(r).c_str(), -1, &packages, &weight);
    if (ship_tail(&packages, &weight, 0)) {
        h.total_packages = static_cast<int32_t>(packages);
        h.shipping_weight = weight;
    }
}

// The header rewritten with its legal-paper header and its audit row
// inside txn; false after the pop-up of the failure (txn aborted).
bool header_store(dord_run& r, dbi_transaction& txn) {
    dord_document& d = r.d;
    int status = ophead_rewrite(r.header, d.header, d.x) ? 0 : (errcode < 0 ? errcode : -1);
    if (status >= 0 && using_legal_paper_doc() && !lp_record_write(LP_WRITE_REWRITE, 1, &d.legal, LP_ORDER_HEAD))
        status = errcode < 0 ? errcode : -1;
    if (status >= 0) {
        audit_sop_amend(0, OPHEAD_FILE, row_of(d.header));
        if (errcode < 0) status = errcode;
    }
    if (status >= 0) return true;
    txn.abort();
    dbi_unlock(r.header, 0);
    dbi_unlock(r.customer, 0);
    lp_record_unlock(1, LP_ORDER_HEAD);
    fpopmsg("order_error", std::to_string(status));
    return false;
}

// The change of the document's value since what the customer's balance
// holds of it moved onto that balance (taken off for credit documents);
// what the balance holds is then the value. false when the balance could
// not be changed (after its pop-up; errcode the status).
bool balance_store(dord_run& r) {
    dord_document& d = r.d;
    const ophead_row& h = d.header;
    if (pellround(h.net_total - d.value_before, 2) == 0) return true;
    slcust_row buffer{};
    int first = 0;
    const int status = oi_customer_balance_direct(&h, &buffer, r.customer, credit(r.s.mode) ? 1 : 0, &first,
                                                  h.net_total, d.value_before, r.s.stat_order ? 1 : 0);
    if (status < 0 && status != MISSING) {
        errcode = status;
        return false;
    }
    d.value_before = h.net_total;
    return true;
}

// One step of the pass after the lines, in a transaction of its own: the
// lines repriced first when with_reprice is set (once the clerk answered
// its question), then the totals from the lines, the header with its
// legal-paper header and audit, and the change of the document's value
// on the customer's outstanding orders, so that what the step stores
// agrees with itself. The customer's row is locked before anything is
// written: a wait for another user's hold keeps no write open. false after
// the pop-up of a failure (the transaction rolled back first, the header
// let go): nothing of the step stored.
bool step_store(dord_run& r, bool with_reprice) {
    dord_document& d = r.d;
    const auto failed = [&r](int status) {
        dbi_unlock(r.header, 0);
        dbi_unlock(r.customer, 0);
        lp_record_unlock(1, LP_ORDER_HEAD);
        fpopmsg("order_error", std::to_string(status));
        return false;
    };
    const int held = oi_customer_balance_hold(&d.header, r.customer, r.s.stat_order ? 1 : 0);
    if (held < 0 && held != MISSING) return failed(held);
    dbi_transaction txn;
    if (with_reprice && !reprice(r)) {
        const int status = errcode;
        txn.abort();
        return failed(status);
    }
    totals_recalc(r);
    if (!header_store(r, txn)) return false;
    // The customer's outstanding orders take the change of the document's
    // value in the transaction that stores the value, so that a run broken
    // off between the lines and the end menu leaves them in step.
    const double value_kept = d.value_before;
    if (!balance_store(r)) {
        const int status = errcode;
        txn.abort();
        d.value_before = value_kept;
        return failed(status);
    }
    if (txn.commit() < 0) {
        d.value_before = value_kept;
        return failed(errcode);
    }
    dbi_unlock(r.customer, 0);
    return true;
}

}  // namespace

void dord_context_fill(dord_run& r) { fill_context(r); }

void dord_formats_load(dord_run& r) {
    order_decimal_formats& f = r.formats;
    dord_document& d = r.d;
    // The document is in its customer's currency.
    d.currency = order_currency{};
    std::snprintf(d.currency.code, sizeof d.currency.code, "%s",
                  std::string(rtrim(std::string(d.customer.currency, strnlen(d.customer.currency, 3)))).c_str());
    oi_order_formats_load(f, d.currency.code);
    if (!f.currency[0]) {
        d.currency.code[0] = '\0';
    } else {
        d.currency.op[0] = curr_rate_now.operator_;
        d.currency.rate = curr_rate_now.rate;
    }
    decimals_block_load(r.decimals, d.currency.code, f.currency_dp);
}

dord_next dord_lines(dord_run& r) {
    dord_document& d = r.d;
    const std::string number = number_of(r);
    fill_context(r);
    dbi_unlock(r.header, 0);
    lp_record_unlock(1, LP_ORDER_HEAD);
    // The demand flag: invoices always, credit notes as their number says,
    // reclaims never.
    const int demand = reclaim(r.s.mode) ? 0 : credit(r.s.mode) ? (d.demand > 0 ? -1 : 0) : -1;
    {
        char text[64];
        std::snprintf(text, sizeof text, "before ProcessDetailLines: %s", number.c_str());
        dord_log(text);
    }
    {
        // The lines are entered on order entry's line forms and texts: one
        // set of line screens for every kind of document.
        const app_context_scope line_forms("op", "order_entry", app_number());
        opdet_show_first_page(r.context);
        opdet_enter_lines(r.context, demand);
        closform(oi_line_form_name());
    }
    {
        char text[64];
        std::snprintf(text, sizeof text, "after  ProcessDetailLines: %s", number.c_str());
        dord_log(text);
    }
    // A document without lines has nothing to invoice: it is not kept, as
    // an order without lines is not.
    {
        opdet_row first{};
        opdet_x first_x{};
        if (!opdet_next(r.line, number.c_str(), 0, first, first_x) && (errcode == ENDFILE || errcode == MISSING)) {
            dord_delete_empty(r);
            return dord_next::restart;
        }
    }

    // The steps after the lines keep no write open while the clerk answers:
    // what a step writes is committed before the next question, each
    // commit leaving the lines, the header's totals and the customer's
    // outstanding orders in step. The header stays the clerk's throughout,
    // locked again after each commit, and into the end menu.
    reread_locked(r);
    useform("main");
    const bool legal = using_legal_paper_doc() != 0;
    if (legal) opord_legal_totals_of(number_of(r).c_str(), r.line, r.decimals.currency_dp, d.legal);
    fkeys("");
    if (repricing(r)) {
        if (!step_store(r, true)) return dord_next::number;
        reread_locked(r);
    }
    order_discount(r);
    // The sales taxes are worked out from the stored totals.
    if (!step_store(r, false)) return dord_next::number;
    reread_locked(r);
    sales_tax(r);
    labels(r, legal);
    ship_tail_entry(r, legal);
    if (legal) {
        const int kind = credit(r.s.mode) ? 8 : 4;
        if (lp_details_entry("ENTRY", &d.header, &d.legal, r.decimals.currency_dp, r.line, nullptr, nullptr, kind))
            lp_details_entry("ENTRY2", &d.header, &d.legal, r.decimals.currency_dp, r.line, nullptr, nullptr, kind);
    }
    // What the clerk gave after the totals: the taxes, ship tail and
    // legal-paper details.
    if (!step_store(r, false)) return dord_next::number;
    // The header is held again until the end menu's pass ends.
    reread_locked(r);
    if (!credit(r.s.mode) && dord_credit_check(r, true))
        fpopmsg("cr_limit_exceeded", std::string(rtrim(std::string(d.header.customer, 8))));
    op_status_text("main", d.header.status, r.s.mode, d.header.hold);
    return dord_next::end_menu;
}
