// The order number screen (form "main_1"): the number typed, drawn with
// F6 or chosen in the browse; the blank-number search; the read with lock
// of an existing header and the refusals of orders that the mode may not
// touch.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/document_numbers/order_numbering.h"
#include "common/orders/order_browses/order_browses.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_status/order_status.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/order_entry/order_entry_internal.h"

namespace {

const char* prompt_key(const opord_settings& s) {
    if (s.kind.mode & OPMODE_STANDARD) return "std_order_no";
    if (s.kind.mode & OPMODE_QUOTATION) return "quotation_no";
    return "order_number";
}

const char* keys_key(const opord_settings& s) {
    if (s.kind.mode & OPMODE_STANDARD) return "list_1s";
    if (s.kind.mode & OPMODE_QUOTATION) return "list_1q";
    if (s.kind.mode & OPMODE_PICK_CONFIRM) return "list_1p";
    return "list_1";
}

// True when a header found by the blank-number search is one the mode
// offers.
bool qualifies(const opord_settings& s, const ophead_row& h) {
    const char status = h.status[0];
    const int mode = s.kind.mode;
    if (mode & OPMODE_PICK_CONFIRM) {
        if (status != '6' || h.hold[0] == 'H') return false;
        char key[OPHEAD_KEY_SIZE];
        std::snprintf(key, sizeof key, "%-10.10s", h.order_number);
        if (oi_order_has_despatched_lines(key)) return false;
    }
    if (mode & OPMODE_STANDARD) return status == 'S';
    if (mode & OPMODE_QUOTATION) return status == 'Q';
    return status != 'S' && status != 'Q' && status < '7';
}

// The next header after the last number used that the mode offers, into
// number; false at the end of the table (the position starts again).
bool next_qualifying(opord_run& r, char* last_key) {
    const int h = FileOpen(OPHEAD_FILE, 2);
    if (h < 0) return false;
    oi_status_filter_set(r.s.kind.mode, h);
    ophead_row row{};
    ophead_x x{};
    char key[OPHEAD_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s", last_key);
    FXMarkColumns(OPHEAD_FILE, -1);
    FileReadx(OPHEAD_FILE, 2, h, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x);
    bool found = false;
    const bool branches = using_project("DA0744", 0) != 0;
    for (;;) {
        FXMarkColumns(OPHEAD_FILE, -1);
        if (!FileReadx(OPHEAD_FILE, 2, h, 'N', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) break;
        // Orders with lines in warehouses barred to the clerk are passed over.
        if (qualifies(r.s, row) && (!branches || branch_doc_allowed(row.order_number, "OP"))) {
            found = true;
            break;
        }
    }
    oi_status_filter_clear(r.s.kind.mode, h);
    if (found)
        std::snprintf(last_key, OPHEAD_KEY_SIZE, "%s", opord_text(row.order_number, 10));
    else
        last_key[0] = '\0';
    return found;
}

// The refusals of an existing order, in order; the pop-up key of the
// first that applies, or null.
const char* existing_refusal(const opord_run& r) {
    const int mode = r.s.kind.mode;
    const char status = r.o.header.status[0];
    if (opord_tplan_used() && opord_tplan() && opord_tplan()->in_progress) {
        // A plan being worked on holds the order (its line plans too, unless
        // the company lets those be amended).
        const char level = r.o.x.planning_level[0];
        const std::string number = opord_text(r.o.number, 10);
        if (level == '0' && opord_tplan()->in_progress(number.c_str(), level, 0)) return "tplan_in_prog";
        if (level == '1' && !syskey_yes("OPTPLNLOCK", "00") && opord_tplan()->in_progress(number.c_str(), level, 1))
            return "tplan_in_prog";
    }
    if (mode & OPMODE_PICK_CONFIRM) {
        if (status != '6') return "not_at_status_6";
        if (r.o.header.hold[0] == 'H') return "order_is_held";
        char key[OPHEAD_KEY_SIZE];
        std::snprintf(key, sizeof key, "%-10.10s", r.o.number);
        if (oi_order_has_despatched_lines(key)) return "part_whole_desp";
    }
    if (status == 'S' && !(mode & OPMODE_STANDARD)) return "standard_order";
    if (status == 'Q' && !(mode & OPMODE_QUOTATION)) return "quotation";
    if (status == '9') return "order_deleted";
    if ((mode & OPMODE_SALES_ORDER) && status >= '7' && !r.o.original_orders && !r.o.view) return "no_amendment";
    if (r.o.original_orders && (mode & OPMODE_SALES_ORDER) && (status == '8' || status == '9')) return "oo_no_amendment";
    if ((mode & OPMODE_SALES_ORDER) && status > '5' &&
        rtrim(syskey_get("OPAMENDORD", "00")) == "NO")
        return status == '6' ? "despatch_note_sent" : "order_despatched";
    if ((mode & OPMODE_STANDARD) && status != 'S') return "not_standard_order";
    if ((mode & OPMODE_QUOTATION) && status != 'Q') return "not_quotation";
    return nullptr;
}

// Shows an existing order on form "main": customer, status, totals.
void show_existing(opord_run& r) {
    opord_order& o = r.o;
    std::snprintf(o.customer_at_arrival, sizeof o.customer_at_arrival, "%s", opord_text(o.header.customer, 8));
    std::snprintf(o.statement_at_arrival, sizeof o.statement_at_arrival, "%s",
                  opord_text(o.header.statement_account, 8));
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", o.customer_at_arrival);
    o.customer = slcust_row{};
    if (ARead(r.h.customer, DBI_EQUAL, key, 1, 0, &o.customer, sizeof o.customer) < 0) o.customer = slcust_row{};
    o.level_at_arrival = o.x.planning_level[0];
    std::snprintf(o.type_at_arrival, sizeof o.type_at_arrival, "%s", opord_text(o.x.order_type, 10));
    std::snprintf(o.channel_at_arrival, sizeof o.channel_at_arrival, "%s", opord_text(o.x.channel_number, 10));
    opord_exchange_rate(r, o.customer.currency);
    op_status_text("main", o.header.status, r.s.kind.mode, o.header.hold);
    if (order_letter[0] == 'O')
        putfield("main", "picking_status", openq_picked_text(opord_text(o.header.picking_status, 7), 0));
    // The value the order carries on its customer's balance as it arrives.
    o.value_before = o.header.net_total;
    // The clerk sees what the order is worth before changing it.
    double value = 0;
    oi_calc_order_totals(r.s.kind.mode, o.header, o.totals, r.formats, r.h.line, o.counts, r.s.margins ? -1 : 0,
                         r.s.order_discount ? -1 : 0, &value);
}

const opord_original_services* original_services = nullptr;

// An existing order of a company with original orders: one whose despatch
// note is out or that is despatched is only looked at; any other is taken
// up as its original order, read with lock in its place. Without the
// original-orders calls nothing is resolved and the order is taken up as
// typed, without original orders. false when the original order is locked
// by another user or missing (after the pop-up; the number is read again).
bool original_order(opord_run& r) {
    opord_order& o = r.o;
    const char status = o.header.status[0];
    if (status == '6' || status == '7') {
        o.view = true;
        return true;
    }
    char number[11];
    std::snprintf(number, sizeof number, "%-10.10s", opord_text(o.number, 10));
    const int resolved =
        original_services && original_services->resolve ? original_services->resolve(r.h.original_order, number, 0) : 0;
    o.original_orders = resolved == -1;
    if (!o.original_orders || std::strncmp(number, o.number, 10) == 0) return true;
    opord_release(r);
    std::snprintf(o.number, sizeof o.number, "%s", number);
    newput();
    ophead_read(r.h.header, o.number, 1, o.header, o.x);
    o.read_status = errcode;
    if (o.read_status == LOCKED) {
        fpopmsg("order_locked", opord_text(o.number, 10));
        return false;
    }
    if (o.read_status < 0) {
        fpopmsg("order_missing", opord_text(o.number, 10));
        return false;
    }
    char key[OPHEAD_KEY_SIZE];
    order_key(key, opord_text(o.number, 10));
    lp_record_read(LP_READ_EQUAL, 1, key, 1, &o.legal, LP_ORDER_HEAD);
    audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&o.header));
    return true;
}

}  // namespace

