// The save of the header after the header details, the line entry pass,
// the recalculation after the lines ("AfterDetails") and the close of the
// pass: the header rewritten with its audit in the order's transaction,
// committed and released.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "common/orders/order_extras/order_extras.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_status/order_status.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/shipping/ship_details.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "common/orders/sales_tax_window/sales_tax_window.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/line_entry/line_entry.h"
#include "sales/order_entry/order_entry_internal.h"
#include "sales/charges/engine_caches.h"
#include "sales/discount_schemes/discount_schemes.h"
#include "sales/order_entry/order_legal_paper.h"

namespace {

const char* row_of(const ophead_row& h) { return reinterpret_cast<const char*>(&h); }

// The order's value leaves the account it was on when the clerk changed
// the customer of an existing order; the credit check then runs again.
void move_value_off_old_customer(opord_run& r) {
    opord_order& o = r.o;
    o.customer_changed = false;
    if (o.amend == 0 || !*o.customer_at_arrival) return;
    if (std::strcmp(opord_text(o.header.customer, 8), o.customer_at_arrival) == 0) return;
    ophead_row old = o.header;
    const bool statement = r.s.stat_order && *o.statement_at_arrival;
    std::snprintf(old.customer, sizeof old.customer, "%-8.8s", o.customer_at_arrival);
    std::snprintf(old.statement_account, sizeof old.statement_account, "%-8.8s", o.statement_at_arrival);
    slcust_row buffer{};
    int first = 0;
    oi_customer_balance_update(r.h.customer, &buffer, &old, &first, 0.0, o.value_before, statement ? 1 : 0);
    // The new customer's balance holds nothing of the order yet: line
    // entry and the finish move the whole value onto it.
    o.value_before = 0;
    o.customer_changed = true;
}

// The extension columns of the order's customer (its cost flag and partial
// release code), blank when the customer is not found.
void read_customer_columns(opord_run& r) {
    constexpr int CUSTOMER_FILE = 18;
    opord_order& o = r.o;
    const errcode_kept kept;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", opord_text(o.header.customer, 8));
    slcust_row row{};
    o.customer_x = slcust_x{};
    FXMarkColumns(CUSTOMER_FILE, -1);
    if (!FileReadx(CUSTOMER_FILE, 1, -1, 'D', 1, key, 0, &row, &o.customer_x, 0, sizeof row, sizeof o.customer_x))
        o.customer_x = slcust_x{};
}

// The order context handed to line entry.
void fill_context(opord_run& r) {
    static long period_dates[64];
    order_entry_context& c = r.context;
    opord_order& o = r.o;
    c = order_entry_context{};
    // The lines are shown and priced in the decimals of this order's
    // currency, whichever order the run worked on before.
    opord_formats_load(r);
    c.header = &o.header;
    c.customer = &o.customer;
    c.currency = &o.currency;
    c.decimals = &r.decimals;
    c.formats = &r.formats;
    c.handles = &r.h;
    c.stock_installed = &r.stock_installed_flag;
    c.totals = reinterpret_cast<double*>(&o.totals);
    c.mode = r.s.kind.mode;
    c.first_row = 1;
    c.rows = 8;
    c.margins = r.s.margins ? -1 : 0;
    c.selling_units = r.s.multi_unit;
    c.price_list_mandatory = r.s.folio ? -1 : 0;
    c.back_orders = o.back_order ? -1 : 0;
    c.price_list_pricing = r.s.price_list_pricing ? -1 : 0;
    c.vat_amendable = r.s.vat_amend ? -1 : 0;
    c.show_vat = r.s.show_vat ? -1 : 0;
    c.order_discount = r.s.order_discount ? -1 : 0;
    c.tran_code_checks[0] = r.s.tran_code_check;
    c.back_order_count = &r.back_order_count;
    c.line_count = &r.line_count;
    std::memcpy(c.free_qty_formula, r.s.free_qty_formula, sizeof c.free_qty_formula);
    op_load_period_dates(period_dates);
    c.period_dates = period_dates;
    // The lines work under the run's stock settings; their demand changes
    // fall in the company's stock period, which the demand log compares
    // with the period each line is due in.
    stock_settings& settings = st_settings();
    settings.stock_period = r.s.stock_period;
    c.settings = &settings;
    c.demand_update = r.s.demand_update;
    c.cost_break = r.s.cost_break;
    c.order_directory = r.s.order_dir;
    c.same_warehouse = r.s.same_warehouse;
    c.decimal_point = r.s.decimal_point;
    oi_tran_code_keys(c.tran_code_keys);
    c.header_x = &o.x;
    c.legal_header = &o.legal;
    read_customer_columns(r);
    c.customer_x = &o.customer_x;
    c.customer_changed = o.customer_changed ? -1 : 0;
    c.order_type_changed = o.order_type_changed ? -1 : 0;
    c.leave = 0;
    // Orders (not standard orders or quotations) stand on the customer's
    // balance; each pass of line entry keeps it with the header.
    if (!(c.mode & (OPMODE_STANDARD | OPMODE_QUOTATION))) c.value_on_balance = &o.value_before;
    c.statement_orders = r.s.stat_order ? 1 : 0;
    // An order taken up as an original order (DA0282) keeps its lines'
    // original-order records; its sections (DA0277) need those records.
    c.original_orders = o.original_orders ? -1 : 0;
    c.order_sections = o.original_orders && using_da0277() ? -1 : 0;
    if (c.order_sections) {
        std::snprintf(c.section_format, sizeof c.section_format, "%s", syskey_get("OPSECFMT", "00"));
        std::snprintf(c.section_separator, sizeof c.section_separator, "%s", syskey_get("OPSECCHAR", "00"));
    }
}

}  // namespace

