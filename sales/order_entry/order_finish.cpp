// Finishing an order: what the order's transaction does after the lines,
// up to its commit.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/purchasing/back_to_back/b2b_orders.h"
#include "common/purchasing/back_to_back/optopo_orders.h"
#include "common/orders/credit_check/credit_check.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_status/order_status.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/back_orders/back_orders.h"
#include "sales/order_advances/order_advances.h"
#include "sales/order_entry/order_entry_internal.h"
#include "sales/order_entry/pick_option.h"
#include "sales/order_serials/order_serials.h"
#include "sales/picking/picking_list.h"
#include "tables/sales_ledger.h"

namespace {

int pick_option = 0;
opord_picking_fn picking = oppickle_main;


void copy_text(char* out, const std::string& text) {
    if (out) std::snprintf(out, 32, "%.31s", text.c_str());
}

}  // namespace

bool opord_pick_option_set() { return pick_option == 2; }
void opord_pick_option_clear() { pick_option = 0; }
void opord_pick_option_state(int state) { pick_option = state; }
int opord_pick_option_state() { return pick_option; }

void opord_set_picking(opord_picking_fn fn) { hook_note("opord_set_picking", static_cast<bool>(fn)); picking = fn ? fn : oppickle_main; }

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
    const std::string limit = format_plain_number(format, header.credit_limit);
    const std::string counted = format_plain_number(format, balance);
    const std::string ledger = format_plain_number(format, customer.balance);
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

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool yes(const char* key) { return syskey_yes(key, "00") != 0; }
// PROFIX set in the environment lets finishing work on orders whose
// despatch note has been sent.
bool profix() { return std::getenv("PROFIX") != nullptr; }
bool digit_above(char status, char floor) { return status > floor && status <= '9'; }

// What finishing keeps for one order.
struct finish_state {
    char status_before = ' ';  // before the credit re-check
    bool override = false;     // the clerk overrode the credit stop
    bool raise = false;        // raise the back-to-back purchase orders
    bool pick = false;         // build the picking list
    bool hold = false;
    bool leave = false;        // pick confirmation left without accepting
    int last_key = 0;          // the last key the clerk pressed
    char back_number[11] = "";
    bool backed = false;       // a back order was made or its lines cancelled
};

// Shows the key line of text_key, allows only keys and reads one of them;
// every key is allowed again afterwards.
int key_line_text(const std::string& prompt, std::initializer_list<int> keys);
int key_line(const char* text_key, std::initializer_list<int> keys) { return key_line_text(fmsg(text_key), keys); }

// As key_line with a prompt text already made.
int key_line_text(const std::string& prompt, std::initializer_list<int> keys) {
    std::vector<int> list(keys);
    list.push_back(0);
    allowkey(list.data());
    fkeys(prompt);
    const int k = getkey();
    allowkey({0});
    return k;
}

void show_status(const opord_run& r) { op_status_text("main", r.o.header.status, r.s.kind.mode, r.o.header.hold); }

// What the stored lines of the order hold: every line, the product lines
// on back order, and the quantity allocated to the order.
struct line_count {
    int lines = 0;
    int back = 0;
    double allocated = 0;
};

// Counts the lines of the order (comment lines are never on back order
// and allocate nothing). A read error other than the end of the lines
// ends the program: no order is finished on a count it could not make.
line_count count_lines(const opord_run& r) {
    line_count n;
    const std::string number = opord_text(r.o.header.order_number, 10);
    opdet_row line{};
    opdet_x x{};
    int after = 0;
    while (opdet_next(r.h.line, number.c_str(), after, line, x)) {
        ++n.lines;
        if (line.line_type[0] != 'C') {
            if (line.line_state[0] == 'B') ++n.back;
            n.allocated += line.allocated_qty;
        }
        after = opdet_line_number(line);
    }
    if (errcode < 0 && errcode != ENDFILE && errcode != MISSING) opord_system_error(errcode);
    return n;
}

