// Order choice and the header form of despatch confirmation: the order
// read and locked, the customer's currency, the line count and values,
// the status line, the delivery details and the decision (F6 the whole
// order, F7 line by line, F1 abandon), and the confirmation of the chosen
// order through the despatch of its lines, the completion and the ship
// note.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_rate.h"
#include "common/orders/delivery_details/delivery_details.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_browses/order_browses.h"
#include "common/orders/order_lots/order_lots.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "sales/despatch/despatch_internal.h"

namespace {

// The fatal end after a header read failed otherwise than locked or
// missing.
[[noreturn]] void header_error(int status) { opdent_fatal("header_error", std::to_string(status).c_str()); }

// Reads the order's header with lock into r.o: the clerk paces the wait
// for a held header with "order_locked"; a run without a clerk, and the
// bulk run once it despatches its list, tries about a minute and logs
// "order_locked". The status of the read (LOCKED when a
// run gave up).
int read_header_locked(opdent_state& r, const char* number) {
    // The read leaves its outcome in the global errcode, so the lambda hands that back as the
    // status that wait_for_row_lock judges. A retry reads straight into r.o.header and
    // r.o.header_x again.
    auto read = [&]() {
        ophead_read(r.t.header, number, 1, r.o.header, r.o.header_x);
        return errcode;
    };
    row_lock_policy policy;
    // Exactly one of popup and give_up is set. With lock_waits_logged on, a wait is logged even
    // where a clerk is present, so a bulk list isn't stopped by a popup.
    if (opdent_clerk_present(r) && !r.lock_waits_logged) {
        policy.popup = "order_locked";
        policy.popup_text = number;
    } else {
        policy.give_up = [number]() { printlog(fmsg("order_locked", number)); };
    }
    return wait_for_row_lock(read, policy);
}

// After a successful read: the legal-paper row and the before-image of
// the column audit; the run now holds the header.
void header_taken(opdent_state& r, const char* number) {
    // Pads with blanks to ten characters and cuts anything longer: "12345" becomes "12345" and
    // five blanks. The legal-paper key below has the same form.
    std::snprintf(r.o.number, sizeof r.o.number, "%-10.10s", number);
    char key[OPHEAD_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    lp_record_read(1, 1, key, 1, &r.o.legal, LP_ORDER_HEAD);
    // The before-image must be taken before anything alters the row. opdent_header_screen later
    // writes the despatch date and delivery details into this same r.o.header.
    audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&r.o.header));
    r.o.locked = true;
}

// The text of the order status character for the status line; "" for a
// character that names none.
const char* status_text(const opdent_state& r, char status) {
    // '1' to '9' use entries 0 to 8, so '4' gives entry 3; 'S' and 'Q' follow at 9 and 10. The
    // table therefore needs at least eleven entries.
    if (status >= '1' && status <= '9') return r.status_text[status - '1'];
    if (status == 'S') return r.status_text[9];
    if (status == 'Q') return r.status_text[10];
    return "";
}

// Puts the order's header fields on form "header".
void show_header(opdent_state& r) {
    const ophead_row& h = r.o.header;
    const char* f = "header";
    putfield(f, "order", opdent_text(h.order_number).c_str());
    putfield(f, "customer", opdent_text(h.customer).c_str());
    putfield(f, "date_entered", opdent_text(h.date_entered).c_str());
    putfield(f, "date_received", opdent_text(h.date_received).c_str());
    putfield(f, "cust_order", opdent_text(h.customer_order).c_str());
    putfield(f, "territory", opdent_text(h.territory).c_str());
    putfield(f, "ind_class", opdent_text(h.industry_class).c_str());
    putfield(f, "region", opdent_text(h.grid_code).c_str());
}

// The key line and keys of the header form.
void header_keys(opdent_state& r) {
    // The serial scan reads through the order's lines, so it runs just when purchase-order serials
    // are switched on and the mode hasn't already ruled F7 out.
    const bool f6_only = r.s.mode == opdent_mode::one ||
                         (stock_po_serials_on() && opdent_has_purchase_serials(r, r.o.number) != 0);
    if (f6_only) {
        fkeys(fnkey_prompt({"f6_despatch_order", "f2", "f1_abandon"}));
        // Leaving 7 out here is what enforces the restriction; opdent_header_screen itself accepts
        // either 6 or 7.
        keys_allow_only({1, 2, 6});
    } else {
        fkeys(fnkey_prompt({"f6_despatch_order", "f7_despatch_by_line", "f2", "f1_abandon"}));
        keys_allow_only({1, 2, 6, 7});
    }
    keys_apply();
}

}  // namespace