namespace {

// Reads the order's header with lock into header and x, and its
// legal-paper row with lock into legal; the clerk paces the tries while
// another user holds the header. Any other failure ends the program.
void read_header_locked(opord_run& r, ophead_row& header, ophead_x& x, opheadl_row& legal) {
    const std::string number = opord_text(r.o.header.order_number, 10);
    row_lock_policy policy;
    policy.popup = "order_locked";
    policy.popup_text = number.c_str();
    policy.clerk_waits = true;
    const int status = wait_for_row_lock(
        [&] {
            ophead_read(r.h.header, number.c_str(), 1, header, x);
            return errcode;
        },
        policy);
    if (status < 0) aborterr("Failed to write Audit Record (HD)");
    char key[OPHEAD_KEY_SIZE];
    order_key(key, number.c_str());
    lp_record_read(1, 1, key, 1, &legal, 8);
}

}  // namespace

void opord_reread_locked(opord_run& r) {
    opord_order& o = r.o;
    read_header_locked(r, o.header, o.x, o.legal);
    audit_sop_keep(0, OPHEAD_FILE, row_of(o.header));
}

void opord_relock_header(opord_run& r) {
    ophead_row held{};
    ophead_x held_x{};
    opheadl_row held_legal{};
    read_header_locked(r, held, held_x, held_legal);
}

void opord_totals_recalc(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const double kept = o.value_before;
    double value = 0;
    opord_formats_load(r);
    oi_calc_order_totals(r.s.kind.mode, h, o.totals, r.formats, r.h.line, o.counts, r.s.margins ? -1 : 0,
                         r.s.order_discount ? -1 : 0, &value);
    o.value_before = kept;
    // The totals were stored on the row: the header rewritten at the
    // close of the pass carries them.
    ophead_row stored{};
    ophead_x stored_x{};
    if (ophead_read(r.h.header, opord_text(h.order_number, 10), 1, stored, stored_x)) {
        h.net_total = stored.net_total;
        h.gross_total = stored.gross_total;
        h.lines_total = stored.lines_total;
        h.base_net_total = stored.base_net_total;
        h.base_gross_total = stored.base_gross_total;
        h.base_lines_total = stored.base_lines_total;
        h.base_order_discount = stored.base_order_discount;
    }
}

