// vstr_poord: the cycle of one order through the number screen, the header
// screens, line entry and the finish; the numbering of orders, the read of
// a header with lock, the status texts, the line count and totals, and the
// hooks into work that other units register.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/purchasing/po_numbers/po_numbers.h"
#include "common/screens/startup/programs.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/line_matrix/line_matrix.h"
#include "purchasing/order_browses/order_browses.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "purchasing/order_locations/side_records.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/branches.h"
#include "records/services/close_all.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"

namespace {

constexpr int POHEAD_FILE = 48;

poord_lines_fn line_entry = nullptr;
poord_header_key_fn header_keys = nullptr;
// The line details of this program, registered before main() runs, so that
// a bundle registering its own details in main() replaces them.
const bool line_details_registered = (poline_set_details(poord_line_details_entry), true);
poord_print_fn print_program = nullptr;

// The key of the blank-number walk: the last order shown ("" before the
// first, and again after the end of the table).
char walk_key[11] = "";

// The next order after the walk's position into number; false at the end
// of the table (the walk starts again at the first order).
bool walk_step(char* number) {
    const int h = FileOpen(POHEAD_FILE, 2);
    if (h < 0) return false;
    pohead_row row{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", walk_key);
    int status;
    if (walk_key[0] == '\0') {
        status = dbi_read(h, DBI_FIRST, key, 1, 0, &row, sizeof row);
    } else {
        // An EQUAL read positions the handle even when the order has gone.
        dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
        status = dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row);
        // The walk's own order again (EQUAL found it): one further on.
        if (status >= 0 && std::strncmp(row.order_no, walk_key, 10) == 0 && walk_key[0] != '\0') {
            char own[16];
            std::snprintf(own, sizeof own, "%-10.10s", walk_key);
            if (std::strncmp(row.order_no, own, 10) == 0)
                status = dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row);
        }
    }
    if (status < 0) {
        walk_key[0] = '\0';
        return false;
    }
    std::snprintf(walk_key, sizeof walk_key, "%.10s", row.order_no);
    std::snprintf(number, 11, "%.10s", row.order_no);
    return true;
}

// The next order of the walk that the user's branches may see (with
// branches in force); false at the end of the table.
bool walk_next(char* number, bool branches) {
    for (;;) {
        if (!walk_step(number)) return false;
        // With branches, an order of another branch's warehouses is passed over.
        if (!branches || branch_doc_allowed(number, "PO")) return true;
    }
}

// The default line entry: the lines of the order shown on the line list,
// nothing changed, one key awaited.
int lines_stand_in(poord_run& r) {
    useform(r.s.lines_form);
    fkeys("");
    keys_allow_only({});
    keys_apply();
    fpopmsg("lines_shown");
    return 0;
}