// Gives up what header_taken holds: the order header and its legal-paper row. A negative handle
// means there is no header table to unlock, but the flag is cleared all the same.
void opdent_release(opdent_state& r) {
    if (r.t.header >= 0) dbi_unlock(r.t.header, 0);
    lp_record_unlock(1, LP_ORDER_HEAD);
    r.o.locked = false;
}

// Returns -1 with the header locked and r.o filled, or 0 when the order is missing or stays
// locked. After -1 the lock lasts until opdent_release. A null number is read as an empty one.
int opdent_read_order(opdent_state& r, const char* order_number) {
    char number[OPHEAD_KEY_SIZE];
    std::snprintf(number, sizeof number, "%.10s", order_number ? order_number : "");
    const int status = read_header_locked(r, number);
    if (status == MISSING) {
        opdent_tell(r, opdent_clerk_present(r) ? "order_not_on_file" : "header_not_found", opdent_text(number, sizeof number));
        return 0;
    }
    // No message here: the lock policy in read_header_locked has already dealt with telling the
    // clerk or the log.
    if (status == LOCKED) return 0;
    // MISSING and LOCKED are dealt with above, so what remains below zero is a real read failure,
    // and header_error doesn't return.
    if (status < 0) header_error(status);
    header_taken(r, number);
    return -1;
}

// Asks until an order passes every check or the clerk presses F1. True means the order is read and
// still locked; every rejection after header_taken must call opdent_release before asking again.
bool opdent_choose_order(opdent_state& r) {
    for (;;) {
        useform("main1");
        fkeys(fmsg("list_9"));
        keys_allow_only({1, 2, 9, 0});
        keys_apply();
        char number[OPHEAD_KEY_SIZE] = "";
        // Offers the number last entered, which is stored further down before it is checked, so a
        // rejected number comes back for correction.
        std::snprintf(number, sizeof number, "%s", opdent_text(r.o.number).c_str());
        usefield(1, "order", 0, number);
        const int k = newget(1, 0);
        if (k == 1) return false;
        // A result of 1 from the browse returns to the prompt; otherwise the number goes through
        // the same checks as a typed one.
        if (k == 2 && order_browse(number, r.t.header) == 1) continue;
        if (k != 2 && k != 9 && k != 0) continue;
        std::snprintf(r.o.number, sizeof r.o.number, "%s", opdent_text(number, sizeof number).c_str());
        // A blank number or one beginning with "CN" is asked for again without a message, before
        // any lock is taken.
        if (std::strncmp(number, "CN", 2) == 0 || opdent_text(number, sizeof number).empty()) continue;
        const int status = read_header_locked(r, number);
        if (status == MISSING) {
            fpopmsg("order_not_on_file", opdent_text(number, sizeof number));
            continue;
        }
        if (status == LOCKED) continue;
        if (status < 0) header_error(status);
        header_taken(r, number);
        if (using_project("DA0744", 0) && !branch_doc_allowed(r.o.number, "OP")) {
            fpopmsg("invalid_det_branches", opdent_text(r.o.number));
            opdent_release(r);
            continue;
        }
        if (op_despatch_held(r.o.number, opdent_text(r.o.header.customer).c_str(), &r.t.despatch_held, 0) != 0) {
            opdent_release(r);
            continue;
        }
        // opdent_order_acceptable gives its own message but leaves the lock alone, so the release
        // belongs here.
        if (!opdent_order_acceptable(r)) {
            opdent_release(r);
            continue;
        }
        return true;
    }
}

// Walks the order's lines, passing the last line number back to opdet_next to get the following
// one, and stops at the first line with 'P' in both type and serial indicator. Returns -1 if
// found, 0 if not.
int opdent_has_purchase_serials(opdent_state& r, const char* order_number) {
    errcode_kept kept;
    opdet_row line{};
    opdet_x x{};
    int after = 0;
    while (opdet_next(r.t.line, order_number, after, line, x)) {
        if (line.line_type[0] == 'P' && line.serial_indicator[0] == 'P') return -1;
        after = opdet_line_number(line);
    }
    return 0;
}

