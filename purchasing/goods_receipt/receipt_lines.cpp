// The lines of one order on the receipt screen: counted, shown page by
// page, and entered row by row with the checks of a receipt, the more-to-
// come flag, returns, the line's status and quantities, the stock side and
// the receipt record; and receive all, which books every outstanding line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/stock/po_variance/po_variance.h"
#include "common/purchasing/receipt_helpers/receipt_helpers.h"
#include "common/purchasing/tolerances/tolerances.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "purchasing/goods_receipt/receipt_internal.h"
#include "purchasing/location_split/location_split.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"

void porecp_show_backorders(const char* stock_key);

namespace {

constexpr int PODET_FILE = 47;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string number(int dp, double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", dp, value);
    return text;
}

int digit_or(const char* field, int fallback) {
    return field[0] >= '0' && field[0] <= '9' ? field[0] - '0' : fallback;
}

// tran_qty in stock units by the line's factor and operator (a factor of 0
// counts as 1).
double stock_units(const podet_row& line, double tran_qty) {
    const double factor = line.unit_factor == 0 ? 1 : line.unit_factor;
    return line.unit_operand[0] == '/' ? tran_qty / factor : tran_qty * factor;
}
double tran_units(const podet_row& line, double stock_qty) {
    const double factor = line.unit_factor == 0 ? 1 : line.unit_factor;
    return line.unit_operand[0] == '/' ? stock_qty * factor : stock_qty / factor;
}

// The split of the entered quantity over the line's delivery locations,
// under the receipt line key the line's record will have. True when
// applied or nothing to split; the line is then marked as split.
bool location_split(porecp_run& r, porecp_entry& e, bool automatic) {
    const std::string receipt_key = porecp_line_key(r.rc.transaction, r.rc.line_counter + 1);
    char cost[48];
    std::snprintf(cost, sizeof cost, "%-22.*f", r.s.value_dp, e.line.foreign_exp_cost);
    if (!porecp_location_split(e.line, receipt_key.c_str(), e.entered, cost, e.tran_dp, automatic)) return false;
    e.location_split = true;
    return true;
}

// After a receipt into stock that took less than was asked: a split line
// that received nothing gives its whole split back, one that received
// less gives back what it did not receive. The split was of transaction
// units, and so is what is given back.
void location_split_follow(porecp_run& r, porecp_entry& e, double asked_entered, double got_entered) {
    if (!r.s.da0361 || !e.location_split) return;
    porecp2_row receipt{};
    const std::string receipt_key = porecp_line_key(r.rc.transaction, r.rc.line_counter + 1);
    std::snprintf(receipt.grn_key, sizeof receipt.grn_key, "%s", receipt_key.c_str());
    if (got_entered <= 0) {
        poxloc_receipt_reverse(e.line, receipt);
        poxloc_receipt_delete(e.line, receipt);
        e.location_split = false;
    } else if (got_entered < asked_entered) {
        poxloc_receipt_reduce(e.line, receipt, asked_entered - got_entered);
    }
}

bool is_stock_line(const porecp_run& r, const podet_row& line) {
    return r.s.stock_installed && !text_of(line.warehouse, 4).empty() && line.line_type[0] != 'S';
}

// The value of a number text at most dp decimals; blank is 0. False for
// text that is no such number.
bool parse(const char* text, int dp, double* out) {
    const std::string_view t = trim(text);
    *out = 0;
    if (t.empty()) return true;
    return numchk(t, dp, out) == 0 && std::isfinite(*out);
}

bool line_read(porecp_run& r, const std::string& key_text, int lock, podet_row& line) {
    char key[24];
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    return ARead(r.t.line, DBI_EQUAL, key, 1, lock, &line, sizeof line) >= 0;
}

// The widths of the description fields of a row of receipt_details.
constexpr size_t DESCRIPTION_SHOWN = 20;
constexpr size_t LONG_DESCRIPTION_SHOWN = 30;

void row_clear(int row) {
    for (const char* f : {"line_no", "warehouse", "product", "description", "long_desc", "comm_desc", "unit",
                          "more_to_come", "back_order", "quantity_os", "orig_order_qty", "quantity", "cost",
                          "returned"})
        putarray("receipt_details", f, row, "");
}

void row_show(porecp_run& r, int row, const podet_row& line) {
    row_clear(row);
    const char* form = "receipt_details";
    putarray(form, "line_no", row, std::to_string(std::atoi(std::string(line.order_line_no, 4).c_str())));
    putarray(form, "warehouse", row, text_of(line.warehouse, 4));
    putarray(form, "product", row, text_of(line.product, 22));
    if (line.line_type[0] == 'C') {
        putarray(form, "comm_desc", row, text_of(line.long_description, 42));
        return;
    }
    const int tdp = digit_or(line.trans_unit_dp, r.s.qty_dp);
    putarray(form, "unit", row, text_of(line.unit_code, 12));
    // The texts stop at their fields, short of the quantity beside them.
    putarray(form, "description", row, text_of(line.description, 22).substr(0, DESCRIPTION_SHOWN));
    putarray(form, "long_desc", row, text_of(line.long_description, 42).substr(0, LONG_DESCRIPTION_SHOWN));
    putarray(form, "quantity_os", row, number(tdp, std::max(0.0, line.tran_order_qty - line.tran_recd_qty)));
    putarray(form, "orig_order_qty", row, number(tdp, line.tran_orig_orderq));
    if (line.status[0] != ' ' && line.status[0] != '\0') {
        putarray(form, "more_to_come", row, "n");
        putarray(form, "back_order", row, std::string(1, line.status[0]));
    } else if (is_stock_line(r, line)) {
        stock_row stock{};
        char key[24];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
        if (dbi_read(r.t.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0 && stock.back_order_qty > 0)
            putarray(form, "back_order", row, "B");
    }
    if (r.s.valuation == 'C') putarray(form, "cost", row, number(r.s.value_dp, line.tran_exp_fcost));
}

// Shows page (from 1) of the order.
void page_show(porecp_run& r, int page) {
    r.o.page = std::clamp(page, 1, std::max(1, r.o.pages));
    char text[8];
    std::snprintf(text, sizeof text, "%2d", r.o.page);
    putfield("receipt_details", "page_no", text);
    std::snprintf(text, sizeof text, "%2d", r.o.pages);
    putfield("receipt_details", "page_of", text);
    for (int row = 1; row <= r.rows; ++row) {
        const size_t index = static_cast<size_t>((r.o.page - 1) * r.rows + row - 1);
        podet_row line{};
        if (index < r.o.keys.size() && line_read(r, r.o.keys[index], 0, line))
            row_show(r, row, line);
        else
            row_clear(row);
    }
}

// The line is complete when its invoice side matches what was received.
bool invoice_matches(const podet_row& line, double received, double delta, int stock_dp, int value_dp) {
    if (line.log_inv_by_qty[0] == 'Y') return pellround(line.qty_invoiced, stock_dp) == pellround(received, stock_dp);
    return line.qty_invoiced != 0 &&
           pellround(line.foreign_total_exp + delta * line.foreign_exp_cost, value_dp) ==
               pellround(line.inv_value_posted, value_dp);
}

// The base-currency costs of the line from its order-currency ones.
void base_costs(const porecp_run& r, podet_row& line) {
    const std::string currency = text_of(r.o.header.currency_code, 4);
    if (currency.empty() || currency == r.s.base_currency) {
        line.tran_exp_cost = line.tran_exp_fcost;
        line.local_expect_cost = line.foreign_exp_cost;
        return;
    }
    line.tran_exp_cost = porecp_to_base(r, line.tran_exp_fcost, r.s.value_dp);
    line.local_expect_cost = porecp_to_base(r, line.foreign_exp_cost, r.s.value_dp);
}

// Refreshes the order's rate for the receipt (POCURRRAT): with delivery
// tolerances or contracts only for a receipt that is not negative (the
// order's rate then being one that may be fixed). True when the rate was
// refreshed.
bool rate_refreshed(porecp_run& r, double delta) {
    if (!r.s.current_rate) return false;
    if ((r.s.da0533 || r.s.da0534) && delta < 0) return false;
    return porecp_new_rate(r);
}

// The shipment reference of the receipt, asked when a line has landed
// costs and none was given: true when one was typed (F9), false when the
// clerk left (F1).
bool ship_ref_asked(porecp_run& r) {
    fpopmsg("ship_ref_blank");
    openform("get_ship_ref");
    putfield("get_ship_ref", "fnkeys", fmsg("get_ship_fnkeys"));
    allowkey({1, 9, 0});
    int k;
    for (;;) {
        k = getfield("get_ship_ref", 0, {{"ship_ref", "", field_ref(r.rc.ship_ref)}});
        if (k == 1) break;
        if (k != 9) continue;
        if (!trim(r.rc.ship_ref).empty()) break;
        fpopmsg("ship_ref_blank");
    }
    allowkey({});
    closform("get_ship_ref");
    useform("receipt_details");
    putfield("receipt_details", "ship_ref", r.rc.ship_ref);
    return k == 9;
}

// The receipt in the cost variance history of the line (projects DA0403,
// DA0533, DA0534): the quantity entered at the line's order-currency cost
// and the order's rate, under the receipt line key it is written with.
void variance_receipt(const porecp_run& r, const porecp_entry& e) {
    if (!r.s.variance_history || e.entered == 0) return;
    char line_key[16];
    std::snprintf(line_key, sizeof line_key, "%.14s", e.line.order_no);
    const std::string receipt_key = porecp_line_key(r.rc.transaction, r.rc.line_counter + 1);
    double qty = e.entered, cost = e.line.tran_exp_fcost, rate = r.o.header.exchange_rate;
    po_variance_receipt_record(r.o.header, line_key, receipt_key.c_str(), r.rc.date, &qty, nullptr, &cost, &rate,
                               nullptr);
}

// With delivery tolerances an original receipt typed for goods sent back
// must be one the line's cost history knows: a line without history
// refuses it ("grn_number_invalid"); one whose history lacks that receipt
// lets the clerk take it all the same. True when refused.
bool original_refused(const porecp_run& r, const porecp_entry& e, const char* looked_up) {
    const std::string typed(trim(e.original_grn));
    if (!r.s.da0533 || typed.empty() || typed == std::string(trim(looked_up))) return false;
    char line_key[16];
    std::snprintf(line_key, sizeof line_key, "%.14s", e.line.order_no);
    double rate = 0;
    int ordered = 0;
    if (po_variance_receipt_rate(typed.c_str(), line_key, &rate, &ordered, nullptr)) return false;
    if (!ordered) {
        fpopmsg("grn_number_invalid", typed);
        return true;
    }
    return poplist_keys({fmsg("grn_number_invalid", typed), fmsg("no_pov_record")}, {1, 9}) != 9;
}

// The return details of a line: reason, texts and, for a negative
// receipt, the original receipt. True when left with F9 and a reason that
// the return reasons (narrative type 010) accept.
bool return_details(porecp_run& r, porecp_entry& e, bool negative) {
    char looked_up[8] = "";
    openform("return_details");
    fkeys(fmsg("list_129"));
    allowkey({1, 2, 9, 0});
    int k;
    for (;;) {
        if (negative)
            k = getfield("return_details", 0,
                         {{"return_code", "", field_ref(e.return_code)},
                          {"return_text", "", field_ref(e.return_text_1), 1},
                          {"return_text", "", field_ref(e.return_text_2), 2},
                          {"original_grn", "", field_ref(e.original_grn)}});
        else
            k = getfield("return_details", 0,
                         {{"return_code", "", field_ref(e.return_code)},
                          {"return_text", "", field_ref(e.return_text_1), 1},
                          {"return_text", "", field_ref(e.return_text_2), 2}});
        if (k == 1) break;
        if (k == 2) {
            // The reasons on the code, the receipts on the original one.
            if (fieldnum == 1) {
                char description[64] = "";
                if (narr_code_browse("010", e.return_code, description))
                    putfield("return_details", "comment", std::string(rtrim(description)));
            } else if (negative && fieldnum == 4) {
                char chosen[8];
                std::snprintf(chosen, sizeof chosen, "%s", e.original_grn);
                if (porecp_lookup(r.t.receipt, chosen)) {
                    std::snprintf(e.original_grn, sizeof e.original_grn, "%s", chosen);
                    std::snprintf(looked_up, sizeof looked_up, "%s", chosen);
                }
            } else {
                fpopmsg("no_browse_fld");
            }
            useform("return_details");
            continue;
        }
        if (k != 9) continue;
        if (!narr_code_check("010", e.return_code, 0, 1)) {
            fpopmsg("return_code_invalid", e.return_code);
            continue;
        }
        if (original_refused(r, e, looked_up)) continue;
        break;
    }
    allowkey({});
    closform("return_details");
    useform("receipt_details");
    return k == 9;
}

// Completes the line's update once the stock side is done: quantities,
// returns, totals; rewrites it and writes its receipt record. False when
// the line could not be rewritten.
bool line_update(porecp_run& r, porecp_entry& e, bool contract_moves = true) {
    podet_row& l = e.line;
    const double received = pellround(l.qty_received + e.delta, e.stock_dp);
    l.qty_received = received;
    l.tran_recd_qty = pellround(l.tran_recd_qty + e.entered, e.tran_dp);
    // A line that ends off its order, or runs past it, moves its contract.
    const bool off_order = (received != l.qty_ordered && e.more == 'n') || (received > l.qty_ordered && e.more == 'y');
    if (contract_moves && off_order && !porecp_contract_update(r, l, e.delta))
        porecp_error_end(r, "contract_not_updated", std::string(l.order_no, 14));
    if (received > l.qty_ordered || (e.more == 'n' && received < l.qty_ordered)) {
        // The line is closed at what arrived, or grows to it.
        l.qty_ordered = received;
        l.tran_order_qty = l.tran_recd_qty;
    }
    if (e.delta >= 0) {
        l.qty_returned = pellround(l.qty_returned + e.ret_delta, e.stock_dp);
        l.tran_qty_returned = pellround(l.tran_qty_returned + e.ret_entered, e.tran_dp);
    } else {
        l.qty_returned = pellround(l.qty_returned + e.ret_delta - e.delta, e.stock_dp);
        l.tran_qty_returned = pellround(l.tran_qty_returned + e.ret_entered - e.entered, e.tran_dp);
    }
    l.local_total_expect += e.entered * l.tran_exp_cost;
    l.foreign_total_exp += e.entered * l.tran_exp_fcost;
    l.unalloc_qty += e.delta;
    char key[24];
    std::snprintf(key, sizeof key, "%.14s", l.order_no);
    if (ARead(r.t.line, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0 || ARewrite(r.t.line, &l, sizeof l, 0) < 0)
        return false;
    if (e.delta < 0 || e.ret_delta > 0) {
        r.rc.returns = true;
        porecp_inspection_reset(r, e);
    }
    r.rc.last_return = e.ret_entered;
    // Closed short: more-to-come 'n' below what was ordered, whether some
    // of it arrived with this receipt or none did.
    if (!porecp_commitments(r, e.before, l, e.more == 'n' && l.qty_ordered < e.before.qty_ordered))
        porecp_error_end(r, "commitment_not_posted", std::string(l.order_no, 14));
    // The nominal coding of the line follows its value when the receipt
    // changed what was ordered (or what it costs).
    const double value_before = pellround(e.before.tran_order_qty * e.before.tran_exp_fcost, r.o.value_dp);
    const double value_after = pellround(l.tran_order_qty * l.tran_exp_fcost, r.o.value_dp);
    if (value_after != value_before) {
        char coding[32];
        std::snprintf(coding, sizeof coding, "%-14.14s%8s", l.order_no, "");
        if (!ponl_codes_rescale('O', coding, value_after, value_before,
                                text_of(l.new_vat_code, sizeof l.new_vat_code).c_str(), r.o.value_dp))
            return false;
    }
    if (l.line_type[0] != 'B' && porecp_line_write(r, e) < 0) return false;
    // A line without a warehouse keeps the supplier's last cost here; one
    // with stock did so as its goods went in.
    if (text_of(l.warehouse, 4).empty() && e.entered != 0)
        po_supplier_price_update(r.rc.supplier, l, stock_row{}, r.s.multi_unit);
    // The back-to-back sales order of the line is released at the end.
    if (r.s.back_to_back) {
        if (const char* sales = b2b_link_first(key, 2)) {
            const std::string order(rtrim(std::string(sales, 10)));
            if (!order.empty() && std::find(r.rc.sales_orders.begin(), r.rc.sales_orders.end(), order) ==
                                      r.rc.sales_orders.end())
                r.rc.sales_orders.push_back(order);
        }
    }
    return true;
}

// The receipt tolerance of a line (DA0533): the user's, the line's own,
// the product's (its group's, PORECTOLQ) for a product line, PORECTOLQ for
// a service line. Other lines have none: "" (a tolerance left over from
// the line before never applies to them).
std::string line_tolerance(porecp_run& r, porecp_entry& e) {
    const char type = e.line.line_type[0];
    if (type != 'P' && type != 'S') return "";
    if (using_project("DA0616", 0)) {
        tol_record user{};
        tol_user_groups(user);
        const std::string text(trim(field_text(user.delivery_qty, sizeof user.delivery_qty)));
        if (!text.empty()) return text;
    }
    char key[24];
    std::snprintf(key, sizeof key, "%.14s", e.line.order_no);
    podet_row line{};
    podet_x x{};
    FXMarkColumns(PODET_FILE, -1);
    if (FileReadx(PODET_FILE, 1, r.t.line, 'D', 1, key, 0, &line, &x, 0, sizeof line, sizeof x)) {
        const std::string own(trim(field_text(x.delivery_qty_tol, sizeof x.delivery_qty_tol)));
        if (!own.empty()) return own;
    }
    if (type == 'P' && e.has_stock) return std::string(trim(tol_receipt_text(0, &e.stock, nullptr, nullptr)));
    return std::string(trim(syskey_get("PORECTOLQ", "00")));
}

enum class row_result { next, again, end_page, lost };

// The keys of a line's field loop and their prompt lines: the order's
// keys always, those of the product with stock, F7 where the line's units
// convert, F5 where the delivery note's quantity is kept, F8 where a
// stock roll service is there to answer it.
struct line_keys {
    std::vector<int> allowed;
    std::string line1, line2;
    bool units = false;
};

line_keys line_keys_of(const porecp_run& r, const porecp_entry& e) {
    line_keys k;
    k.allowed = {1, 3, 6, 9, 10, 11};
    k.line1 = fmsg("fkeys_lines") + "  " + fmsg("Further") + "  " + fmsg("goto");
    auto add = [&](int key, const char* message) {
        k.allowed.push_back(key);
        k.line2 += (k.line2.empty() ? "" : "  ") + fmsg(message);
    };
    if (r.s.stock_installed) {
        add(2, "technical_descs");
        add(4, "browse_back");
    }
    if (r.s.da0533 && porecp_wide()) add(5, "delivery_qty");
    k.units = porecp_units_allowed(r, e);
    if (k.units) add(7, "unit_conversion");
    if (r.s.stock_installed && porecp_stock_roll_offered()) add(8, "predict_future");
    k.allowed.push_back(0);
    return k;
}

// True when the line's product has a stock record now (F4 and F8 look
// at it); otherwise the pop-up "prod_not_on_file".
bool product_on_file(const porecp_run& r, const podet_row& line) {
    char key[24];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    stock_row stock{};
    if (r.t.stock >= 0 && dbi_read(r.t.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0) return true;
    fpopmsg("prod_not_on_file", text_of(line.warehouse, 4) + text_of(line.product, 22));
    return false;
}

// The line the clerk asks to go to (F11): its index among the order's
// lines, or -1 when left with F1 (or after "line_no_invalid").
int line_asked(const porecp_run& r) {
    openform("pageno");
    fkeys(fmsg("f1_f9"));
    allowkey({1, 9, 0});
    int number = 0;
    int index = -1;
    for (;;) {
        const int k = getfield("pageno", 0, {{"pageno", "", field_ref(&number)}});
        if (k == 1) break;
        if (k != 9 && k != 0) continue;
        for (size_t i = 0; i < r.o.keys.size() && number >= 1 && number <= r.o.last_line; ++i)
            if (std::atoi(r.o.keys[i].substr(10, 4).c_str()) == number) index = static_cast<int>(i);
        if (index >= 0) break;
        fpopmsg("line_no_invalid", number);
    }
    allowkey({});
    closform("pageno");
    useform("receipt_details");
    return index;
}

// What ended the stock side of a line that failed: under deferred
// updates the line's transaction is taken back and the row entered again
// once the locks are held again; otherwise the receipt's one transaction
// is gone and the receipt with it.
row_result stock_failed(porecp_run& r) {
    fpopmsg("stock_update_failed");
    if (!r.s.deferred) return row_result::lost;
    while (dbi_intrans()) dbi_abortx();
    switch (porecp_relock(r, true)) {
        case 0:
            return row_result::again;
        case 1:
            porecp_error_end(r, "receipt_in_use", r.rc.transaction);
        default:
            putfield("receipt_details", "po_number", "");
            porecp_release(r);
            return row_result::end_page;
    }
}

// A row's line given back: its lock (and its stock's, held apart from a
// deferred receipt) and, when deferred, the receipt's.
void row_leave(porecp_run& r, const porecp_entry& e) {
    dbi_unlock(r.t.line, 0);
    if (e.has_stock && !r.s.deferred) dbi_unlock(r.t.stock, 0);
    if (r.s.deferred) porecp_release(r);
}

// The row's line read and locked, with its stock. A result when the row
// ends here: the receipt was lost, or the line is passed over (completed,
// a tax line, a bundle part before its bundle, a contract that takes no
// receipts, a stock record missing).
std::optional<row_result> row_begin(porecp_run& r, const std::string& line_key, int& end_key, bool asked,
                                    porecp_entry& e) {
    if (r.s.deferred) {
        const int relocked = porecp_relock(r, true);
        if (relocked == 1) porecp_error_end(r, "receipt_in_use", r.rc.transaction);
        if (relocked == 2) {
            end_key = 1;
            return row_result::end_page;
        }
    }
    if (!line_read(r, line_key, 1, e.line)) porecp_error_end(r, "order_line_missing", line_key);
    podet_row& l = e.line;
    const bool bundle_part = !text_of(l.bundle_line_ref, sizeof l.bundle_line_ref).empty();
    // The order's tax lines are received by what their goods bring.
    const char legal_kind = porecp_legal_kind(l);
    if (l.line_type[0] == 'C' || l.status[0] == 'C' || (bundle_part && !r.o.follow_on) || legal_kind == '1' ||
        legal_kind == '2') {
        // A completed line the clerk went to is passed over with the reason:
        // its goods are received and invoiced, nothing more comes or goes back.
        if (asked && l.line_type[0] != 'C' && l.status[0] == 'C')
            fpopmsg("line_complete", std::string(trim(std::string_view(l.order_line_no, 4))));
        row_leave(r, e);
        return row_result::next;
    }
    // A line bought under the order's contract is received only while the
    // contract line takes receipts.
    const std::string contract = text_of(r.o.x.contract_no, sizeof r.o.x.contract_no);
    if (!porecp_contract_check(r, contract.c_str(), line_key.c_str())) {
        row_leave(r, e);
        return row_result::next;
    }
    e.before = l;
    e.status_before = l.status[0];
    e.more_before = l.status[0] == 'R' ? 'n' : ' ';
    e.stock_dp = digit_or(l.stock_unit_dp, r.s.qty_dp);
    e.tran_dp = digit_or(l.trans_unit_dp, r.s.qty_dp);
    if (is_stock_line(r, l) && !porecp_stock_read(r, e, !r.s.deferred)) {
        fpopmsg("stock_missing_skip", text_of(l.warehouse, 4) + text_of(l.product, 22));
        row_leave(r, e);
        return row_result::next;
    }
    return std::nullopt;
}

// What the clerk types on a row, kept across the tries of its entry. A
// bundle's component follows its bundle without a question, once.
struct row_fields {
    row_fields(const porecp_run& r, const porecp_entry& e) {
        more[0] = e.more_before == 'n' ? 'n' : '\0';
        if (r.s.valuation == 'C') std::snprintf(cost, sizeof cost, "%.*f", r.s.value_dp, e.line.tran_exp_fcost);
        automatic = !text_of(e.line.bundle_line_ref, sizeof e.line.bundle_line_ref).empty() && r.o.follow_on;
    }
    char quantity[24] = "", cost[24] = "", more[2] = "", returned[24] = "";
    bool automatic = false;
    bool tried = false;
};

// The row's fields entered (or filled from the bundle); the key that ended
// the entry.
int row_fields_entered(porecp_run& r, const porecp_entry& e, int row, const line_keys& keys, row_fields& f) {
    // A component whose share the checks refuse is entered by the clerk.
    if (f.automatic && f.tried) f.automatic = false;
    f.tried = true;
    if (f.automatic) {
        std::snprintf(f.quantity, sizeof f.quantity, "%.*f", e.tran_dp, e.line.tran_order_qty * r.o.follow_ratio);
        f.more[0] = r.o.follow_more;
        f.returned[0] = '\0';
        return 9;
    }
    useform("receipt_details");
    fkeys(keys.line1, keys.line2);
    allowkey(keys.allowed.data());
    int k;
    if (r.s.valuation == 'C')
        k = getfield("receipt_details", 0,
                     {{"quantity", "", field_ref(f.quantity), row},
                      {"cost", "", field_ref(f.cost), row},
                      {"more_to_come", "", field_ref(f.more), row},
                      {"returned", "", field_ref(f.returned), row}});
    else
        k = getfield("receipt_details", 0,
                     {{"quantity", "", field_ref(f.quantity), row},
                      {"more_to_come", "", field_ref(f.more), row},
                      {"returned", "", field_ref(f.returned), row}});
    allowkey({});
    return k;
}

// What a key other than F9 does on a row: a result when it ends the page
// (end_key set), none when the clerk enters the row again.
std::optional<row_result> row_other_key(porecp_run& r, porecp_entry& e, int k, row_fields& f, int& end_key) {
    podet_row& l = e.line;
    if (k == 1 || k == 3 || k == 6) {
        dbi_unlock(r.t.line, 0);
        if (r.s.deferred) porecp_release(r);
        end_key = k;
        return row_result::end_page;
    }
    if ((k == 4 || k == 8) && !product_on_file(r, l)) return std::nullopt;
    if (k == 4) {
        porecp_show_backorders((text_of(l.warehouse, 4) + text_of(l.product, 22)).c_str());
    } else if (k == 2) {
        porecp_tech_pages(r, e);
    } else if (k == 5) {
        porecp_dnq_entry(e);
    } else if (k == 7) {
        const int returned_field = r.s.valuation == 'C' ? 4 : 3;
        if (fieldnum == 1)
            porecp_units_convert(r, e, f.quantity, sizeof f.quantity);
        else if (fieldnum == returned_field)
            porecp_units_convert(r, e, f.returned, sizeof f.returned);
        else
            fpopmsg("no_united_fld");
    } else if (k == 8) {
        porecp_stock_roll(r, e);
    } else if (k == 11 || k == 10) {
        const int index = k == 11 ? line_asked(r) : porecp_line_lookup(r);
        if (index < 0) return std::nullopt;
        row_leave(r, e);
        r.o.goto_index = index;
        end_key = 11;
        return row_result::end_page;
    }
    return std::nullopt;
}

// The delivery tolerance of the line (DA0533) and what it is measured on.
struct row_tolerance {
    std::string text;
    bool applies = false;
    double tran_value = 0;
};

// The quantity typed, as stock units and against the line, the order's
// sales link and the free stock. False (said) when it is refused.
bool row_quantity_valid(porecp_run& r, porecp_entry& e, const line_keys& keys, const row_fields& f) {
    const podet_row& l = e.line;
    if (!parse(f.quantity, e.tran_dp, &e.entered)) {
        fpopmsg("invalid_quantity");
        return false;
    }
    // Goods counted in another unit arrive in whole stock units.
    if (keys.units && r.s.multi_unit > 0) {
        const double s = stock_units(l, e.entered);
        if (std::fabs(s - pellround(s, e.stock_dp)) > 1e-8) {
            fpopmsg("invalid_qty_conv");
            return false;
        }
    }
    const int sn_dp = r.s.qty_dp;
    const bool serial = e.has_stock && e.stock.serial_numbered[0] == 'S';
    const double total_stock = stock_units(l, l.tran_recd_qty + e.entered);
    e.delta = pellround(total_stock, serial ? sn_dp : e.stock_dp) - l.qty_received;
    if (serial && (pellround(e.delta, 0) + 5e-11 - pellround(e.delta, sn_dp) > 1e-8 ||
                   pellround(e.delta, sn_dp) + 5e-11 - pellround(e.delta, 0) > 1e-8)) {
        fpopmsg("invalid_sn_quantity");
        return false;
    }
    if (l.qty_received + e.delta < -1e-9) {
        fpopmsg("invalid_quantity");
        return false;
    }
    const std::string order_no = text_of(r.o.header.order_no, 10);
    if (e.delta < 0 && r.s.back_to_back && (r.o.linked_sales_order[0] || b2b_link_find(order_no.c_str(), 2))) {
        fpopmsg("invalid_quantity");
        return false;
    }
    if (e.delta < 0 && e.has_stock) {
        const double free = e.stock.units - spall_allocated_total(e.stock);
        if (free < -e.delta) {
            fpopmsg("no_free_stock");
            return false;
        }
    }
    return true;
}

// The quantity against what was ordered (and its tolerance), confirmed
// where the order allows more, and the quantity returned. False when
// refused or not confirmed.
bool row_quantity_within(porecp_run& r, porecp_entry& e, const row_fields& f, const row_tolerance& t) {
    const podet_row& l = e.line;
    if (pellround(l.qty_received + e.delta, e.stock_dp) > pellround(l.qty_ordered, e.stock_dp)) {
        if (t.applies) {
            if (tol_check_value(t.text.c_str(), l.tran_orig_orderq, t.tran_value, e.tran_dp) > 0) {
                if (!r.s.goods_beyond_order) {
                    fpopmsg("exceeds_del_tol");
                    return false;
                }
                if (poplist_keys({fmsg("tol_qty_warning"), fmsg("list_19")}, {1, 9}) != 9) return false;
            }
        } else {
            if (!r.s.goods_beyond_order) {
                fpopmsg("exceeds_order");
                return false;
            }
            if (poplist_keys({fmsg("qty_warning"), fmsg("list_19")}, {1, 9}) != 9) return false;
        }
    }
    const char typed_more = static_cast<char>(std::tolower(static_cast<unsigned char>(f.more[0])));
    if (t.applies && typed_more == 'n' && e.more_before != 'n' &&
        tol_check_value(t.text.c_str(), l.tran_orig_orderq, t.tran_value, e.tran_dp) < 0 &&
        poplist_keys({fmsg("qty_under_warning"), fmsg("list_19")}, {1, 9}) != 9)
        return false;
    if (!parse(f.returned, e.tran_dp, &e.ret_entered) || e.ret_entered < 0) {
        fpopmsg("return_qty_invalid");
        return false;
    }
    e.ret_delta = pellround(stock_units(l, l.tran_qty_returned + e.ret_entered), e.stock_dp) - l.qty_returned;
    return true;
}

// More to come, as typed or, left blank, from the tolerance, the quantity
// ordered and the fulfilment percentage; shown on the row.
char row_more_flag(porecp_run& r, const porecp_entry& e, int row, row_fields& f, const row_tolerance& t) {
    const podet_row& l = e.line;
    char flag = static_cast<char>(std::tolower(static_cast<unsigned char>(f.more[0])));
    if ((flag == '\0' || flag == ' ') && t.applies && e.entered != 0) {
        flag = tol_check_value(t.text.c_str(), l.tran_orig_orderq, t.tran_value, e.tran_dp) < 0 ? 'y' : 'n';
        f.more[0] = flag;
        putarray("receipt_details", "more_to_come", row, std::string(1, flag));
    } else if (flag == '\0' || flag == ' ') {
        if (pellround(l.qty_received + e.delta, e.stock_dp) >= pellround(l.qty_ordered, e.stock_dp)) {
            flag = 'n';
        } else {
            flag = 'y';
            if (r.s.fulfil_percent >= 0 && l.qty_ordered != 0) {
                const double percent = pellround((l.qty_received + e.delta - e.ret_delta) / l.qty_ordered * 100, 2);
                if (percent > r.s.fulfil_percent) {
                    flag = 'n';
                    if (poplist_keys({fmsg("accept_auto_fulfil"), fmsg("f1chng_f9acc")}, {1, 9}) == 1) flag = 'y';
                }
            }
        }
        f.more[0] = flag;
        putarray("receipt_details", "more_to_come", row, std::string(1, flag));
    }
    return flag;
}

// The cost typed (cost valuation), the more-to-come flag, the return's
// details, the shipment of landed costs and the delivery locations. False
// when the row is entered again.
bool row_line_details(porecp_run& r, porecp_entry& e, row_fields& f, char flag) {
    podet_row& l = e.line;
    if (r.s.valuation == 'C' && e.delta >= 0) {
        double value = 0;
        if (!parse(f.cost, r.s.value_dp, &value) || trim(f.cost).empty()) {
            fpopmsg("invalid_cost");
            return false;
        }
        l.tran_exp_fcost = value;
        const double per_tran = stock_units(l, 1);
        l.foreign_exp_cost = per_tran == 0 ? value : value / per_tran;
        if (!porecp_legal_cost(r, e, r.s.value_dp)) return false;
    }
    base_costs(r, l);
    if (flag != 'y' && flag != 'n') {
        fpopmsg("invalid_more");
        return false;
    }
    e.more = flag;
    if ((e.delta < 0 || e.ret_entered > 0) && !return_details(r, e, e.delta < 0)) return false;
    e.inspection_reset = (e.delta < 0 || e.ret_entered > 0) && porecp_inspection_asked(r, e);
    // A line with landed costs belongs to a shipment.
    if (r.s.landed_costs && l.line_type[0] != 'B' && e.entered != 0 && trim(r.rc.ship_ref).empty()) {
        poadmat_row code{};
        if (porecp_landed_code(r, e, code) && !ship_ref_asked(r)) {
            f.more[0] = e.more_before == 'n' ? 'n' : '\0';
            return false;
        }
    }
    if (r.s.da0361 && e.delta != 0 && !location_split(r, e, false)) {
        f.more[0] = '\0';
        return false;
    }
    return true;
}

enum class row_check { again, accepted, unchanged };

// The checks of a row's entry, in their order: again when the clerk
// enters the row again, unchanged when it changes nothing.
row_check row_checks(porecp_run& r, porecp_entry& e, int row, const line_keys& keys, row_fields& f) {
    if (!row_quantity_valid(r, e, keys, f)) return row_check::again;
    row_tolerance t;
    t.text = r.s.da0533 ? line_tolerance(r, e) : std::string();
    t.applies = r.s.da0533 && t.text != "-1";
    t.tran_value = e.line.tran_recd_qty + e.entered;
    if (!row_quantity_within(r, e, f, t)) return row_check::again;
    const char flag = row_more_flag(r, e, row, f, t);
    if (e.delta == 0 && e.ret_entered == 0 && (flag == 'y' || flag == e.more_before)) return row_check::unchanged;
    return row_line_details(r, e, f, flag) ? row_check::accepted : row_check::again;
}

// The stock side of an accepted row: goods received or sent back, a line
// closed short, and the split over the delivery locations that split
// kept while the stock asked its questions. False when the stock could not
// take it or the split could not be written.
bool row_stock_side(porecp_run& r, porecp_entry& e, poxloc_receipt_hold& split) {
    podet_row& l = e.line;
    const bool closed_short = e.entered == 0 && e.more == 'n';
    if (is_stock_line(r, l) && e.has_stock && (e.entered != 0 || e.more != 'n')) {
        const double asked = e.delta;
        if (e.delta > 0 && porecp_receive_stock(r, e, porecp_legal_fiscal_share(r, e)) != 0) return false;
        if (e.delta < 0 && porecp_negative_receipt(r, e) != 0) return false;
        if (!split.write()) return false;
        if (e.delta != asked) {
            const double asked_entered = e.entered;
            e.entered = pellround(tran_units(l, l.qty_received + e.delta), e.tran_dp) - l.tran_recd_qty;
            if (asked > 0) location_split_follow(r, e, asked_entered, e.entered);
            if (e.more == 'y' && l.status[0] == 'R') l.status[0] = ' ';
        }
    } else if (closed_short && l.line_type[0] != 'B' && is_stock_line(r, l) && e.has_stock) {
        if (porecp_close_short(r, e) != 0) return false;
    }
    return split.write();
}

// An accepted row stored: the line's status, its costs at today's rate,
// the stock side, the follow-on of a bundle's parts, the line written.
row_result row_store(porecp_run& r, porecp_entry& e, int row, const std::string& line_key,
                     poxloc_receipt_hold& split) {
    podet_row& l = e.line;
    if (e.more == 'n') {
        const double received = pellround(l.qty_received + e.delta, e.stock_dp);
        if (invoice_matches(l, received, e.delta, e.stock_dp, r.s.value_dp)) {
            l.status[0] = 'C';
            field_set(l.date_completed, datconv(today()));
        } else {
            l.status[0] = 'R';
        }
    } else {
        l.status[0] = ' ';
        field_set(l.date_completed, "");
    }

    // Today's rate of the order's currency values the receipt.
    if (rate_refreshed(r, e.delta)) base_costs(r, l);
    variance_receipt(r, e);

    if (!row_stock_side(r, e, split)) return stock_failed(r);
    if (e.has_stock && !r.s.deferred) dbi_unlock(r.t.stock, 0);

    porecp_legal_collect(r, e);

    // The bundle follow-on of the lines after it.
    r.o.follow_ratio = l.qty_ordered == 0 ? 0 : e.delta / l.qty_ordered;
    r.o.follow_more = e.more;
    r.o.follow_on = true;

    if (!line_update(r, e)) porecp_error_end(r, "line_write_failed", line_key);
    row_show(r, row, l);
    if (r.s.deferred) porecp_release(r);
    else porecp_save(r);
    return row_result::next;
}

// Enters one row of the page. key: the key that ends the page (out);
// asked: the clerk went to this line (F10, F11), so a completed line says
// why it is passed over.
row_result row_enter(porecp_run& r, int row, const std::string& line_key, int& end_key, bool asked) {
    // The split the clerk accepts is written with the stock side, after
    // the questions the stock asks (serial numbers, lots, inspection).
    poxloc_receipt_hold split;
    porecp_entry e;
    if (const auto ended = row_begin(r, line_key, end_key, asked, e)) return *ended;
    row_fields f(r, e);
    const line_keys keys = line_keys_of(r, e);
    for (;;) {
        const int k = row_fields_entered(r, e, row, keys, f);
        if (k != 9) {
            if (const auto ended = row_other_key(r, e, k, f, end_key)) return *ended;
            continue;
        }
        const row_check checked = row_checks(r, e, row, keys, f);
        if (checked == row_check::again) continue;
        if (checked == row_check::unchanged) {
            row_leave(r, e);
            return row_result::next;
        }
        break;
    }
    return row_store(r, e, row, line_key, split);
}

}  // namespace

int porecp_lines_count(porecp_run& r, bool fill) {
    r.o.keys.clear();
    r.o.last_line = 0;
    bool open = false;
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
    podet_row line{};
    ARead(r.t.line, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(r.t.line, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.order_no, r.o.header.order_no, 10) == 0) {
        r.o.keys.emplace_back(line.order_no, 14);
        r.o.last_line = std::atoi(std::string(line.order_line_no, 4).c_str());
        if (line.status[0] != 'C' && line.line_type[0] != 'C') open = true;
    }
    if (r.o.keys.empty() || !open) {
        r.o.pages = 0;
        if (!r.o.walking) fpopmsg("no_items");
        return 0;
    }
    r.o.pages = (static_cast<int>(r.o.keys.size()) - 1) / r.rows + 1;
    if (fill) porecp_line_table_fill(r);
    return static_cast<int>(r.o.keys.size());
}

int porecp_lines_enter(porecp_run& r) {
    r.o.follow_on = false;
    page_show(r, 1);
    int first_row = 1;
    int asked_row = 0;  // the row of the line the clerk went to (F10, F11)
    for (;;) {
        int end_key = 0;
        for (int row = first_row; row <= r.rows; ++row) {
            const size_t index = static_cast<size_t>((r.o.page - 1) * r.rows + row - 1);
            if (index >= r.o.keys.size()) {
                end_key = r.o.page >= r.o.pages ? 1 : 0;
                break;
            }
            row_result result;
            do {
                result = row_enter(r, row, r.o.keys[index], end_key, row == asked_row);
            } while (result == row_result::again);
            asked_row = 0;
            if (result == row_result::lost) return -1;
            if (result == row_result::end_page) break;
        }
        first_row = 1;
        if (end_key == 1) return 1;
        if (end_key == 11) {
            page_show(r, r.o.goto_index / r.rows + 1);
            first_row = asked_row = r.o.goto_index % r.rows + 1;
            continue;
        }
        if (end_key == 3) {
            porecp_lines_count(r);
            page_show(r, 1);
            continue;
        }
        // The next page; after the last page the order ends (F6 goes round).
        if (r.o.page >= r.o.pages) {
            if (end_key == 6) {
                page_show(r, 1);
                continue;
            }
            return 1;
        }
        page_show(r, r.o.page + 1);
    }
}

void porecp_receive_all(porecp_run& r) {
    putfield("receipt_details", "in_progress", fmsg("in_progress"));
    flushscr();
    bool all = true;
    porecp_lines_count(r, false);
    int row = 0;
    for (const std::string& key : r.o.keys) {
        if (r.s.deferred) {
            porecp_release(r);
            const int relocked = porecp_relock(r, false);
            if (relocked == 1) porecp_error_end(r, "receipt_in_use", r.rc.transaction);
            if (relocked == 2) {
                all = false;
                continue;
            }
        }
        // The line's split is written after the stock's questions.
        poxloc_receipt_hold split;
        porecp_entry e;
        if (!line_read(r, key, 1, e.line)) porecp_error_end(r, "order_line_missing", key);
        podet_row& l = e.line;
        if (++row > r.rows) {
            for (int i = 1; i <= r.rows; ++i) row_clear(i);
            row = 1;
        }
        row_show(r, row, l);
        const bool has_status = l.status[0] != ' ' && l.status[0] != '\0';
        const char legal_kind = porecp_legal_kind(l);
        if (l.line_type[0] == 'C' || has_status || !text_of(l.bundle_line_ref, sizeof l.bundle_line_ref).empty() ||
            legal_kind == '1' || legal_kind == '2') {
            dbi_unlock(r.t.line, 0);
            continue;
        }
        e.before = l;
        e.status_before = l.status[0];
        e.stock_dp = digit_or(l.stock_unit_dp, r.s.qty_dp);
        e.tran_dp = digit_or(l.trans_unit_dp, r.s.qty_dp);
        e.delta = std::max(0.0, pellround(l.qty_ordered - l.qty_received, e.stock_dp));
        e.entered = std::max(0.0, pellround(l.tran_order_qty - l.tran_recd_qty, e.tran_dp));
        e.more = 'n';
        rate_refreshed(r, e.delta);
        base_costs(r, l);
        variance_receipt(r, e);
        // The status the receipt leaves, before the stock side reads it.
        l.status[0] = invoice_matches(l, l.qty_ordered, e.delta, e.stock_dp, r.s.value_dp) ? 'C' : 'R';
        if (is_stock_line(r, l) && e.delta > 0) {
            if (!porecp_stock_read(r, e, !r.s.deferred)) {
                l = e.before;
                dbi_unlock(r.t.line, 0);
                continue;
            }
            if (r.s.da0361) location_split(r, e, true);
            const double asked = e.delta;
            const double asked_entered = e.entered;
            int failed = porecp_receive_stock(r, e, porecp_legal_fiscal_share(r, e));
            if (failed == 0 && !split.write()) failed = 1;
            if (failed == 0 && e.delta != asked)
                location_split_follow(r, e, asked_entered,
                                      pellround(tran_units(l, l.qty_received + e.delta), e.tran_dp) - l.tran_recd_qty);
            if (failed != 0) {
                runlog_write(fmsg("stock_locked", text_of(l.warehouse, 4) + text_of(l.product, 22)));
                all = false;
                if (!r.s.deferred) {
                    // The receipt's transaction goes with the failed receipt.
                    while (dbi_intrans()) dbi_abortx();
                    putfield("receipt_details", "in_progress", "");
                    fpopmsg("stock_update_failed");
                    return;
                }
                while (dbi_intrans()) dbi_abortx();
                continue;
            }
        } else if (r.s.da0361 && e.delta > 0) {
            location_split(r, e, true);
            if (!split.write()) {
                // The receipt's transaction goes with the failed split.
                while (dbi_intrans()) dbi_abortx();
                all = false;
                if (r.s.deferred) continue;
                putfield("receipt_details", "in_progress", "");
                return;
            }
        }
        if (pellround(l.qty_received + e.delta, e.stock_dp) < pellround(l.qty_ordered, e.stock_dp)) {
            l.status[0] = e.status_before;
            e.more = 'y';
        }
        if (l.status[0] == 'C') field_set(l.date_completed, datconv(today()));
        // The receipt's delivery note goes into the line's first free reference.
        for (char* ref : {l.delivery_no_1, l.delivery_no_2, l.delivery_no_3}) {
            if (!text_of(ref, 21).empty()) continue;
            field_set(ref, 21, r.rc.delivery_no);
            break;
        }
        porecp_legal_collect(r, e);
        if (!line_update(r, e, false)) porecp_error_end(r, "line_write_failed", key);
        row_show(r, row, l);
        if (r.s.deferred) porecp_release(r);
        else porecp_save(r);
    }
    putfield("receipt_details", "in_progress", "");
    fpopmsg(all || !r.s.deferred ? "order_allocated" : "order_not_allocated");
}