// Shows one page of lines (from the first) on the line list form.
void page_show(poord_run& r) {
    const poord_order& o = r.o;
    useform(r.s.lines_form);
    for (int i = 1; i <= 8; ++i)
        for (const char* f : {"warehouse", "product_code", "quantity", "unit", "value", "description", "comm_desc"})
            putarray(r.s.lines_form, f, i, "");
    podet_row line{};
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", o.header.order_no);
    dbi_read(r.t.line, DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (int row = 1; row <= 8; ++row) {
        if (dbi_read(r.t.line, DBI_NEXT, key, 1, 0, &line, sizeof line) < 0) break;
        if (std::strncmp(line.order_no, o.header.order_no, 10) != 0) break;
        char text[64];
        putarray(r.s.lines_form, "warehouse", row, std::string(field_text(line.warehouse, 2)));
        if (line.line_type[0] == 'C') {
            putarray(r.s.lines_form, "comm_desc", row, std::string(field_text(line.long_description, 40)));
            continue;
        }
        putarray(r.s.lines_form, "product_code", row, std::string(field_text(line.product, 20)));
        std::snprintf(text, sizeof text, r.s.qty_format, line.tran_order_qty);
        putarray(r.s.lines_form, "quantity", row, std::string(trim(text)));
        putarray(r.s.lines_form, "unit", row, std::string(field_text(line.unit_code, 6)));
        std::snprintf(text, sizeof text, o.value_format, pellround(line.tran_order_qty * line.tran_exp_fcost, o.value_dp));
        putarray(r.s.lines_form, "value", row, std::string(trim(text)));
        putarray(r.s.lines_form, "description", row, std::string(field_text(line.description, 20)));
    }
}

// The pop-up list of a completed order in supervisor mode: true for F9.
bool reopen_asked() {
    return poplist_keys({fmsg("f9_status_change"), fmsg("f1_ignore")}, {1, 9}) == 9;
}

// With the back-to-back checks: the order's links browsed, and true when a
// sales order points at the order (after the warning).
bool back_to_back_shown(poord_run& r) {
    if (!r.s.back_to_back) return false;
    const std::string number(rtrim(field_text(r.o.header.order_no, 10)));
    if (b2b_link_find(number.c_str(), 2)) b2b_browse(number.c_str(), 2, 0);
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
    const char* line_key = xref_read_other(r.s.op_dir, 2, key);
    if (!line_key) return false;
    const std::string sales_order(line_key, 10);
    keys_allow_only({31});
    keys_apply();
    poplist({fmsg("back_to_back_warning"), fmsg("back_to_back_order", sales_order),
             fmsg("press_label", getlabel(31))});
    keys_allow_only({});
    keys_apply();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- hooks

void poord_set_line_entry(poord_lines_fn fn) { hook_note("poord_set_line_entry", fn != nullptr); line_entry = fn; }
void poord_set_header_keys(poord_header_key_fn fn) {
    hook_note("poord_set_header_keys", fn != nullptr);
    header_keys = fn;
}

int poord_header_key(poord_run& r, int key) {
    if (header_keys) return header_keys(r, key);
    fpopmsg("not_available");
    return 0;
}

void poord_set_instant_print(poord_print_fn fn) {
    hook_note("poord_set_instant_print", fn != nullptr);
    print_program = fn;
}

int poord_instant_print(const char* order_no) {
    if (!print_program) {
        fpopmsg("print_not_available", rtrim(order_no ? order_no : ""));
        return 0;
    }
    app_context_scope app("po", "po_print", 4);
    return print_program(order_no) ? 1 : 0;
}

int poord_print_po(poord_run& r, const char* order_number) {
    poord_tables_close(r);
    // The print asks its options on a screen of its own: the order's
    // screens come back with the next order.
    blkscn();
    const int printed = poord_instant_print(order_number);
    poord_tables_open(r);
    return printed;
}

// ---------------------------------------------------------------- numbering

int poord_next_number(int head_handle, char* number) {
    return po_number_next_company("", number, head_handle);
}

// ---------------------------------------------------------------- the order held

void poord_legal_read(poord_run& r) {
    poord_order& o = r.o;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", o.header.order_no);
    o.legal_on_file = lp_record_read(LP_READ_EQUAL, 1, key, 1, &o.legal, LP_PO_HEAD);
    if (o.legal_on_file || !using_legal_paper_doc()) return;
    // The empty row of an order without one commits by itself, so that no
    // write of the order is open while the clerk types; it is held again.
    o.legal = poheadl_row{};
    field_set(o.legal.order_no, key);
    dbi_discrete_beginx();
    int status = lp_record_write(LP_WRITE_ADD, 1, &o.legal, LP_PO_HEAD) ? 0 : (errcode < 0 ? errcode : DBI_ERROR);
    if (dbi_discrete_commitx() < 0 && status >= 0) status = errcode;
    if (status < 0) poord_fatal(r, "syserr_op", status);
    o.legal_on_file = lp_record_read(LP_READ_EQUAL, 1, key, 1, &o.legal, LP_PO_HEAD);
}

void poord_legal_write(poord_run& r, bool new_order) {
    poord_order& o = r.o;
    field_set(o.legal.order_no, std::string(field_text(o.header.order_no, 10)));
    if (!using_legal_paper_doc()) return;
    if (!lp_record_write(new_order || !o.legal_on_file ? LP_WRITE_ADD : LP_WRITE_REWRITE, 1, &o.legal, LP_PO_HEAD))
        poord_fatal(r, "syserr_op", errcode);
    o.legal_on_file = true;
}

void poord_header_hold(poord_run& r) {
    if (!dbi_intrans()) dbi_beginx();
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
    const std::string shown(rtrim(field_text(r.o.header.order_no, 10)));
    row_lock_policy policy;
    policy.popup = "in_use";
    policy.popup_text = shown.c_str();
    const int status = wait_for_row_lock(
        [&] {
            FXMarkColumns(POHEAD_FILE, -1);
            FileReadx(POHEAD_FILE, 1, r.t.head, 'D', 1, key, 1, &r.o.header, &r.o.x, 0, sizeof r.o.header,
                      sizeof r.o.x);
            return errcode;
        },
        policy);
    if (status < 0) poord_fatal(r, "syserr_op", status);
    r.o.locked = true;
    poord_legal_read(r);
}

void poord_commit_point(poord_run& r) {
    if (!dbi_intrans()) return;
    // A header rewritten in the transaction is held by the transaction
    // alone, and the commit lets it go: it is held again at once.
    dbi_unlock(r.t.head, 0);
    int status = 0;
    while (dbi_intrans())
        if (dbi_commitx() < 0) status = errcode < 0 ? errcode : DBI_ERROR;
    if (status < 0) poord_fatal(r, "syserr_op", status);
    poord_header_hold(r);
}

void poord_release(poord_run& r) {
    if (r.t.head >= 0) dbi_unlock(r.t.head, 0);
    lp_record_unlock(1, LP_PO_HEAD);
    r.o.locked = false;
    while (dbi_intrans()) dbi_commitx();
}

void poord_status_show(poord_run& r) {
    const pohead_row& h = r.o.header;
    const char* key = h.status[0] == 'P' ? "printed" : h.status[0] == 'C' ? "complete" : "waiting";
    putfield(r.s.lines_form, "order_status", fmsg(key));
    putfield(r.s.lines_form, "held_message", h.hold[0] == 'H' ? fmsg("held") : std::string());
}

void poord_order_totals(int line_handle, const char* order_number, int value_decimals, int local_decimals,
                        double* order_total, double* local_total) {
    *order_total = 0;
    *local_total = 0;
    // The reads write each row's key into their key buffer: the order's
    // number is kept apart for telling its lines from the next order's.
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", order_number);
    char key[24];
    std::snprintf(key, sizeof key, "%s", order);
    podet_row line{};
    dbi_read(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0) {
        if (std::strncmp(line.order_no, order, 10) != 0) break;
        const char type = line.line_type[0];
        if (type == 'C' || type == 'D') continue;
        const double qty = line.status[0] == 'C' ? line.tran_recd_qty : line.tran_order_qty;
        *order_total += pellround(qty * line.tran_exp_fcost, value_decimals);
        *local_total += pellround(qty * line.tran_exp_cost, local_decimals);
    }
}

void poord_count_lines(poord_run& r) {
    poord_order& o = r.o;
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", o.header.order_no);
    char key[24];
    std::snprintf(key, sizeof key, "%s", order);
    podet_row line{};
    o.lines = 0;
    dbi_read(r.t.line, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(r.t.line, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.order_no, order, 10) == 0)
        ++o.lines;
    o.pages = o.lines > 0 ? (o.lines - 1) / 8 + 1 : 1;
    poord_order_totals(r.t.line, order, o.value_dp, r.s.local_dp, &o.order_total, &o.local_total);
    char text[40];
    std::snprintf(text, sizeof text, "%2d", 1);
    putfield("order_number", "page_no", text);
    std::snprintf(text, sizeof text, "%2d", o.pages);
    putfield("order_number", "page_of", text);
    std::snprintf(text, sizeof text, o.value_format, o.order_total);
    putfield(r.s.lines_form, "total_value", std::string(trim(text)));
    std::snprintf(text, sizeof text, r.s.local_format, o.local_total);
    putfield(r.s.lines_form, "local_value", std::string(trim(text)));
    page_show(r);
}

void poord_value_formats(poord_run& r) {
    poord_order& o = r.o;
    o.value_dp = r.s.local_dp;
    if (!rtrim(field_text(o.header.currency_code, 3)).empty()) {
        o.value_dp = curr_decimals_company(std::string(rtrim(field_text(o.header.pl_company, 8))).c_str(),
                                           std::string(rtrim(field_text(o.header.currency_code, 3))).c_str());
    }
    if (r.s.value_stvaldec) o.value_dp = r.s.value_dp;
    std::snprintf(o.value_format, sizeof o.value_format, "%%20.%df", o.value_dp);
}

void poord_currency_show(poord_run& r) {
    const pohead_row& h = r.o.header;
    const bool foreign = !rtrim(field_text(h.currency_code, 3)).empty();
    char rate[40] = "";
    if (foreign && r.s.da0659)
        std::snprintf(rate, sizeof rate, "%-20.6f", poord_rate_value(r.o.x, h));
    else if (foreign)
        std::snprintf(rate, sizeof rate, "%20.4f", h.exchange_rate);
    const std::string code(foreign ? rtrim(field_text(h.currency_code, 3)) : "");
    putfield("order_header", "currency_code", code);
    putfield("order_header", "curr_code", code);
    putfield("order_header", "rate", std::string(trim(rate)));
    putfield("order_header", "curr_rate", std::string(trim(rate)));
    putfield("order_header", "order_alpha", std::string(rtrim(field_text(h.order_alpha, 8))));
    putfield("order_header", "contract", std::string(rtrim(field_text(r.o.x.contract_no, 10))));
    // An order opened again shows the address it keeps, not only one being
    // typed.
    const char* lines[5] = {h.address_1, h.address_2, h.address_3, h.address_4, h.address_5};
    for (int i = 0; i < 5; ++i) putarray("order_header", "address", i + 1, std::string(rtrim(field_text(lines[i], 33))));
}

void poord_header_rewrite(poord_run& r) {
    FXMarkColumns(POHEAD_FILE, -1);
    // The engine answers 1 or 0; the status is in errcode.
    if (!FileRewritex(POHEAD_FILE, 1, r.t.head, &r.o.header, &r.o.x, nullptr, sizeof r.o.header, sizeof r.o.x))
        poord_fatal(r, "syserr_op", errcode);
    poord_legal_write(r, false);
}

// ---------------------------------------------------------------- the number screen

// A new order's number is a code: letters, digits and - / . _ ', without
// a blank before its end (the key is the number padded with blanks, so a
// blank inside or in front of it makes another order of it). An order on
// file opens by its number whatever it holds.
static bool new_order_number_ok(const char* number) {
    const std::string_view text = rtrim(number);
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("-/._'", c) == nullptr) return false;
    return true;
}

poord_next poord_number_screen(poord_run& r) {
    poord_release(r);
    poord_order& o = r.o;
    o = poord_order{};
    // Nothing of the last order stays on its forms.
    closform("order_header");
    closform(r.s.lines_form);
    blkscn();
    header(fmsg("title"), "Z9/6.314.1.22");
    openform("order_number");
    // The page count belongs to the order shown: none yet.
    putfield("order_number", "page_no", "", "page_of", "");
    const bool requisitions_only = r.s.da0269 && r.s.commit_mode != 0 && !r.s.no_req_allowed;
    for (;;) {
        useform("order_number");
        fkeys(fmsg(requisitions_only ? "f1_f2_f9" : "list_1269"));
        if (requisitions_only)
            allowkey({1, 2, 9, 0});
        else
            allowkey({1, 2, 6, 9, 0});
        usefield(1, "order_no", 0, o.number);
        const int k = newget(1, 0);
        if (k == 1) return poord_next::quit;
        if (k == 2) {
            const int chosen = r.s.da0569 && r.s.po_type[0]
                                   ? po_browse_orders_of_type(o.number, r.t.head, "", "", r.s.po_type)
                                   : po_browse_orders(o.number, r.t.head, "", "");
            useform("order_number");
            if (chosen == 1) continue;
        } else if (k == 6) {
            if (!poord_next_number(r.t.head, o.number)) return poord_next::number;
        } else if (k != 9 && k != 0) {
            continue;
        }
        if (rtrim(o.number).empty()) {
            walk_next(o.number, r.s.da0744);
            newput();
            continue;
        }
        newput();

        // The header is held from here until the clerk is back at the number.
        dbi_beginx();
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", o.number);
        FXMarkColumns(POHEAD_FILE, -1);
        FileReadx(POHEAD_FILE, 1, r.t.head, 'D', 1, key, 1, &o.header, &o.x, 0, sizeof o.header, sizeof o.x);
        const int status = errcode;
        // Until the order is taken only the read is in its transaction: a
        // commit of it that fails loses nothing.
        if (status == LOCKED) {
            fpopmsg("order_locked", rtrim(o.number));
            dbi_commitx();
            continue;
        }
        if (status == MISSING && !new_order_number_ok(o.number)) {
            fpopmsg("order_no_invalid", std::string(rtrim(o.number)));
            dbi_commitx();
            continue;
        }
        if (status == MISSING && requisitions_only) {
            fpopmsg("new_po_not_allowed");
            dbi_commitx();
            continue;
        }
        if (status < 0 && status != MISSING) poord_fatal(r, "syserr_op", status);
        if (status >= 0 && r.s.da0744 && !branch_doc_allowed(key, "PO")) {
            fpopmsg("invalid_det_branches", rtrim(o.number));
            dbi_unlock(r.t.head, 0);
            dbi_commitx();
            continue;
        }
        o.locked = status >= 0;
        o.amend = status >= 0;
        if (o.amend) poord_legal_read(r);
        openform("order_header");
        openform(r.s.lines_form);
        r.line_rows = arraylim("product_code");
        if (r.line_rows <= 0) poord_fatal(r, "div_invalid", 0);

        if (!o.amend) {
            o.header = pohead_row{};
            o.x = pohead_x{};
            std::snprintf(o.header.order_no, sizeof o.header.order_no, "%-10.10s", o.number);
            field_set(o.header.order_date, sysdate);
            field_set(o.header.required_date, sysdate);
            o.header.status[0] = ' ';
            o.header.hold[0] = ' ';
            o.header.exchange_rate = 1;
            useform("order_header");
            char init[40] = "";
            getinitval("reference", init);
            field_set(o.header.reference, init);
            init[0] = '\0';
            getinitval("pl_company", init);
            field_set(o.header.pl_company, init);
            if (rtrim(field_text(o.header.pl_company)).empty()) field_set(o.header.pl_company, _wdname);
            // With planning a new order is outside MRP and not firm planned
            // until the clerk says otherwise (the form's initial values).
            if (r.s.mrp_installed) {
                for (const auto& [field, flag] : {std::pair{"mrp_flag", o.header.mrp_flag},
                                                  std::pair{"mrp_firm_planned", o.header.mrp_firm_planned}}) {
                    init[0] = '\0';
                    getinitval(field, init);
                    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(init[0])));
                    flag[0] = c == 'Y' ? 'Y' : 'N';
                    flag[1] = '\0';
                }
            }
            poord_value_formats(r);
            return poord_next::header;
        }

        poord_value_formats(r);
        o.before = o.header;
        poord_currency_show(r);
        poord_status_show(r);
        poord_count_lines(r);
        const char st = o.header.status[0];
        if (st == '9') {
            fpopmsg("order_deleted", rtrim(o.number));
            poord_release(r);
            continue;
        }
        if (st == 'C') {
            if (!r.s.supervisor) {
                fpopmsg("order_completed", rtrim(o.number));
                poord_release(r);
                continue;
            }
            if (!reopen_asked()) {
                poord_release(r);
                continue;
            }
            o.header.status[0] = 'P';
            field_pad(o.header.status_date, 8, "");
            poord_header_rewrite(r);
            runlog_write(fmsg("header_status_change", rtrim(o.number), "C", "P"));
            // The order reopened is stored before its header is shown.
            poord_commit_point(r);
            poord_status_show(r);
            return poord_next::header;
        }
        fkeys(fmsg("list_12590"));
        o.sales_linked = back_to_back_shown(r);
        return poord_next::header;
    }
}