// Settles the currency, decimals and print format of the order's values. It must run before
// opdent_count_lines and opdent_lines_prepare, which use value_format and the rate.
void opdent_customer_setup(opdent_state& r) {
    opdent_order& o = r.o;
    // Starts from the local decimals and no rate. These stand when the customer can't be read, has
    // no currency, or no rate is found.
    o.value_dp = r.s.local_dp;
    o.currency = order_currency{};
    o.rate_found = false;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", opdent_text(o.header.customer).c_str());
    o.customer = slcust_row{};
    const bool found = r.t.customer >= 0 && ARead(r.t.customer, DBI_EQUAL, key, 1, 0, &o.customer, sizeof o.customer) >= 0;
    const std::string currency = found ? opdent_text(o.customer.currency) : "";
    if (!currency.empty()) {
        const int rate = currency_period_rate(currency.c_str(), r.s.year, r.s.base_currency, r.s.currency_type,
                                              r.s.period, r.s.today_text, "");
        if (rate == 0 || rate == -2) {
            // The rate lookup leaves its result in the global curr_rate_now, so it is copied into
            // the order before another lookup can replace it.
            o.value_dp = curr_rate_now.decimals;
            std::snprintf(o.currency.code, sizeof o.currency.code, "%s", currency.c_str());
            o.currency.op[0] = curr_rate_now.operator_;
            o.currency.rate = curr_rate_now.rate;
            o.rate_found = true;
        } else if (r.s.mode == opdent_mode::ascii) {
            // In this mode the message is left in o.error instead of going to a screen or the log.
            std::snprintf(o.error, sizeof o.error, "%s", fmsg("no_exchange_rate").c_str());
        } else if (opdent_clerk_present(r)) {
            fpopmsg("rate_missing", opdent_text(r.s.year, sizeof r.s.year), currency,
                    opdent_text(r.s.base_currency, sizeof r.s.base_currency));
        } else {
            printlog(fmsg("rate_missing", opdent_text(r.s.year, sizeof r.s.year), currency,
                          opdent_text(r.s.base_currency, sizeof r.s.base_currency)));
        }
    }
    // Builds a printf format from the decimals: with value_dp 2 the doubled percent sign gives
    // "%20.2f".
    std::snprintf(o.value_format, sizeof o.value_format, "%%20.%df", o.value_dp);
}

// Recounts from nothing, so it can be called again for the same order. The counts and totals are
// refreshed either way; show governs just the page count and values on the form.
void opdent_count_lines(opdent_state& r, bool show) {
    opdent_order& o = r.o;
    o.lines = o.counted = o.despatched = o.part_despatched = 0;
    o.net_value = o.gross_value = 0;
    // Kept apart from net_value: this total is the starting point for the customer balance change
    // in opdent_confirm_order.
    o.value_before = order_value_total(o.number, r.t.line);
    opdet_row line{};
    opdet_x x{};
    int after = 0;
    while (opdet_next(r.t.line, o.number, after, line, x)) {
        after = opdet_line_number(line);
        ++o.lines;
        // The order's value as its totals count it: a set priced on its
        // bundle line counts once, whatever its components carry.
        if (line.line_type[0] != 'C') {
            o.net_value += value_unless_b_line(&line, line.net_value);
            o.gross_value += value_unless_b_line(&line, line.net_value + line.vat_amount);
        }
        // Type 'C' lines and lines linked to a bundle are in o.lines, and so in the page count,
        // but not in counted or the despatch counts.
        if (line.line_type[0] == 'C' || !opdent_text(line.bundle_link).empty()) continue;
        ++o.counted;
        // A 'P' line goes into both counts, so despatched includes the part-despatched. States D,
        // P and blank give counted 3, despatched 2 and part_despatched 1.
        if (line.line_state[0] == 'P') ++o.part_despatched, ++o.despatched;
        else if (line.line_state[0] == 'D') ++o.despatched;
    }
    if (o.whole_order || r.s.mode == opdent_mode::ascii || !show) return;
    const int rows = r.line_rows > 0 ? r.line_rows : 8;
    // Rounds up: 17 lines at 8 rows give (17 + 7) / 8 = 3 pages. An order without lines still
    // shows one page.
    const int pages = o.lines > 0 ? (o.lines + rows - 1) / rows : 1;
    char value[32], gross[32];
    std::snprintf(value, sizeof value, o.value_format, o.net_value);
    std::snprintf(gross, sizeof gross, o.value_format, o.gross_value);
    putfield("header", "pages", fmsg("page_count", 1, pages).c_str());
    putfield("header", "value", value);
    putfield("header", "value_gross", gross);
}

