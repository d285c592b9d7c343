// The completion of a despatch confirmation: the order's result, the back
// order or the dropped remainder (or the order left open), the status, the
// header rewrite with its extension columns, legal-paper row and column
// audit, the shipping totals, the order's totals, and the ship note.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/shipping/ship_details.h"
#include "common/orders/shipping/ship_totals.h"
#include "common/stock/labels/labels.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/back_orders/back_orders.h"
#include "sales/despatch/ascii_despatch.h"
#include "sales/despatch/despatch_internal.h"
#include "sales/despatch_print/despatch_print.h"
#include "tables/purchase_orders.h"

namespace {

constexpr int STOCK_FILE = 8;

bool is_comment(const opdet_row& line) { return line.line_type[0] == 'C'; }
bool is_component(const opdet_row& line) { return !opdent_text(line.bundle_link).empty(); }
bool is_product(const opdet_row& line) { return line.line_type[0] == 'P'; }

// The order result from the line count.
int order_result(const opdent_order& o) {
    if (o.despatched == 0) return OPDENT_NOTHING;
    if (o.despatched == o.counted && o.part_despatched == 0) return OPDENT_FULLY;
    return OPDENT_PART;
}

// Rewrites the order header with its extension columns, its legal-paper
// row and its column audit, and takes the header's lock again (the
// rewrite gave it back). False after the failure was reported; the run
// notes it.
bool rewrite_header(opdent_state& r) {
    opdent_order& o = r.o;
    // The stored row is read first (this run holds it), so that the
    // rewrite lands on this order's row whatever was read through the
    // handle since (a back order reads and writes other headers).
    ophead_row stored{};
    ophead_x stored_x{};
    if (!ophead_read(r.t.header, o.number, 1, stored, stored_x) || !ophead_rewrite(r.t.header, o.header, o.header_x)) {
        const int status = errcode;
        opdent_tell(r, "header_write_error", opdent_text(o.number), std::to_string(status));
        o.write_failed = true;
        return false;
    }
    if (r.s.legal_paper) lp_record_write(5, 1, &o.legal, LP_ORDER_HEAD);
    audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&o.header));
    // The header stays this run's until the confirmation ends.
    ophead_row again{};
    ophead_x again_x{};
    if (ophead_read(r.t.header, o.number, 1, again, again_x)) {
        o.header = again;
        o.header_x = again_x;
        audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&o.header));
    }
    return true;
}

// The order's totals recomputed and stored in its header.
void recompute_totals(opdent_state& r) {
    order_decimal_formats formats{};
    oi_decimal_formats(r.o.header, formats);
    ophead_row again{};
    ophead_x again_x{};
    if (ophead_read(r.t.header, r.o.number, 1, again, again_x)) {
        r.o.header = again;
        r.o.header_x = again_x;
    }
}

const opdent_derived_services* derived_services = nullptr;
opdent_order_discounts_fn order_discounts_rescale = nullptr;
opdent_asset_templates_fn asset_templates = nullptr;

// The fixed-asset templates of a dropped line (project DA0476): the
// registered service keeps those of the quantity that went (keep, 0 for
// an erased line); without one the run log says they were left.
int asset_templates_keep(opdent_state& r, opdet_row& line, opdet_x& x, double keep) {
    if (!using_project("DA0476", 0) || !is_product(line)) return 0;
    if (asset_templates) return asset_templates(r, line, x, keep);
    printlog(fmsg("asset_templates_not_kept", opdent_text(line.line_key, 15)));
    return 0;
}

// True for a derived order where the services of derived orders are
// registered and project DA0282 installed.
bool derived(const opdent_state& r) {
    return derived_services && using_project("DA0282", 0) && derived_services->is_derived(r.o.header);
}

// The status after a despatch: the one its lines give a derived order,
// else '7'.
void status_despatched(opdent_state& r) {
    r.o.header.status[0] = derived(r) ? derived_services->status_from_lines(r) : '7';
}