// An order without lines has nothing to despatch, pick or invoice: it is
// erased with everything that hangs on it and committed, and the clerk is
// told once the order is gone.
opord_next drop_empty_order(opord_run& r, dbi_transaction& txn) {
    const std::string number = opord_text(r.o.header.order_number, 10);
    fkeys("");
    opord_delete_empty(r);
    opord_release(r);
    const int committed = txn.commit();
    if (committed < 0) opord_system_error(committed);
    fpopmsg("order_no_lines", number);
    opord_pick_option_clear();
    return opord_next::number;
}

// After a conversion the status follows the back orders of the new order.
void status_after_conversion(opord_run& r, int back) {
    char& s = r.o.header.status[0];
    if (back > 0) {
        if (s == '2') s = '3';
        else if (digit_above(s, '4')) s = '4';
    } else if (s == '3') {
        s = '2';
    } else if (s == '4') {
        s = '5';
    }
}

// The credit re-check and the clerk's override of a stop.
void credit_recheck(opord_run& r, finish_state& st) {
    opord_order& o = r.o;
    char& s = o.header.status[0];
    st.status_before = s;
    // The balance holds value_before of the order (nothing of it after a
    // change of customer until line entry moved its value there).
    o.credit_stop = opord_credit_check(r, false);
    if (o.credit_stop) {
        if (s == '5' || (profix() && s == '6')) s = '2';
        if (s == '4') s = '3';
    } else if (s == '2') {
        s = '5';
    } else if (s == '3') {
        s = '4';
    }
    show_status(r);
    if (!yes("OPCRLIM") || (s != '2' && s != '3')) return;
    st.last_key = key_line("list_4", {1, 9});
    fkeys("");
    if (st.last_key != 9) return;
    if (profix() && st.status_before == '6') s = '6';
    else s = s == '2' ? '5' : '4';
    st.override = true;
    show_status(r);
}

// Creates the back order of the order (mode OPBACK_MAKE, or OPBACK_CANCEL
// for the lines not released).
void create_back_order(opord_run& r, finish_state& st, int mode) {
    opord_order& o = r.o;
    double back_value = 0;
    const std::string number = opord_text(o.header.order_number, 10);
    const char* current = number.c_str();
    const bool oo = o.original_orders;
    // Free lines made again with the discounts are made as line entry
    // makes them, on this order.
    opord_context_fill(r);
    opback_create(&o.header, r.h.header, r.h.line, r.decimals.currency_dp, OPBACK_ORDER_ENTRY, &back_value,
                  (r.s.kind.mode & OPMODE_PICK_CONFIRM) ? 1 : 0, &o.legal, 0, -1, st.back_number, mode, &current,
                  &o.x, oo ? 1 : 0, oo ? r.h.original_order : -1, oo ? r.h.section : -1, nullptr, &r.context);
    // What left the order went with its value: the original's totals are
    // those of the lines it keeps. A back order made of them holds their
    // value on the customer's balance in the original's place; cancelled
    // quantities leave the balance with the order's new value.
    opord_totals_recalc(r);
    if (mode == OPBACK_MAKE && !trim(std::string_view(st.back_number)).empty()) o.value_before -= back_value;
    st.backed = true;
}