void opdent_status_line(opdent_state& r) {
    // Both fields are written even when there is nothing to say, so the empty text wipes what an
    // earlier order left.
    putfield("header", "status_msg", status_text(r, r.o.header.status[0]));
    putfield("header", "hold_msg", r.o.header.hold[0] == 'H' ? fmsg("order_held").c_str() : "");
}

// Choosing on screen takes status '6' alone; the other modes also take '4' and '5'. A held order
// is refused in every mode, and an unattended run also refuses one whose ship note flag is 'H'.
// Nothing is unlocked here.
bool opdent_order_acceptable(opdent_state& r) {
    const char status = r.o.header.status[0];
    const bool held = r.o.header.hold[0] == 'H';
    const std::string number = opdent_text(r.o.number);
    if (r.s.mode == opdent_mode::choose) {
        if (status != '6') {
            fpopmsg("despatch_not_sent", number);
            return false;
        }
        if (held) {
            fpopmsg("order_suspended", number);
            return false;
        }
        return true;
    }
    if ((status != '4' && status != '5' && status != '6') || held) {
        opdent_tell(r, "invalid_order_status", number);
        return false;
    }
    if (r.s.mode == opdent_mode::unattended && r.o.header.ship_note_flag[0] == 'H') {
        opdent_tell(r, "shipnote_held", number);
        return false;
    }
    return true;
}

opdent_decision opdent_header_screen(opdent_state& r) {
    opdent_order& o = r.o;
    ophead_row& h = o.header;
    // Today's date is put in the row in memory before the delivery details are taken from it, so
    // the form can offer it as the default.
    if (opdent_text(h.date_despatched).empty())
        std::snprintf(h.date_despatched, sizeof h.date_despatched, "%s", r.s.today_text);
    useform("header");
    r.ship = ship_details{};
    std::snprintf(r.ship.form, sizeof r.ship.form, "header");
    r.ship.use_address = -1;
    r.ship.use_delmeth = -1;
    r.ship.use_date_vehicle = -1;
    const bool postcode = using_project("DA0820", 0) != 0;
    r.ship.use_postcode = postcode ? -1 : 0;
    op_get_delivery_details(&r.ship, &h, &o.header_x);
    show_header(r);
    ship_show_fields(&r.ship);
    int start = 1;
    for (;;) {
        useform("header");
        ship_fields(&r.ship, 0);
        header_keys(r);
        const int k = newget(start, 0);
        start = 1;
        // Copied after every key because op_put_delivery_details below is given the header row but
        // not header_x, where the postcode is kept.
        if (postcode)
            std::snprintf(o.header_x.postcode, sizeof o.header_x.postcode, "%s", opdent_text(r.ship.postcode).c_str());
        if (k == 1) {
            allowkey({0});
            return opdent_decision::abandon;
        }
        if (k == 2) {
            ship_field_desc(&r.ship, fieldnum, -1);
            // Puts the cursor back on the field where F2 was pressed; otherwise the next pass
            // would begin at field 1.
            start = fieldnum;
            continue;
        }
        if (k != 6 && k != 7) continue;
        // The whole order leaves at once: where lots are kept it must
        // carry them, or the clerk accepts it without (F9).
        if (k == 6 && using_da0740() && lot_check_present(opdent_text(h.order_number).c_str()) == 0) continue;
        ship_show_descs(&r.ship);
        if (!ship_validate(&r.ship)) {
            // Restarts at the field that failed, or at the first when none is named. The entries
            // reach the header row only once validation passes.
            start = r.ship.failed_field > 0 ? r.ship.failed_field : 1;
            continue;
        }
        op_put_delivery_details(&h, &r.ship);
        allowkey({0});
        return k == 6 ? opdent_decision::whole_order : opdent_decision::by_line;
    }
}