// The header's vehicle reference as it was when F6 or F7 was taken.
void vehicle_back(opdent_state& r) {
    std::snprintf(r.o.header.vehicle_reference, sizeof r.o.header.vehicle_reference, "%.10s", r.o.vehicle);
}

// A back order of the order's undespatched quantities: type and kind as
// the mode asks. The value of the back order goes onto the customer's
// order balance. True when one was made.
//
// The back order, the order's lines it takes and the balance are one short
// transaction, so that a run that ends while it is made leaves the rest of
// the order either on the order or on a whole back order. The customer's
// row is taken first, while nothing of it is written (its wait may ask the
// clerk), and the clerk is told of the back order once it is committed.
bool make_back_order(opdent_state& r, int type, int kind, bool hold) {
    opdent_order& o = r.o;
    double amount = 0;
    char number[11] = "";
    const int interactive = opdent_clerk_present(r) ? -1 : 0;
    const std::string customer = opdent_text(o.header.customer);
    const bool customer_held = opdent_customer_lock(r, customer.c_str());
    // Without a clerk the services the back-order run calls log instead of
    // asking.
    stock_settings& ss = st_settings();
    const int run_mode = ss.run_mode;
    if (!interactive && ss.run_mode < 2) ss.run_mode = 2;
    dbi_transaction txn;
    const int made = opback_create(&o.header, r.t.header, r.t.line, o.value_dp, type, &amount, 0, &o.legal,
                                   hold ? 1 : 0, interactive, number, kind, nullptr, &o.header_x, 0, 0, 0, nullptr);
    ss.run_mode = run_mode;
    if (!made) {
        txn.abort();
        if (customer_held) opdent_customer_unlock();
        return false;
    }
    if (amount != 0 && customer_held) opdent_customer_balance_add(r, customer.c_str(), amount, true);
    const int committed = txn.commit();
    if (customer_held) opdent_customer_unlock();
    if (committed < 0) {
        opdent_tell(r, "header_write_error", opdent_text(o.number), std::to_string(committed));
        o.write_failed = true;
        return false;
    }
    if (interactive) opback_tell_made(number, 0);
    o.back_order_made = true;
    std::snprintf(o.back_order_number, sizeof o.back_order_number, "%s", number);
    return true;
}

// The rest of the order goes on: into the back-order sections of a
// derived order, else onto a back order of type and kind. False when the
// move into the sections failed (told and undone): the completion of the
// order stops there, its status and header as they were.
bool rest_to_back_order(opdent_state& r, int type, int kind, bool hold) {
    if (!derived(r)) {
        make_back_order(r, type, kind, hold);
        return true;
    }
    if (derived_services->back_order_section(r)) return true;
    r.o.completion_failed = true;
    r.o.write_failed = true;
    return false;
}

// Reads the line's stock record with lock: the clerk paces the wait with
// "stock_locked"; a run without one tries about a minute and logs
// "stock_locked" with the key. True when read; false when a run gave up.
// Any other error ends the program with "stock_error".
bool stock_read_locked(opdent_state& r, const opdet_row& line, stock_row& stock) {
    char key[24];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    auto read = [&]() {
        FileRead(STOCK_FILE, 2, 'D', 1, key, 1, &stock, 0);
        return errcode;
    };
    row_lock_policy policy;
    const std::string shown = opdent_text(key, sizeof key);
    if (opdent_clerk_present(r)) {
        policy.popup = "stock_locked";
        policy.popup_text = shown.c_str();
    } else {
        policy.give_up = [shown]() { printlog(fmsg("stock_locked", shown)); };
    }
    const int status = wait_for_row_lock(read, policy);
    if (status == LOCKED) return false;
    if (status < 0) opdent_fatal("stock_error", std::to_string(status).c_str());
    return true;
}