void opord_set_original_services(const opord_original_services* services) {
    hook_note("opord_set_original_services", services != nullptr);
    original_services = services;
}

opord_next opord_number_screen(opord_run& r) {
    opord_order& o = r.o;
    static char last_key[OPHEAD_KEY_SIZE] = "";
    // Every arrival starts a fresh order: nothing of the last one is held,
    // the charge engine's memory of it included.
    if (using_project("DA0514", 0)) CGFreeAll();
    opord_release(r);
    o = opord_order{};
    o.back_order = r.s.back_orders;
    if (r.main_open) {
        closform("main");
        r.main_open = false;
    }
    useform("main_1");
    header(fmsg("title"), "Z9/1.318.1.31");
    const char* prefix = syskey_get("OPPREFIX", "00");
    std::snprintf(o.number, sizeof o.number, "%.2s", *prefix ? prefix : "");
    putfield("main_1", "prompt", fmsg(prompt_key(r.s)));

    for (;;) {
        useform("main_1");
        fkeys(fmsg(keys_key(r.s)));
        allowkey({1, 2, 6, 9, 0});
        usefield(1, "order_number", 0, o.number);
        const int k = newget(1, 0);
        o.new_number = false;
        o.original_orders = (r.s.kind.mode & OPMODE_SALES_ORDER) && using_da0282();
        o.view = false;
        if (k == 1) return opord_next::quit;
        if (k == 2) {
            order_browse(o.number, r.h.header);
            continue;
        }
        if (k == 6) {
            if (r.s.kind.mode & OPMODE_PICK_CONFIRM) continue;
            if (op_next_number(r.h.header, r.s.parameter, o.number) < 0) return opord_next::number;
            o.new_number = true;
            newput();
        } else if (k != 9 && k != 0) {
            continue;
        }
        if (std::strncmp(o.number, "CN", 2) == 0) {
            fpopmsg("cannot_use_CN");
            continue;
        }
        if (std::strncmp(o.number, "CR", 2) == 0) {
            fpopmsg("cannot_use_CR");
            continue;
        }
        if (rtrim(o.number).empty()) {
            if (!next_qualifying(r, last_key)) continue;
            std::snprintf(o.number, sizeof o.number, "%s", last_key);
        }
        std::snprintf(last_key, sizeof last_key, "%s", opord_text(o.number, 10));
        newput();

        ophead_read(r.h.header, o.number, 1, o.header, o.x);
        o.read_status = errcode;
        const bool found = o.read_status >= 0;
        if (o.read_status == MISSING && !o.new_number && r.s.use_next && (r.s.kind.mode & OPMODE_SALES_ORDER) &&
            !(r.s.kind.mode & OPMODE_PICK_CONFIRM)) {
            fpopmsg("invalid_order", o.number);
            continue;
        }
        if (found) {
            char key[OPHEAD_KEY_SIZE];
            order_key(key, opord_text(o.number, 10));
            lp_record_read(LP_READ_EQUAL, 1, key, 1, &o.legal, LP_ORDER_HEAD);
            audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&o.header));
        }
        if (o.read_status == LOCKED) {
            fpopmsg("order_locked", o.number);
            continue;
        }
        if ((r.s.kind.mode & OPMODE_PICK_CONFIRM) && o.read_status == MISSING) {
            fpopmsg("order_missing", o.number);
            continue;
        }
        if (found && o.original_orders && !original_order(r)) continue;
        // From here the order is the clerk's until he leaves it, whatever
        // the services below do with the shared header handle.
        if (found) opord_hold(r);
        if (found && using_project("DA0744", 0) && !branch_doc_allowed(o.header.order_number, "OP")) {
            fpopmsg("invalid_det_branches", opord_text(o.number, 10));
            opord_release(r);
            continue;
        }
        if (o.read_status == MISSING && !r.s.backorder_override && o.back_order &&
            !opord_number_fits(o.number, r.s.suffix_length)) {
            keys_allow_only({});
            keys_apply();
            poplist({fmsg("ord_no_too_big", o.number)});
            continue;
        }
        // Numbers past the length the planning links carry are taken only
        // when the clerk insists.
        if (o.read_status == MISSING && (r.s.kind.mode & OPMODE_SALES_ORDER) && using_da0746_da0820() &&
            static_cast<int>(rtrim(opord_text(o.number, 10)).size()) > r.s.max_number) {
            keys_allow_only({1, 9});
            keys_apply();
            char longest[8];
            std::snprintf(longest, sizeof longest, "%d", r.s.max_number);
            const int k = poplist({fmsg("order_exceeds", longest), fmsg("f9_override")});
            keys_allow_only({});
            keys_apply();
            if (k != 9) {
                opord_release(r);
                continue;
            }
        }
        if (o.read_status < 0 && o.read_status != MISSING) opord_system_error(o.read_status);

        if (!r.main_open) {
            openform("main");
            r.main_open = true;
        }
        useform("main");
        putfield("main", "order_number", o.number);
        putfield("main", "prompt", fmsg(prompt_key(r.s)));
        if (!found) {
            o.amend = 0;
            std::snprintf(o.number, sizeof o.number, "%-10.10s", opord_text(o.number, 10));
            return opord_next::header;
        }
        o.amend = -1;
        show_existing(r);
        if (const char* refusal = existing_refusal(r)) {
            fpopmsg(refusal, opord_text(o.number, 10));
            return opord_next::number;
        }
        return opord_next::header;
    }
}