// The offer of a back order when some lines of the order, not all, are on
// back order (or stock is allocated to the order).
void back_order_offer(opord_run& r, finish_state& st) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const bool oo = o.original_orders;
    const char* offer = oo ? "oo_list_5" : "list_5";
    if (oo) {
        // What is allocated of an order with original orders leaves as a
        // derived order: there must be a line still open on its original
        // order, and the order must be free to go out (not credit
        // stopped, not held, the customer's despatches not held).
        const std::string number = opord_text(h.order_number, 10);
        o.back_order = oo_order_has_open_lines(r.h.line, r.h.original_order, number.c_str()) != 0;
        const char held = o.customer.despatch_held[0];
        if (h.status[0] == '2' || h.status[0] == '3' || h.hold[0] == 'H' || held == 'Y' || held == 'y') return;
    }
    const line_count n = count_lines(r);
    if (n.back <= 0 || (n.back >= n.lines && n.allocated <= 0)) {
        if (!oo || n.allocated <= 0) return;
    }
    const char flag = lower(h.back_to_back[0]);
    const char s = h.status[0];
    if (r.s.btb && (flag == 'y' || flag == 'c') && s != '3') {
        if (o.back_order && flag == 'c' && s == '4') {
            st.last_key = key_line(offer, {1, 6});
            if (st.last_key == 6) create_back_order(r, st, OPBACK_MAKE);
            fkeys("");
            show_status(r);
        }
    } else if (o.back_order && (s == '4' || s == '3')) {
        const bool force = using_project("DA0683", 0) && o.x.partial_release[0] == 'D';
        st.last_key = key_line(force ? "F6_force" : offer, {1, 6});
        if (st.last_key == 6) create_back_order(r, st, force ? OPBACK_CANCEL : OPBACK_MAKE);
        fkeys("");
        if (st.last_key == 6 && oo) {
            // The order must still be there, under this process's lock; the
            // header in memory keeps what the run changed (its share of the
            // discount, the derived number) for the rewrite.
            const std::string number = opord_text(h.order_number, 10);
            ophead_row stored{};
            oo_read_or_abort(r.h.header, number.c_str(), stored, 1);
        }
        show_status(r);
    }
    oi_decimal_formats(h, r.formats);
}

// The serial numbers of pick confirmation: F8 enters them, F9 is accepted
// once they are complete (or OPSNBLANK is "BLANK"). The keys read here do
// not count as the clerk's last key. The numbers entered are stored
// before the keys are asked again.
void serial_step(opord_run& r, const std::string& number) {
    if (!stock_po_serials_on() || !opserial_needed(number.c_str())) return;
    const int kept_fn = fnkey, kept_got = gotkey;
    const bool blank_ok = rtrim(syskey_get("OPSNBLANK", "10")) == "BLANK";
    for (;;) {
        const int k = key_line("list_89", {8, 9});
        if (k == 8) {
            opserial_enter(number.c_str());
            opord_commit_point(r);
            continue;
        }
        if (k == 9 && (blank_ok || opserial_complete(number.c_str()))) break;
    }
    fkeys("");
    fnkey = kept_fn;
    gotkey = kept_got;
}

// Pick confirmation: serials, the ship note, then the last key decides.
void pick_confirmation_choice(opord_run& r, finish_state& st) {
    ophead_row& h = r.o.header;
    serial_step(r, opord_text(h.order_number, 10));
    if (h.status[0] == '6') {
        gotkey = 0;
        int choice = 0;
        do choice = opord_ship_note_choice(h, r.s.btb, r.h.line);
        while (choice == 2);
        if (gotkey) st.last_key = gotkey;
    }
    st.pick = st.last_key == 10;
    st.leave = st.last_key != 9 && st.last_key != 10;
    st.hold = h.hold[0] == 'H';
}

// The finish menu of a sales order: accept, hold, or accept and pick.
void finish_menu(opord_run& r, finish_state& st) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const bool oo = o.original_orders;
    // The clerk made a derived order of what was allocated: the rest of
    // the order waits for stock, without a back order to hold it.
    if (oo && h.status[0] == '4' && !trim(std::string_view(st.back_number)).empty()) h.status[0] = '5';
    const std::string number = opord_text(h.order_number, 10);
    const char flag = lower(h.back_to_back[0]);
    const bool btb_flag = flag == 'c' || flag == 'y';
    const bool stopped = h.status[0] == '2' || h.status[0] == '3';
    const bool browse = r.s.btb && o.amend != 0 && !stopped && btb_flag;
    const bool instant = yes("OPINSTDN");
    for (;;) {
        int k = 0;
        if (instant && h.status[0] == '5') {
            k = browse ? key_line("list_7b", {1, 2, 9, 10})
                 : oo  ? key_line("list_7o", {3, 9, 10})
                       : key_line("list_7", {1, 9, 10});
        } else if (instant && digit_above(h.status[0], '5')) {
            opord_pick_option_state(1);
            k = browse ? key_line("list_8b", {1, 2, 9, 10}) : key_line("list_8", {1, 9, 10});
        } else {
            k = browse ? key_line("list_6b", {1, 2, 9}) : oo ? key_line("list_6o", {3, 9}) : key_line("list_6", {1, 9});
        }
        // The key lines of orders with original orders hold on F3.
        if (k == 3) k = 1;
        st.last_key = k;
        if (k == 2) {
            if (flag == 'c') b2b_browse(number.c_str(), 1, 0);
            else xref_browse(r.h.line, number.c_str());
            continue;
        }
        if (k == 10) {
            st.pick = true;
            if (opord_pick_option_state() == 1) opord_pick_option_state(2);
        }
        if (k == 1) {
            const bool raise_hold = r.s.btb && btb_flag && !stopped;
            const int c = raise_hold ? poplist_keys({fmsg("confirm_raise_hold", number), fmsg("confirm_raise_hold_keys")},
                                                    {1, 4, 9})
                                     : poplist_keys({fmsg("confirm_hold", number), fmsg("confirm_hold_keys")}, {1, 9});
            st.hold = c == 9 || c == 4;
            st.raise = c != 9;
        } else {
            st.hold = false;
            st.raise = true;
        }
        break;
    }
    h.hold[0] = st.hold ? 'H' : ' ';
    fkeys("");
}