// Gives back the stock of a line whose remainder is dropped: the
// allocation less the despatch off the stock record's allocated quantity,
// in modes "I" and "N" the order less the despatch off its back-order
// quantity, the demand change reported, the queue allocation of the
// remainder released. Inside the caller's transaction. False when the
// stock record could not be had or written (reported).
bool drop_line_stock(opdent_state& r, const opdet_row& line) {
    stock_row stock{};
    if (!stock_read_locked(r, line, stock)) return false;
    const int dp = r.s.qty_dp;
    const double remainder = pellround(line.allocated_qty - line.despatched_qty, dp);
    const double old_allocated = stock.allocated_qty;
    stock.allocated_qty = pellround(stock.allocated_qty - remainder, dp);
    if (r.s.alloc_trace) alloc_diag_write(stock, "opdent", "opdent", 1, 0, old_allocated, -remainder);
    const bool one_order = r.s.mode == opdent_mode::one || r.s.mode == opdent_mode::unattended;
    if (one_order) stock.back_order_qty = pellround(stock.back_order_qty - (line.ordered_qty - line.despatched_qty), dp);
    if (!FileRewrite(STOCK_FILE, 2, &stock)) {
        opdent_tell(r, "stock_write_error", opdent_text(line.warehouse) + opdent_text(line.product), std::to_string(errcode));
        return false;
    }
    char line_key[OPDET_KEY_SIZE];
    std::snprintf(line_key, sizeof line_key, "%.14s", line.line_key);
    const double change = -(line.ordered_qty - line.despatched_qty);
    if (change != 0 && std::strcmp(r.s.demand_update, "NOUPDATE") != 0) {
        if (stock_read_locked(r, line, stock)) {
            const int ask = opdent_clerk_present(r) && std::strcmp(r.s.demand_update, "ASK") == 0 ? 1 : 0;
            op_demand_change_prompt(line_key, r.t.stock, stock, st_settings().stock_period, ask, 1, change, dp,
                                    r.s.demand_update[0], opdent_text(r.o.header.date_required).c_str(), 0,
                                    r.s.period_dates, 0);
        }
    }
    if (r.s.lifo_fifo && remainder > 0) {
        char ref[ALLOC_REF_LENGTH + 1];
        std::snprintf(ref, sizeof ref, "S%-14.14s", line.line_key);
        fifo_auto_return(ref, "op", stock, 0, remainder, "", "", -1, -1);
    }
    FileUnlock(STOCK_FILE, 2);
    return true;
}

// Shipping totals of the order for the ship tail: packages and weight
// from its lines, offered on the tail form. True when taken.
bool ship_tail_entry(opdent_state& r) {
    if (!ship_tail_keys()) return false;
    long packages = 0;
    double weight = 0;
    ship_totals_calc(r.o.number, -1, &packages, &weight);
    if (!ship_tail(&packages, &weight, 1)) return false;
    r.o.header.total_packages = static_cast<int32_t>(packages);
    r.o.header.shipping_weight = weight;
    return true;
}

// Reads a key of keys with the key line of prompt until it is not F1 (F1
// rings the bell). keys never includes F1.
int choose_key(const std::string& prompt, std::initializer_list<int> keys) {
    for (;;) {
        std::vector<int> allowed(keys);
        allowed.push_back(1);
        allowed.push_back(0);
        allowkey(allowed.data());
        fkeys(prompt);
        const int k = getkey();
        allowkey({0});
        if (k == 1) {
            bell();
            continue;
        }
        for (int allowed_key : keys)
            if (k == allowed_key) return k;
    }
}

// Modes "I", "N" and "P": the completion without a question.
void complete_one_order(opdent_state& r) {
    opdent_order& o = r.o;
    if (using_project("DA0349", 0) && r.s.back_on_despatch && r.s.no_more) {
        o.back_order = false;
        opdet_row line{};
        opdet_x x{};
        int after = 0;
        while (!o.back_order && opdet_next(r.t.line, o.number, after, line, x)) {
            after = opdet_line_number(line);
            if (is_comment(line) || is_component(line) || opdent_b2b_line_unmarked(line)) o.back_order = true;
        }
    }
    if (o.result == OPDENT_PART) {
        if (o.back_order) {
            const int type = r.s.pick_list ? OPBACK_DESPATCH_GROUP : OPBACK_DESPATCH_DIFF;
            const int kind = r.s.pick_list ? 2 : 1;
            if (!rest_to_back_order(r, type, kind, false)) return;
        } else if (!opdent_drop_remainder(r)) {
            return;
        }
    }
    status_despatched(r);
    if (r.s.mode == opdent_mode::one) {
        vehicle_back(r);
        opdent_ship_totals_entry(r, false);
    }
    if (!rewrite_header(r)) return;
    recompute_totals(r);
}