namespace {

// The sales taxes of the order once its lines are entered, for a customer
// liable to any: F9 shows them; with foreign amounts kept they are worked
// out in any case and stored at once.
void sales_tax_after_lines(opord_run& r) {
    opord_order& o = r.o;
    if (!using_da0460()) return;
    bool liable = false;
    for (int k = 0; k < 3; ++k) liable = liable || *opord_text(o.customer_x.stax_code + 4 * k, 3);
    if (!liable) return;
    // The recalculated order is stored before the clerk is asked; a
    // balance that cannot move is refused again by the finish, which then
    // keeps nothing of it.
    opord_commit_point(r);
    keys_allow_only({1, 9});
    fkeys(fmsg("at_F1_F9_View_Tax"));
    keys_apply();
    const int k = getkey();
    allowkey({0});
    fkeys("");
    const bool foreign = using_da0460_da0525() != 0;
    if (k == 9)
        tax_details_window(&o.header, &o.x, -1);
    else if (foreign)
        tax_details_window(&o.header, &o.x, 0);
    if (foreign && !ophead_rewrite(r.h.header, o.header, o.x)) opord_system_error(errcode);
}

// The discounts of the whole order once its lines are entered: with
// OPPRODDISC the clerk may have the lines repriced by the quantity breaks
// of their discount groups ("f1_f9pcd"), with OPORDDISC the discount of
// the order's value is offered ("f1_f9ovd") and entered on the header;
// without OPORDDISC the order has none.
void discounts_after_lines(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const int discounts = r.h.discount > 0 ? r.h.discount : -1;
    const int value_dp = oi_value_decimals(r.formats);
    // With discount schemes the order's discounts are the charge engine's.
    if (using_project("DA0514", 0)) {
        CGFilterProduct("", "", "");
        r.context.free_qty_recalc = (r.s.kind.mode & OPMODE_SALES_ORDER) && h.status[0] != '1' &&
                                            using_project("DA0283", 0) && using_project("DA0546", 0)
                                        ? -1
                                        : 0;
        const opdsc_order_totals totals{[](void* data) { opord_totals_recalc(*static_cast<opord_run*>(data)); }, &r};
        if (!opdsc_recalc_screen(o.amend ? -1 : 0, r.context, totals)) opord_system_error(errcode);
        return;
    }
    // A line that could not be rewritten fails the pass with its status.
    if (r.s.product_discount &&
        oi_quantity_break_offer(o.totals, h, discounts, r.h.line, r.h.price_list > 0 ? r.h.price_list : -1, value_dp,
                                r.formats.currency_format) < 0)
        opord_system_error(errcode);
    if (!r.s.order_discount) {
        h.order_discount = 0;
        return;
    }
    oi_order_discount(o.totals, h, discounts, 1, value_dp, r.formats.currency_picture, r.formats.currency_format);
}

// The recalculation of the order after line entry.
void after_details(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const bool legal = using_legal_paper_doc() != 0;
    // The details screen below shows the order's taxes as its lines now
    // have them.
    if (legal) opord_legal_totals(r);
    fkeys("");
    if (r.s.kind.mode & OPMODE_PICK_CONFIRM) {
        char key[OPHEAD_KEY_SIZE];
        order_key(key, opord_text(h.order_number, 10));
        oi_lines_stamp(key, opord_text(h.vehicle_reference, 10));
    } else {
        discounts_after_lines(r);
        opord_totals_recalc(r);
        sales_tax_after_lines(r);
    }
    if (r.s.labels) {
        // The recalculated order is stored before the clerk is asked for
        // its labels, so that no other clerk waits for his answer; the
        // quantity he gives is rewritten on the header by itself.
        opord_commit_point(r);
        opplus_label_qty(-1, r.h.header, reinterpret_cast<char*>(&h));
    }
    // The recalculation is stored before the clerk is asked for the
    // shipping details and the legal papers.
    if (legal || ((r.s.kind.mode & OPMODE_PICK_CONFIRM) && h.status[0] == '6' && syskey_yes("OPSHIPTOT", "00")))
        opord_commit_point(r);
    if (((r.s.kind.mode & OPMODE_PICK_CONFIRM) && h.status[0] == '6') || legal) {
        if (syskey_yes("OPSHIPTOT", "00") || legal) {
            long packages = h.total_packages;
            double weight = h.shipping_weight;
            if (ship_tail(&packages, &weight, 0)) {
                h.total_packages = static_cast<int32_t>(packages);
                h.shipping_weight = weight;
            }
        }
    }
    if (legal) {
        const int kind = opord_legal_kind(r.s.kind.mode);
        if (lp_details_entry("ENTRY", &h, &o.legal, r.decimals.currency_dp, r.h.line, nullptr, nullptr, kind))
            lp_details_entry("ENTRY2", &h, &o.legal, r.decimals.currency_dp, r.h.line, nullptr, nullptr, kind);
    }
}

// The order's supplementary tax row (project DA0418) written with its
// header: AUS_ADD for a new order, AUS_SAVE for an amended one. A failed
// write is shown; the header stays saved.
void supplementary_tax_write(const ophead_row& h, int mode) {
    if (!using_project("DA0418", 0)) return;
    aus_head_tax(&h, nullptr, mode, nullptr, 0, nullptr);
    if (aus_head_tax_failed()) fpopmsg("write_failed", opord_text(h.order_number, 10), errcode);
}

}  // namespace