// The back-to-back purchase orders of the order.
void raise_back_to_back(opord_run& r) {
    const ophead_row& h = r.o.header;
    const char flag = lower(h.back_to_back[0]);
    if (!r.s.btb || (flag != 'y' && flag != 'c') || h.status[0] == '3') return;
    char mrp[8] = "";
    useform("main");
    getinitval("include_in_mrp", mrp);
    const std::string number = opord_text(h.order_number, 10);
    if (flag == 'c') {
        b2b_lines_prepare(h, opord_text(h.date_required, 8));
        if (b2b_create_pos(h, mrp) > 0) b2b_browse(number.c_str(), 1, 0);
    } else if (optopo_create_pos(h, mrp) > 0) {
        xref_browse(r.h.line, number.c_str());
    }
}

// Rewrites the header with its legal-paper row and amendment audit. A
// rewrite answered LOCKED gives the header way to the writer that waits
// for it and, once that one is through, holds the header again and
// rewrites it as the clerk finished it. false after the pop-up
// "write_failed".
bool rewrite_header(opord_run& r) {
    opord_order& o = r.o;
    const std::string number = opord_text(o.header.order_number, 10);
    bool again = false;
    const int written = take_giving_way([&] {
        if (again) {
            ophead_row held{};
            ophead_x held_x{};
            ophead_read(r.h.header, number.c_str(), 1, held, held_x);
            if (errcode == LOCKED) return ROW_GIVEN_WAY;
            if (errcode < 0) return errcode;
        }
        again = true;
        if (ophead_rewrite(r.h.header, o.header, o.x)) return 0;
        return give_way_when_locked(r.h.header, errcode);
    });
    if (written < 0) {
        fpopmsg("write_failed", number, errcode);
        return false;
    }
    lp_record_write(5, 1, &o.legal, 8);
    audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&o.header));
    return true;
}

// The order's value moves on the customer's balance, and the customer is
// read again. false when the balance could not be changed (its pop-up was
// shown): the order's transaction must not be committed then.
bool balances(opord_run& r) {
    opord_order& o = r.o;
    const double value = o.header.net_total;
    // value_before is what the balance holds of the order: nothing after a
    // change of customer, then what each pass of line entry moved onto it.
    if (!amounts_equal(value, o.value_before)) {
        int first = 0;
        slcust_row buffer{};
        const int status = oi_customer_balance_update(r.h.customer, &buffer, &o.header, &first, value,
                                                      o.value_before, r.s.stat_order ? 1 : 0);
        if (status < 0 && status != MISSING) return false;
        o.value_before = value;
    }
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", o.header.customer);
    slcust_row customer{};
    if (ARead(r.h.customer, DBI_EQUAL, key, 1, 0, &customer, sizeof customer) >= 0) o.customer = customer;
    return true;
}

}  // namespace