// Mode "A": a back order when the file asks to split the order (held
// when it asks), status '7' after it or after a full despatch (the order
// held when the file asks), the header rewritten; the outcome goes to the
// run's log and counters.
void complete_ascii(opdent_state& r) {
    opdent_order& o = r.o;
    if (!r.ascii) return;
    const ascii_despatch_state& st = *r.ascii;
    if (o.result == OPDENT_NOTHING) {
        opdent_ascii_outcome(r, o.result, nullptr);
        return;
    }
    if (o.result == OPDENT_PART) {
        if (st.split_order == 'S' && make_back_order(r, OPBACK_DESPATCH, OPBACK_MAKE, st.hold_back_order == 'Y')) {
            status_despatched(r);
            if (st.hold_order == 'Y') o.header.hold[0] = 'H';
        }
    } else {
        status_despatched(r);
        if (st.hold_order == 'Y') o.header.hold[0] = 'H';
    }
    if (!rewrite_header(r)) return;
    opdent_ascii_outcome(r, o.result, o.back_order_made ? o.back_order_number : nullptr);
}

// The empty mode and "B", part or nothing despatched: the clerk leaves
// the remainder on the order (F8), makes a back order (F6) or drops it
// (F3).
void complete_with_choice(opdent_state& r) {
    opdent_order& o = r.o;
    const bool bulk = r.s.mode == opdent_mode::bulk;
    int k;
    const bool sections = derived(r);
    if (r.s.back_on_despatch) {
        k = choose_key(fmsg(sections ? "list_3a" : "list_3"), {6, 8});
    } else {
        k = choose_key(fmsg(sections ? "list_4a" : "list_4") + "  " + fmsg(bulk ? "list_5" : "list_5a"), {3, 6, 8});
    }
    if (k == 8) {
        if (o.result == OPDENT_NOTHING && !bulk) fpopmsg("order_not_despatched", opdent_text(o.number));
        opdent_ship_totals_entry(r, bulk);
        if (rewrite_header(r)) recompute_totals(r);
        return;
    }
    if (k == 6) {
        if (!rest_to_back_order(r, OPBACK_DESPATCH, OPBACK_MAKE, false)) return;
    } else if (!opdent_drop_remainder(r)) {
        return;
    }
    status_despatched(r);
    if (!bulk) opdent_status_line(r);
    vehicle_back(r);
    opdent_ship_totals_entry(r, bulk);
    if (rewrite_header(r)) recompute_totals(r);
}

// Fully despatched in the empty mode and "B": after the line screen the
// clerk confirms with F9 or leaves the order open with F8.
void complete_fully(opdent_state& r) {
    const bool bulk = r.s.mode == opdent_mode::bulk;
    if (r.o.by_line && choose_key(fmsg("list_6"), {8, 9}) == 8) {
        if (opdent_ship_totals_entry(r, bulk) && rewrite_header(r)) recompute_totals(r);
        return;
    }
    status_despatched(r);
    opdent_ship_totals_entry(r, bulk);
    if (rewrite_header(r)) recompute_totals(r);
}

}  // namespace

void opdent_set_derived(const opdent_derived_services* services) {
    hook_note("opdent_set_derived", services != nullptr);
    derived_services = services;
}

void opdent_set_order_discounts(opdent_order_discounts_fn fn) {
    hook_note("opdent_set_order_discounts", fn != nullptr);
    order_discounts_rescale = fn;
}

void opdent_set_asset_templates(opdent_asset_templates_fn fn) {
    hook_note("opdent_set_asset_templates", fn != nullptr);
    asset_templates = fn;
}