void opord_legal_totals(opord_run& r) {
    opord_legal_totals_of(opord_text(r.o.header.order_number, 10), r.h.line, r.decimals.currency_dp, r.o.legal);
}

int opord_legal_kind(int mode) { return (mode & OPMODE_QUOTATION) ? 64 : 16; }

opord_next opord_save_pass(opord_run& r) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const std::string number = opord_text(o.number, 10);
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number.c_str());
    // The order's prices are calculated as at the date it is required.
    if (using_project("DA0740", 0) && (r.s.kind.mode & OPMODE_ORDER_ENTRY))
        std::snprintf(o.x.calc_date, sizeof o.x.calc_date, "%s", opord_text(h.date_required, 8));

    if (o.amend) {
        // The transport plans hear of what changed since the order arrived.
        if (opord_tplan_used() && (r.s.kind.mode & OPMODE_ORDER_ENTRY) && opord_tplan() && opord_tplan()->order_changed)
            opord_tplan()->order_changed(&h, &o.x, o.level_at_arrival);
        if (!ophead_rewrite(r.h.header, h, o.x)) opord_system_error(errcode);
        supplementary_tax_write(h, AUS_SAVE);
        // An order taken up without a legal-paper row gets one: what the
        // clerk gave on the details is not lost.
        std::snprintf(o.legal.order_no, sizeof o.legal.order_no, "%-10.10s", number.c_str());
        if (using_legal_paper_doc() && !lp_record_write(LP_WRITE_REWRITE, 1, &o.legal, LP_ORDER_HEAD) &&
            errcode == MISSING)
            lp_record_write(LP_WRITE_ADD, 1, &o.legal, LP_ORDER_HEAD);
        audit_sop_amend(0, OPHEAD_FILE, row_of(h));
    } else {
        // Another user may have written the number since the number screen.
        ophead_row probe{};
        ophead_x probe_x{};
        ophead_read(r.h.header, number.c_str(), 0, probe, probe_x);
        const bool taken = errcode >= 0;
        if (!taken && errcode != MISSING) opord_system_error(errcode);
        int status = 0;
        if (!taken) {
            ophead_write(r.h.header, h, o.x);
            status = errcode;
        }
        if (taken || status == DUPLICATE) {
            fpopmsg("order_just_used", number);
            closform("header_details");
            return opord_next::number;
        }
        if (status < 0) opord_system_error(status);
        supplementary_tax_write(h, AUS_ADD);
        std::snprintf(o.legal.order_no, sizeof o.legal.order_no, "%-10.10s", number.c_str());
        lp_record_write(4, 1, &o.legal, 8);
        audit_sop_create(OPHEAD_FILE, row_of(h));
    }

    // A new order is the clerk's from its first write until he leaves it.
    opord_hold(r);
    dbi_unlock(r.h.header, 0);
    lp_record_unlock(1, 8);
    ophead_read(r.h.header, number.c_str(), 1, h, o.x);
    if (errcode < 0) {
        closform("header_details");
        return opord_next::number;
    }
    audit_sop_keep(0, OPHEAD_FILE, row_of(h));
    closform("header_details");
    move_value_off_old_customer(r);
    dbi_unlock(r.h.header, 0);
    lp_record_unlock(1, 8);

    fill_context(r);
    {
        // Pick confirmation enters its lines on order entry's line forms
        // and texts: one set of line screens for every kind of order.
        std::optional<app_context_scope> line_forms;
        if (r.context.mode & OPMODE_PICK_CONFIRM) line_forms.emplace("op", "order_entry", app_number());
        opdet_show_first_page(r.context);
        opdet_enter_lines(r.context, 0);
        closform(oi_line_form_name());
    }

    dbi_transaction txn;
    if (txn.status() < 0) opord_system_error(txn.status());
    opord_reread_locked(r);
    // An order left without lines has nothing to recalculate: finishing
    // does not keep it.
    if (opord_has_lines(r)) {
        gosub(r.stack, "AfterDetails", [&] {
            after_details(r);
            gosub_return(r.stack);
        });
    }

    return opord_finish(r, txn);
}

void opord_context_fill(opord_run& r) { fill_context(r); }