// Fills the line run from the order. It needs the currency, counts and memo number settled first,
// since these are copied. The header, its extension and the legal row are pointers into r.o, so
// r.o must stay in place while the lines run.
void opdent_lines_prepare(opdent_state& r) {
    opdent_order& o = r.o;
    opdent_line_run& l = r.lines;
    l = opdent_line_run{};
    switch (r.s.mode) {
        case opdent_mode::unattended: l.mode = OPDENT_MODE_UNATTENDED; break;
        case opdent_mode::ascii: l.mode = OPDENT_MODE_ASCII; break;
        case opdent_mode::bulk: l.mode = OPDENT_MODE_BULK; break;
        // Both choose and one run interactively; one_order below keeps them apart.
        default: l.mode = OPDENT_MODE_INTERACTIVE; break;
    }
    l.whole_order = o.whole_order;
    l.one_order = r.s.mode == opdent_mode::one;
    l.header = &o.header;
    l.header_x = &o.header_x;
    l.legal_header = r.s.legal_paper ? &o.legal : nullptr;
    l.header_handle = r.t.header;
    l.line_handle = r.t.line;
    l.stock_handle = r.t.stock;
    l.service_handle = r.t.service;
    opdent_line_settings_load(l);
    // Set after the settings load, so the order's own decimals and format stand over anything
    // loaded.
    l.order_dp = o.value_dp;
    std::snprintf(l.value_format, sizeof l.value_format, "%s", o.value_format);
    if (o.rate_found) {
        std::snprintf(l.currency, sizeof l.currency, "%s", o.currency.code);
        // Any operator other than '/' is treated as multiplication. Without a rate the currency
        // fields keep their reset values.
        l.rate_operator = o.currency.op[0] == '/' ? '/' : '*';
        l.rate = o.currency.rate;
    }
    l.memo_number = o.memo_number;
    std::snprintf(l.narrative, sizeof l.narrative, "%s", opdent_text(o.header.address1).c_str());
    l.net_value = o.net_value;
    l.gross_value = o.gross_value;
}

// Expects an order already read and locked. Returns false if the clerk abandons or the completion
// fails.
bool opdent_confirm_order(opdent_state& r) {
    opdent_order& o = r.o;
    openform("header");
    useform("header");
    opdent_customer_setup(r);
    opdent_count_lines(r, true);
    opdent_status_line(r);
    const opdent_decision decision = opdent_header_screen(r);
    if (decision == opdent_decision::abandon) {
        // This way out doesn't call opdent_release, so the header is still locked and o.locked
        // still set when the caller gets control.
        closform("header");
        return false;
    }
    fkeys("");
    std::snprintf(o.vehicle, sizeof o.vehicle, "%s", opdent_text(o.header.vehicle_reference).c_str());
    o.whole_order = decision == opdent_decision::whole_order;
    o.by_line = decision == opdent_decision::by_line;
    // Counts again without touching the form; the tests and value_before below rest on this second
    // count.
    opdent_count_lines(r, false);
    // The order's value as it stands before the despatch: its lines and its
    // discount.
    const double value_before = o.value_before + o.header.order_discount;
    // Must come before opdent_lines_prepare, which copies the number into the line run. Zero
    // stands for no memo number.
    o.memo_number = r.s.lifo_fifo ? opdent_next_memo_number(o.number) : 0;
    // With nothing left to despatch the line step is skipped, but completion, equipment and the
    // ship note still follow.
    const bool to_despatch = o.counted > o.despatched;
    if (o.whole_order && to_despatch) {
        // The progress goes on the key line: what the despatch asks on the
        // way stands over the header, which stays in sight.
        fkeys(fmsg("desp_in_progress"));
        flushscr();
        opdent_lines_prepare(r);
        opdent_despatch_all(r.lines);
        o.lines_despatched = r.lines.lines_despatched;
        fkeys("");
    } else if (o.by_line && to_despatch) {
        opdent_lines_prepare(r);
        opdent_line_screen(r.lines);
        o.lines_despatched = r.lines.lines_despatched;
        useform("header");
    }
    opdent_complete(r);
    opdent_build_equipment(r, true);
    // Services added at despatch went to the balance with their lines.
    const double value_after = order_value_total(o.number, r.t.line) + o.header.order_discount - o.value_added;
    if (value_after != value_before)
        opdent_customer_balance_add(r, opdent_text(o.header.customer).c_str(), value_after - value_before, false);
    // The header is let go after the completion and balance are done and before the ship note, so
    // other users don't wait for it while the note is produced.
    opdent_release(r);
    opdent_ship_note(r);
    closform("header");
    return !o.completion_failed;
}