int opdent_b2b_line_unmarked(const opdet_row& line) {
    errcode_kept kept;
    char key[OPDET_KEY_SIZE];
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    const char* po_key = b2b_link_first(key, 1);
    if (!po_key || opdent_text(po_key, 14).empty()) return 0;
    char po_line_key[RECORD_KEY_MAX] = {};
    std::snprintf(po_line_key, sizeof po_line_key, "%.14s", po_key);
    podet_row po{};
    if (!FileRead(PODET_FILE, 1, 'D', 1, po_line_key, 0, &po, 0)) return 0;
    return opdent_text(po.status).empty() ? -1 : 0;
}

void opdent_complete(opdent_state& r) {
    opdent_order& o = r.o;
    o.write_failed = false;
    o.completion_failed = false;
    const bool keep_whole = o.whole_order;
    o.whole_order = true;  // the count only, nothing shown
    opdent_count_lines(r, false);
    o.whole_order = keep_whole;
    o.result = order_result(o);
    o.back_order = r.s.back_on_despatch;
    const bool one_order = r.s.mode == opdent_mode::one || r.s.mode == opdent_mode::unattended;
    if (one_order && !r.s.back_on_despatch) {
        opdet_row line{};
        opdet_x x{};
        int after = 0;
        while (opdet_next(r.t.line, o.number, after, line, x)) {
            after = opdet_line_number(line);
            if (is_comment(line) || is_component(line) || line.line_state[0] == 'D') continue;
            if (opdent_b2b_line_unmarked(line)) {
                o.back_order = true;
                break;
            }
        }
    }
    if (one_order) {
        complete_one_order(r);
        return;
    }
    if (r.s.mode == opdent_mode::ascii) {
        complete_ascii(r);
        return;
    }
    const bool bulk = r.s.mode == opdent_mode::bulk;
    if (o.result == OPDENT_PART || (o.result == OPDENT_NOTHING && !bulk)) {
        complete_with_choice(r);
        return;
    }
    if (o.result == OPDENT_NOTHING) {
        recompute_totals(r);
        return;
    }
    complete_fully(r);
}

bool opdent_drop_remainder(opdent_state& r) {
    opdent_order& o = r.o;
    char kept_date[sizeof o.header.date_despatched];
    std::memcpy(kept_date, o.header.date_despatched, sizeof kept_date);
    double goods = 0, despatched_value = 0;
    bool ok = true;
    int after = 0;
    for (;;) {
        opdet_row line{};
        opdet_x x{};
        if (!opdet_next(r.t.line, o.number, after, line, x)) break;
        after = opdet_line_number(line);
        if (is_comment(line)) continue;
        dbi_transaction txn;
        if (!opdet_read(r.t.line, o.number, after, 1, line, x)) {
            opdent_tell(r, "line_locked", opdent_text(line.line_key, 15));
            ok = false;
            continue;
        }
        if (is_product(line) && line.line_state[0] != 'D' && r.s.stock_installed && !drop_line_stock(r, line)) {
            txn.abort();
            opdet_read(r.t.line, o.number, after, 0, line, x);
            ok = false;
            continue;
        }
        const double qty = o.header.status[0] == '4' ? line.sell_ordered_qty : line.sell_allocated_qty;
        double value = pellround(qty * line.sell_net_price, o.value_dp);
        if (line.vat_inclusive[0] == 'Y') value -= line_vat_amount(value, &line, o.value_dp, &x);
        goods += value;
        char key[OPDET_KEY_SIZE];
        std::snprintf(key, sizeof key, "%.14s", line.line_key);
        bool written;
        if (line.despatched_qty > 0) {
            // The line's value and tax for what went, in the line's unit.
            order_tax_calc(&line.net_value, line.sell_despatched_qty, line.sell_net_price, &line, o.value_dp, nullptr,
                           r.s.legal_paper ? &o.legal : nullptr, &x);
            despatched_value += line.net_value;
            line.line_state[0] = 'D';
            written = asset_templates_keep(r, line, x, line.despatched_qty) == 0 && opdet_rewrite(r.t.line, line, x) != 0;
        } else {
            written = asset_templates_keep(r, line, x, 0) == 0 && opdet_erase(r.t.line, o.number, after) != 0;
            if (written) {
                if (r.s.legal_paper) lp_record_erase(2, key, LP_ORDER_LINE);
                if (r.s.po_back) b2b_links_delete(key, 1);
            }
        }
        if (!written) {
            const int status = errcode;
            txn.abort();
            opdent_tell(r, "line_write_error", opdent_text(key, sizeof key), std::to_string(status));
            ok = false;
            continue;
        }
        if (txn.commit() < 0) {
            opdent_tell(r, "line_write_error", opdent_text(key, sizeof key), std::to_string(errcode));
            ok = false;
        }
    }
    // The header is read again (this run holds it) and keeps the despatch
    // date; its discount keeps its share of the despatched goods.
    ophead_row again{};
    ophead_x again_x{};
    if (ophead_read(r.t.header, o.number, 1, again, again_x)) {
        o.header.order_discount = again.order_discount;
    }
    std::memcpy(o.header.date_despatched, kept_date, sizeof kept_date);
    double discount = goods != 0 ? despatched_value * o.header.order_discount / goods : 0;
    if (using_project("DA0514", 0)) {
        // The order's discount entries follow the despatched value instead.
        if (order_discounts_rescale)
            discount = order_discounts_rescale(despatched_value, goods, opdent_text(o.number).c_str());
        else
            printlog(fmsg("discount_entries_not_rescaled", opdent_text(o.number)));
    }
    o.header.order_discount = round_min_unit(std::isfinite(discount) ? discount : 0, OPHEAD_FILE, o.number);
    if (!rewrite_header(r)) return false;
    return ok;
}