// ---------------------------------------------------------------- line entry

poord_next poord_lines(poord_run& r) {
    // Lines of an order that a sales order points at are not entered here.
    if (!r.o.sales_linked) (line_entry ? line_entry : lines_stand_in)(r);
    return poord_next::finish;
}

// ---------------------------------------------------------------- the program

[[noreturn]] void poord_main(const char* po_type, const char* mode) {
    static poord_run r;
    // Line entry and the header keys of this program, unless the bundle
    // registered its own.
    if (!line_entry) {
        line_entry = poord_line_entry;
        poline_set_matrix(pomatrix_order_lines);
    }
    if (!header_keys) header_keys = poord_order_keys;
    poord_start(r, po_type, mode);
    if (r.s.da0569 && r.s.po_type[0] && !narr_code_check("061", r.s.po_type, 0, 0)) {
        fpopmsg("invalid_po_type", r.s.po_type);
        poord_quit(r);
    }
    poord_next next = poord_next::number;
    for (;;) {
        switch (next) {
            case poord_next::number: next = poord_number_screen(r); break;
            case poord_next::header: next = poord_header_screens(r); break;
            case poord_next::save: next = poord_header_save(r); break;
            case poord_next::lines: next = poord_lines(r); break;
            case poord_next::finish: next = poord_finish(r); break;
            case poord_next::quit: poord_quit(r);
        }
    }
}

int vstr_poord(program_params params) { poord_main(params[0], params[1]); }