bool opord_commit_point(opord_run& r) {
    if (!(r.s.kind.mode & (OPMODE_STANDARD | OPMODE_QUOTATION)) && !balances(r)) return false;
    // A header rewritten in the transaction is held by the transaction
    // alone, and the commit lets it go: it is locked again at once. The
    // order stays the clerk's meanwhile through its hold.
    const int committed = dbi_commitx();
    dbi_beginx();
    if (committed < 0) opord_system_error(committed);
    opord_relock_header(r);
    return true;
}

namespace {

enum class advance_result { not_asked, stored, not_covered };

// The advance payment the order needs before it is released: not asked
// for a held order, one left in pick confirmation, or where advances do
// not apply; stored in the header's extension when covered; otherwise the
// order is held after "suspend_order".
// Whether the advance payment check asks the clerk about this order.
bool advance_asked(const opord_run& r, const finish_state& st) {
    const ophead_row& h = r.o.header;
    return !st.hold && !st.leave && using_project("DA0688", 0) && !r.s.consolidate && h.consol_flag[0] != 'O' &&
           h.net_total > 0;
}

advance_result advance_check(opord_run& r, const finish_state& st) {
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const double value = h.net_total;
    if (!advance_asked(r, st)) return advance_result::not_asked;
    const std::string account = opord_text(h.customer, 8);
    if (opord_advance_check(account.c_str(), h, value)) {
        o.x.advance_amnt = opord_advance_amount();
        return advance_result::stored;
    }
    fpopmsg("suspend_order", opord_text(h.order_number, 10));
    h.hold[0] = 'H';
    return advance_result::not_covered;
}

// The picking list between the two commits; the tables are positioned on
// the order again afterwards.
void build_picking_list(opord_run& r, const char* back_number) {
    const bool pick_confirm = r.s.kind.mode & OPMODE_PICK_CONFIRM;
    const char* caller = pick_confirm ? "pick_confirmation" : "order_entry";
    char order[OPHEAD_KEY_SIZE];
    std::snprintf(order, sizeof order, "%-10.10s", r.o.header.order_number);
    // What was allocated of an order with original orders went to the
    // derived order made in this pass: that is the order to pick.
    char picked[OPHEAD_KEY_SIZE];
    std::snprintf(picked, sizeof picked, "%s", order);
    if (!pick_confirm && r.o.original_orders && !trim(std::string_view(back_number)).empty())
        std::snprintf(picked, sizeof picked, "%-10.10s", back_number);
    {
        app_context_scope keep("op", caller, app_number());
        picking(caller, picked, r.h.header, r.h.line, r.h.stock, r.h.pick, r.h.service);
    }
    if (r.s.stock_installed) r.h.stock = FileOpen(8, 1);
    ophead_row again{};
    ophead_x again_x{};
    ophead_read(r.h.header, opord_text(order, 10), 0, again, again_x);
}

// A failed write ends finishing: nothing of it is kept, the order is
// released and the number screen comes back.
opord_next abandon(opord_run& r, dbi_transaction& txn) {
    txn.abort();
    opord_release(r);
    return opord_next::number;
}

}  // namespace

int opord_ship_note_choice(ophead_row& header, bool back_to_back_on, int line_handle) {
    const char flag = header.ship_note_flag[0];
    const char btb = lower(header.back_to_back[0]);
    const bool browse = back_to_back_on && (btb == 'c' || btb == 'y');
    const std::string number = opord_text(header.order_number, 10);
    const bool ready_or_held = flag == 'Y' || flag == 'H';
    int k = 0;
    if (ready_or_held) {
        k = browse ? key_line_text(fnkey_prompt({"f1_ship_note_hold", "f9_ship_note_ready", "f10_print_shipnote",
                                                 "f2_browse_optopo"}),
                                   {1, 2, 9, 10})
                   : key_line_text(fnkey_prompt({"f1_ship_note_hold", "f9_ship_note_ready", "f10_print_shipnote"}),
                                   {1, 9, 10});
    } else if (flag == 'P') {
        k = browse ? key_line_text(fnkey_prompt({"1", "f10_reprint_shipnote", "f2_browse_optopo"}), {1, 2, 10})
                   : key_line_text(fnkey_prompt({"1", "f10_reprint_shipnote"}), {1, 10});
    } else if (browse) {
        // F1 stays allowed beside F2, so that the clerk can leave.
        k = key_line_text(fnkey_prompt({"1", "f2_browse_optopo"}), {1, 2});
    } else {
        return 9;
    }
    fkeys("");
    if (k == 10) return 10;
    if (k == 2) {
        if (btb == 'c') b2b_browse(number.c_str(), 1, 0);
        else xref_browse(line_handle, number.c_str());
        return 2;
    }
    if (k == 9) header.ship_note_flag[0] = 'Y';
    else if (ready_or_held) header.ship_note_flag[0] = 'H';
    return 9;
}