bool opdent_ship_totals_entry(opdent_state& r, bool bulk) {
    if (bulk || r.s.mode == opdent_mode::ascii || r.s.mode == opdent_mode::unattended) return false;
    bool taken = false;
    if (r.o.result != OPDENT_NOTHING && r.s.ship_totals) taken = ship_tail_entry(r);
    if (r.s.legal_paper) {
        char freight[32] = "", insurance[32] = "";
        if (lp_details_entry("ENTRY", &r.o.header, &r.o.legal, r.o.value_dp, r.t.line, freight, insurance, 5))
            lp_details_entry("ENTRY2", &r.o.header, &r.o.legal, r.o.value_dp, r.t.line, freight, insurance, 5);
        taken = true;
    }
    return taken;
}

void opdent_ship_note(opdent_state& r) {
    opdent_order& o = r.o;
    if (o.result == OPDENT_NOTHING || o.write_failed || !opdent_clerk_present(r)) return;
    ophead_row h{};
    ophead_x x{};
    if (!ophead_read(r.t.header, o.number, 0, h, x)) return;
    for (;;) {
        const char flag = h.ship_note_flag[0];
        if (flag != 'Y' && flag != 'P') return;
        allowkey({1, 10, 0});
        fkeys(fnkey_prompt({flag == 'Y' ? "f10_print_shipnote" : "f10_reprint_shipnote", "1"}));
        const int k = getkey();
        allowkey({0});
        fkeys("");
        if (k != 10) return;
        ship_print_settings settings{};
        std::snprintf(settings.ship_department, sizeof settings.ship_department, "%s",
                      opdent_text(h.shipping_department).c_str());
        // The order's note printed before: this one is its copy.
        settings.reprint = flag == 'P' ? 1 : 0;
        {
            app_context_scope printing("op", "op_pick_list", 10);
            spool_tickover("printing_shipnote");
            const std::string number = opdent_text(o.number);
            opdprint_note("", nullptr, r.t.header, r.t.line, nullptr, -1, number.c_str(), number.c_str(), ' ', "",
                          static_cast<int>(o.memo_number), OPDPRINT_ONE_ORDER, OPDPRINT_SHIP_NOTE, &settings);
            spool_tickover_close();
        }
        setapp("op", "despatch_confirm", 10);
        if (!ophead_read(r.t.header, o.number, 0, h, x)) return;
    }
}