bool opord_has_lines(const opord_run& r) {
    const std::string number = opord_text(r.o.header.order_number, 10);
    opdet_row line{};
    opdet_x x{};
    if (opdet_next(r.h.line, number.c_str(), 0, line, x)) return true;
    if (errcode < 0 && errcode != ENDFILE && errcode != MISSING) opord_system_error(errcode);
    return false;
}

opord_next opord_finish(opord_run& r, dbi_transaction& txn) {
    if (!opord_has_lines(r)) return drop_empty_order(r, txn);
    opord_order& o = r.o;
    ophead_row& h = o.header;
    const int mode = r.s.kind.mode;
    const bool pick_confirm = mode & OPMODE_PICK_CONFIRM;
    const bool standard = mode & (OPMODE_STANDARD | OPMODE_QUOTATION);
    finish_state st;
    st.last_key = fnkey;
    opord_pick_option_state(0);

    // What line entry and the recalculation after it wrote is stored
    // before the clerk is asked: the order's lines and totals stand
    // together, and nobody else's writes wait for the answers below.
    if (!opord_commit_point(r)) return abandon(r, txn);
    if (o.converted) {
        status_after_conversion(r, count_lines(r).back);
    }
    const bool working = !standard && (h.status[0] != '6' || profix());
    if (working && !pick_confirm) credit_recheck(r, st);
    if (working && (!pick_confirm || profix())) back_order_offer(r, st);

    if (!standard) {
        // A back order moved lines off the order: the header that counts
        // them is stored with them before the finish menu waits, and its
        // audit afterwards tells only what the clerk chose there.
        if (st.backed) {
            if (!rewrite_header(r)) return abandon(r, txn);
            audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&h));
        }
        if (!opord_commit_point(r)) return abandon(r, txn);
        // The back order is stored with the order now: its clerk is told.
        if (st.backed) opback_tell_made(st.back_number, o.original_orders ? 1 : 0);
        if (pick_confirm) pick_confirmation_choice(r, st);
        else finish_menu(r, st);
        if (st.raise) raise_back_to_back(r);
        if (st.override) op_audit_credit_override(&h);
        // An order with original orders stays open for what its lines
        // still owe, however much of it has gone.
        if (o.original_orders && !pick_confirm && digit_above(h.status[0], '3')) h.status[0] = '4';
    }
    if (!rewrite_header(r)) {
        return abandon(r, txn);
    }
    if (!standard) {
        if (!balances(r)) {
            return abandon(r, txn);
        }
        // The finished order is stored before the advance is asked for.
        if (advance_asked(r, st) && !opord_commit_point(r)) return abandon(r, txn);
        const advance_result advance = advance_check(r, st);
        if (advance == advance_result::not_covered) st.pick = false;
        if (advance != advance_result::not_asked && !rewrite_header(r)) {
            return abandon(r, txn);
        }
    }
    dbi_unlock(r.h.header, 0);
    lp_record_unlock(1, 8);
    int committed = txn.commit();
    if (committed < 0) opord_system_error(committed);
    if (st.pick && !st.hold) {
        fkeys("");
        build_picking_list(r, st.back_number);
        dbi_transaction after;
        if (after.status() < 0) opord_system_error(after.status());
        committed = after.commit();
        if (committed < 0) opord_system_error(committed);
    }
    opord_pick_option_clear();
    return opord_next::number;
}
