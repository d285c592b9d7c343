// The line details form of purchase order entry in its three phases: the
// line fields, the price and the nominal account.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_records.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/prices/price_lines.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/unit_entry/unit_entry.h"
#include "common/stock/units/units.h"
#include "common/tax/brazil_taxes/po_taxes.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "purchasing/order_locations/side_records.h"
#include "purchasing/supplier_info/tech_pages_view.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/project_bom_links.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

enum class phase_end { accepted, back, cancelled };

po_mrp_text_fn mrp_text_entry = nullptr;

// What one run of the details works with.
struct details {
    poord_run& r;
    podet_row& line;
    podet_x& ext;
    const stock_row* stock;
    bool new_line;
    bool product;          // 'P' or 'B'
    bool service;          // 'S'
    bool contract;         // a contract line (DA0534)
    bool multiple_form;    // the line's unit differs from the stock unit under "MULTIPLE"
    int tran_dp = 0;
    int stock_dp = 0;
    int cost_dp = 2;
    char coding_key[23] = "";
    double first_ordered = 0;  // the first-ordered stock quantity as the line came in
    podetl_row* lp = nullptr;  // the line's legal-paper row, with legal papers
    char account[17] = "";
    char project[21] = "";
    char exprev[21] = "";
    std::string first_segment;
    bool linked = false;            // the line has a back-to-back link
    char* update_ack = nullptr;     // the clerk's answer to the link's ship date (2 bytes), or null
    double ordered_before = 0;      // the stock quantity the line had on file (0 for a new line)
};

int digit(const char* text, int fallback) {
    return text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : fallback;
}

// Figures fit the 14 columns of the narrowest figure fields of the form.
std::string num(double v, int dp) { return real_format(v, 14, dp); }

// The line value in the order's currency (transaction quantity times cost).
double line_value(const details& d) {
    return pellround(d.line.tran_order_qty * d.line.tran_exp_fcost, d.r.o.value_dp);
}

// The discount of a line as the clerk types it: the percentage off (the
// line keeps it negated), blank for none.
std::string discount_text(const podet_row& line) {
    if (line.discount == 0) return "";
    return std::string(trim(encnum(-line.discount, 2))) + "%";
}

// The price fields and the line's figures on the details form.
void show_prices(const details& d) {
    const char* f = d.r.s.details_form;
    putfield(f, "list_price", num(d.line.list_cost_tran_u, d.cost_dp));
    putfield(f, "discount", discount_text(d.line));
    putfield(f, "price", num(d.line.tran_exp_fcost, d.cost_dp));
    putfield(f, "value", num(line_value(d), d.r.o.value_dp));
    putfield(f, "pricing_unit", rtrim(field_text(d.line.pricing_unit)));
    putfield(f, "ponlacc", d.account);
    if (std::strcmp(f, "line_details_pr") == 0) {
        putfield(f, "pa_proj_code", d.project);
        putfield(f, "pa_exprev_code", d.exprev);
        putfield(f, "project_code", d.project);
    }
    putfield(f, "orig_qty", num(d.line.tran_orig_orderq, d.tran_dp));
    putfield(f, "st_orig_qty", num(d.line.orig_qty, d.stock_dp));
    putfield(f, "total_value", num(d.r.o.order_total, d.r.o.value_dp));
    putfield(f, "local_value", num(d.r.o.local_total, d.r.s.local_dp));
}

void show_heading(const details& d) {
    const char* f = d.r.s.details_form;
    putfield(f, "warehouse", rtrim(field_text(d.line.warehouse)));
    putfield(f, "product", rtrim(field_text(d.line.product)));
    putfield(f, "units", rtrim(field_text(d.line.unit_code)));
    if (d.service) putfield(f, "inv_by_qty_prompt", fmsg("invoice_by_qty"));
    if (d.linked && d.update_ack) {
        putfield(f, "update_ack_message", fmsg("update_ack_message"));
        putfield(f, "update_ack", d.update_ack);
    }
    if (d.product && d.stock) {
        putfield(f, "on_order", num(d.stock->on_order_qty, d.stock_dp));
        putfield(f, "back_order", num(d.stock->back_order_qty, d.stock_dp));
        putfield(f, "free_stock", num(d.stock->units - d.stock->allocated_qty, d.stock_dp));
    }
    show_prices(d);
}

// Looks up the line's nominal account (and its project codes).
void find_account(details& d) {
    ponl_code_find(d.coding_key, std::string(rtrim(field_text(d.line.nl_category))).c_str(), d.line.tran_code_1,
                   d.first_segment.c_str(), d.account, 'O', d.project, d.exprev);
}

bool account_many(const details& d) {
    return std::string(rtrim(d.account)) == std::string(rtrim(fmsg("many"))).substr(0, 16);
}

// The unit of the line (poord_line_unit_check): a new line, or one whose
// unit or product differs from the line as the details were given it, has
// its unit settled again against the product ("missing_unit" for a unit
// the unit tables do not hold), and its costs per transaction unit follow
// in the new unit. False when the unit was refused (the line as it was).
bool line_unit_check(details& d, const char* unit, const podet_row& as_given) {
    const bool changed = rtrim(field_text(as_given.unit_code)) != rtrim(unit) ||
                         rtrim(field_text(as_given.product)) != rtrim(field_text(d.line.product));
    if (!d.new_line && !changed) return true;
    if (rtrim(field_text(d.line.unit_code)) == rtrim(unit) && !d.new_line) return true;
    podet_row trial = d.line;
    podet_x trial_ext = d.ext;
    field_set(trial.unit_code, unit);
    bool multiple_form = false;
    if (!poord_line_units(trial, &trial_ext, d.stock, nullptr, false, nullptr, poord_line_settings(), &multiple_form))
        return false;
    d.line = trial;
    d.ext = trial_ext;
    d.multiple_form = multiple_form;
    d.tran_dp = digit(d.line.trans_unit_dp, d.stock_dp);
    poord_line_quantities(d.line);
    poord_pricing_unit_costs(d.line);
    show_heading(d);
    return true;
}

// With DA0552 a line linked to a project bill of materials may not order
// more than the bill leaves open plus what the line first ordered
// ("qty_greater_pbom"). The message key, or nullptr.
const char* pbom_quantity_check(const details& d) {
    if (!using_da0552() || d.new_line) return nullptr;
    char key[PB_ORDER_KEY + 1];
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", d.line.order_no, d.line.order_line_no);
    double open = 0;
    if (!pbom_order_outstanding('P', key, &open)) return nullptr;
    return d.line.orig_qty > open + d.first_ordered && !amounts_equal(d.line.orig_qty, open + d.first_ordered)
               ? "qty_greater_pbom"
               : nullptr;
}

// The first phase: the line fields, their keys and their checks.
phase_end line_fields(details& d) {
    char quantity[21];
    std::snprintf(quantity, sizeof quantity, "%s", d.new_line && d.line.tran_order_qty == 0
                                                       ? ""
                                                       : encnum(d.line.tran_order_qty, d.tran_dp).c_str());
    int start = 1;
    // Under "MULTIPLE" the clerk may order in another unit of the product,
    // unless goods were received or invoiced in the line's unit already.
    const bool unit_entered = d.r.s.multi_unit == 1 && d.product && d.stock && !d.contract &&
                              (d.new_line || (d.line.qty_received <= 0 && d.line.qty_invoiced <= 0));
    char unit[7];
    std::snprintf(unit, sizeof unit, "%s", std::string(rtrim(field_text(d.line.unit_code))).c_str());
    const podet_row as_given = d.line;
    for (;;) {
        int n = 0;
        int unit_field = 0;
        usefield(++n, "quantity", 0, quantity, "S20");
        if (unit_entered) usefield(unit_field = ++n, "units", 0, unit, "S6");
        usefield(++n, "description", 0, d.line.description, "S20");
        usefield(++n, "long_desc", 0, d.line.long_description, "S40");
        usefield(++n, "required_date", 0, d.line.date_required, "D8");
        usefield(++n, "show_det", 0, d.line.level_of_detail, "S1");
        usefield(++n, "grn_req", 0, d.line.grn_required, "S1");
        if (d.service) usefield(++n, "inv_by_qty", 0, d.line.log_inv_by_qty, "S1");
        usefield(++n, "tran_code_1", 0, d.line.tran_code_1, "S10");
        usefield(++n, "tran_code_2", 0, d.line.tran_code_2, "S10");
        usefield(++n, "tran_code_3", 0, d.line.tran_code_3, "S10");
        // A line bought for a sales order may pass its ship date on to it;
        // a bundle component's date is its bundle's, so it is only shown.
        if (d.linked && d.update_ack && rtrim(field_text(d.line.bundle_line_ref)).empty())
            usefield(++n, "update_ack", 0, field_ref(d.update_ack, 2), "Y1");
        const po_detail_keys keys = poord_set_fkeys(d.r, d.line, d.stock, d.multiple_form);
        allowkey(keys.keys);
        fkeys(keys.prompt);
        newget(start, 0);
        start = fieldnum > 0 ? fieldnum : 1;
        switch (fnkey) {
            case 1:
                return phase_end::cancelled;
            case 2:
                if (unit_field && fieldnum == unit_field) {
                    char chosen[7];
                    std::snprintf(chosen, sizeof chosen, "%s", unit);
                    if (unit_browse(chosen, nullptr) == 9) {
                        std::snprintf(unit, sizeof unit, "%s", std::string(rtrim(chosen)).c_str());
                        // A chosen unit is checked as on acceptance.
                        if (!line_unit_check(d, unit, as_given)) start = unit_field;
                    }
                } else {
                    fpopmsg("no_browse");
                }
                continue;
            case 3:
                if (mrp_text_entry) {
                    char key[16];
                    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", d.line.order_no, d.line.order_line_no);
                    mrp_text_entry(key);
                } else {
                    fpopmsg("mrp_notes_not_available");
                }
                continue;
            case 4:
                if (d.service) {
                    fpopmsg("service_line");
                } else if (d.stock) {
                    potech_show(*d.stock, d.r.o.header);
                    show_heading(d);
                }
                continue;
            case 6: {
                po_tolerance_defaults defaults{};
                poord_tolerance_defaults(d.line, d.stock, d.r.o.header, defaults);
                poord_tolerance_screen(d.line, d.ext, defaults);
                continue;
            }
            case 7:
                if (d.r.s.multi_unit == 1 && d.stock) {
                    double q = std::atof(quantity);
                    const char* text = po_mult_units(*d.stock, &q, d.line.unit_factor, d.line.unit_operand,
                                                     d.stock_dp, d.tran_dp, 0);
                    std::snprintf(quantity, sizeof quantity, "%s", std::string(trim(text)).c_str());
                } else if (d.r.s.multi_unit == -1 && d.stock) {
                    double q = d.line.qty_ordered;
                    po_purchase_units(*d.stock, &q, d.stock_dp);
                    if (fnkey == 9) std::snprintf(quantity, sizeof quantity, "%s", encnum(q, d.tran_dp).c_str());
                }
                continue;
            case 8:
            case 9:
                break;
            default:
                continue;
        }
        const int key = fnkey;
        if (unit_field && !line_unit_check(d, unit, as_given)) {
            start = unit_field;
            continue;
        }
        if (d.contract && !poord_contract_date_check(d.r, d.line)) {
            start = 1;
            continue;
        }
        po_qty_check_in in;
        in.quantity_text = quantity;
        in.new_line = d.new_line;
        in.keep_first_qty = std::strncmp(syskey_get("POOQTYKEEP", ""), "YES", 3) == 0;
        in.serial = d.stock && d.stock->serial_numbered[0] == 'S';
        in.tran_dp = d.tran_dp;
        in.stock_dp = d.stock_dp;
        in.multiple_form = d.multiple_form;
        if (const char* bad = poord_quantity_check(d.line, in)) {
            fpopmsg(bad);
            start = 1;
            continue;
        }
        if (d.contract && !poord_contract_qty_check(d.r, d.line, d.ordered_before)) {
            start = 1;
            continue;
        }
        if (const char* bad = pbom_quantity_check(d)) {
            fpopmsg(bad);
            start = 1;
            continue;
        }
        if (const char* bad = poord_line_flags_check(d.line)) {
            fpopmsg(bad);
            start = (std::strcmp(bad, "bad_showdet") == 0 ? 5 : std::strcmp(bad, "bad_grreq") == 0 ? 6 : 7) +
                    (unit_field ? 1 : 0);
            continue;
        }
        if (std::strncmp(syskey_get("POSTERN", ""), "YES", 3) != 0) poord_pricing_unit_costs(d.line);
        show_heading(d);
        if (key == 8) continue;
        return phase_end::accepted;
    }
}

// A cost text in the cost decimals; false when it is no such number.
bool cost_text(const char* text, int dp, double* out) {
    const std::string t(trim(text));
    if (t.empty()) {
        *out = 0;
        return true;
    }
    return numchk(t, dp, out) == 0 && *out >= 0;
}

// With legal papers: the line's IPI and ICMS worked out into its
// legal-paper row from the order's fiscal details, and its prices from the
// taxed value. False when the tax rules could not be found (after their
// pop-up).
bool line_taxes(details& d, const char* discount) {
    char supplier[919] = {};
    supplier_for_company(std::string(rtrim(field_text(d.r.o.header.pl_company))).c_str(),
                         std::string(rtrim(field_text(d.r.o.header.supplier_no))).c_str(), supplier);
    if (!lp_po_line_taxes(&d.r.o.legal, d.lp, &d.line, d.cost_dp, 1, &d.r.o.header, supplier, d.stock_dp, discount))
        return false;
    return true;
}

// The second phase: list price and discount, checked and taken by the
// price module (a percentage off, a value off, a special price or free of
// charge); the costs in every unit follow from the price entered.
phase_end price_phase(details& d) {
    const podet_row before = d.line;
    char list[21];
    char discount[11];
    std::snprintf(list, sizeof list, "%s", encnum(d.line.list_cost_tran_u, d.cost_dp).c_str());
    std::snprintf(discount, sizeof discount, "%s", discount_text(d.line).c_str());
    int start = 1;
    for (;;) {
        int n = 0;
        if (d.line.line_type[0] != 'B') {
            usefield(++n, "list_price", 0, list, "S20");
            usefield(++n, "discount", 0, discount, "S10");
        }
        allowkey({1, 8, 9, 0});
        fkeys(fmsg("list_189"));
        newget(start, 0);
        start = 1;
        if (fnkey == 1) {
            d.line = before;
            show_prices(d);
            return phase_end::back;
        }
        if (fnkey != 8 && fnkey != 9) continue;
        const int key = fnkey;
        if (d.line.line_type[0] != 'B') {
            // A list price is an amount of 0 or more: a negative one would
            // come out as a discount of the whole price.
            double typed_list = 0;
            if (!cost_text(list, d.cost_dp, &typed_list)) {
                fpopmsg("list_price_invalid");
                start = 1;
                continue;
            }
            podet_row trial = d.line;
            int reenter = 0;
            const bool own_pricing_unit = std::strncmp(syskey_get("POSTERN", ""), "YES", 3) == 0;
            const std::string stock_unit = d.stock ? std::string(rtrim(field_text(d.stock->unit_code)))
                                                   : std::string(rtrim(field_text(d.line.unit_code)));
            if (!price_validate_po_line(&trial, list, discount, sizeof discount, d.cost_dp, 1, own_pricing_unit ? 1 : 0,
                                        stock_unit.c_str(), &reenter)) {
                start = reenter == 2 ? 2 : 1;
                continue;
            }
            d.line = trial;
            rate_record rate{};
            poord_cost_entered(d.line, d.r.o.header, d.line.foreign_exp_cost,
                               poord_order_rate(d.r.o.x, d.r.o.header, rate));
        }
        if (d.lp && !line_taxes(d, discount)) {
            d.line = before;
            continue;
        }
        show_prices(d);
        if (key == 8) continue;
        return phase_end::accepted;
    }
}

// The third phase: the price and the nominal account.
phase_end account_phase(details& d) {
    const podet_row before = d.line;
    find_account(d);
    const double value_before = line_value(d);
    const bool many = account_many(d);
    const bool single_on_file = !d.new_line && !many && !rtrim(ponl_line_account(d.coding_key, 'O')).empty();
    char price[21];
    std::snprintf(price, sizeof price, "%s", encnum(d.line.tran_exp_fcost, d.cost_dp).c_str());
    char account[17];
    std::snprintf(account, sizeof account, "%s", d.account);
    const bool nominal = d.r.s.nl_installed;
    // A refused price or account is read again from its own field.
    int start = 1;
    for (;;) {
        int n = 0;
        if (d.line.line_type[0] != 'B') usefield(++n, "price", 0, price, "S20");
        const int price_field = n > 0 ? 1 : 0;
        if (!many) usefield(++n, "ponlacc", 0, account, "S16");
        const int account_field = many ? 0 : n;
        if (nominal) {
            allowkey({1, 2, 7, 8, 9, 0});
            fkeys(fmsg(d.r.s.jc_post ? "list_12789a" : "list_12789b"));
        } else {
            allowkey({1, 7, 8, 9, 0});
            fkeys(fmsg(d.r.s.jc_post ? "list_1789a" : "list_1789b"));
        }
        newget(std::clamp(start, 1, std::max(n, 1)), 0);
        start = fieldnum > 0 ? fieldnum : 1;
        if (fnkey == 1) {
            d.line = before;
            show_prices(d);
            return phase_end::back;
        }
        if (fnkey == 2) {
            if (!many && fieldnum == n) ponl_code_browse(account);
            else fpopmsg("no_browse");
            continue;
        }
        if (fnkey != 7 && fnkey != 8 && fnkey != 9) continue;
        const int key = fnkey;
        if (d.line.line_type[0] != 'B') {
            double p = 0;
            if (!cost_text(price, d.cost_dp, &p)) {
                fpopmsg("price_invalid", std::string(trim(price)));
                start = price_field;
                continue;
            }
            rate_record rate{};
            if (!amounts_equal(p, d.line.tran_exp_fcost))
                poord_stock_cost_from_tran(d.line, d.r.o.header, p, poord_order_rate(d.r.o.x, d.r.o.header, rate));
        }
        show_prices(d);
        if (key == 8) continue;
        const double value = line_value(d);
        if (single_on_file && key != 7 && !amounts_equal(value, value_before)) fpopmsg("change_gl_values");
        char vat[4] = {};
        std::snprintf(vat, sizeof vat, "%s", std::string(rtrim(field_text(d.line.new_vat_code))).c_str());
        if (!many) {
            const int ok = ponl_enter_code(d.coding_key, account, value, d.line.tran_code_1, d.first_segment.c_str(),
                                           d.r.o.value_dp, 0, 'O', 0, d.project, d.exprev, vat);
            if (!ok) {
                start = account_field;
                continue;
            }
        }
        if (key == 7) {
            ponl_screen_call call{};
            call.letter = 'O';
            std::snprintf(call.line_key, sizeof call.line_key, "%s", d.coding_key);
            std::snprintf(call.product, sizeof call.product, "%s", std::string(rtrim(field_text(d.line.product))).c_str());
            std::snprintf(call.category, sizeof call.category, "%s",
                          std::string(rtrim(field_text(d.line.nl_category))).c_str());
            call.line_value = value;
            call.decimals = d.r.o.value_dp;
            call.analysis = d.line.tran_code_1;
            call.first_segment = d.first_segment.c_str();
            std::memcpy(call.vat_code, vat, sizeof call.vat_code);
            call.line_type = d.line.line_type[0];
            if (!ponl_line_screen(&call)) continue;
        }
        std::snprintf(d.account, sizeof d.account, "%s", account);
        return phase_end::accepted;
    }
}

// An existing line whose warehouse or product changed from the one on file:
// PONLCHANGE "OVERWRITE" deletes its nominal coding, "CONFIRM" asks first
// ("ponl_overwrite"); any other value keeps it.
void product_change_coding(const details& d) {
    const errcode_kept keep;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", d.line.order_no, d.line.order_line_no);
    podet_row stored{};
    if (!FileRead(PODET_FILE, 1, 'D', 1, key, 0, &stored, 0)) return;
    if (std::memcmp(stored.warehouse, d.line.warehouse, 2) == 0 &&
        rtrim(field_text(stored.product)) == rtrim(field_text(d.line.product)))
        return;
    const std::string mode(rtrim(syskey_get("PONLCHANGE", "")));
    bool erase = mode == "OVERWRITE";
    if (mode == "CONFIRM") erase = poplist_keys({fmsg("ponl_overwrite")}, {1, 9}) == 9;
    if (erase) ponl_codes_delete(d.coding_key, 'O', nullptr);
}

// The details of a line as they start: its kind, decimals and the key of
// its nominal coding (a new line without a key is given the key its save
// will give it).
details details_start(poord_run& r, podet_row& line, podet_x& ext, const stock_row* stock, bool new_line) {
    details d{r, line, ext, stock, new_line, line.line_type[0] == 'P' || line.line_type[0] == 'B',
              line.line_type[0] == 'S', false, false, 0, 0, 2, "", 0, nullptr, "", "", "", ""};
    // A line of an order under a contract is a contract line.
    d.contract = r.s.da0534 && !rtrim(field_text(r.o.x.contract_no)).empty();
    d.multiple_form = r.s.multi_unit == 1 && stock &&
                      rtrim(field_text(line.unit_code)) != rtrim(field_text(stock->unit_code));
    d.stock_dp = digit(line.stock_unit_dp, r.s.qty_dp);
    d.tran_dp = digit(line.trans_unit_dp, d.stock_dp);
    d.cost_dp = poord_cost_decimals(r.o.header);
    if (new_line && rtrim(field_text(line.order_line_no)).empty()) {
        // A new line is given now the key its save will give it (the order
        // is held, so no other clerk adds a line meanwhile): its nominal
        // coding is stored under the line's own key, where every reader of
        // the coding looks for it.
        const int number = poline_next_number(r.t.line, r.o.header.order_no);
        char key[24];
        if (number > 0)
            std::snprintf(key, sizeof key, "%-10.10s%4d", r.o.header.order_no, number);
        else
            std::snprintf(key, sizeof key, "%-10.10s%4s", r.o.header.order_no, "");
        std::memcpy(line.order_no, key, sizeof line.order_no);
        std::memcpy(line.order_line_no, key + sizeof line.order_no, sizeof line.order_line_no);
    }
    std::snprintf(d.coding_key, sizeof d.coding_key, "%-10.10s%-4.4s%8s", line.order_no, line.order_line_no, "");
    d.first_segment = std::string(rtrim(field_text(r.o.header.nl_company)));
    return d;
}

// The nominal coding of the order's company set up for the line, its
// coding on file kept aside for a cancel.
void coding_open(const details& d) {
    ponl_setup(std::string(rtrim(field_text(d.r.o.header.pl_company))).c_str(),
               d.r.o.header.exchange_rate == 0 ? 1 : d.r.o.header.exchange_rate);
    ponl_codes_save_list(d.coding_key, 'O');
}

// The coding released and the details form closed with its keys.
void details_close(const details& d) {
    ponl_codes_list_free();
    ponl_close();
    allowkey({0});
    fkeys("");
    closform(d.r.s.details_form);
}

}  // namespace

void poord_set_mrp_text_entry(po_mrp_text_fn fn) {
    hook_note("poord_set_mrp_text_entry", fn != nullptr);
    mrp_text_entry = fn;
}
po_mrp_text_fn poord_mrp_text_entry_in_use() { return mrp_text_entry; }

int poord_line_details(poord_run& r, podet_row& line, podet_x& ext, const stock_row* stock, bool new_line,
                       podetl_row* lp, char* update_ack) {
    const errcode_kept keep;
    details d = details_start(r, line, ext, stock, new_line);
    if (update_ack && !new_line && r.s.back_to_back) {
        char link_key[16];
        std::snprintf(link_key, sizeof link_key, "%-10.10s%-4.4s", line.order_no, line.order_line_no);
        d.linked = b2b_link_find(link_key, 2) != 0;
        d.update_ack = update_ack;
    }
    if (new_line) {
        line.qty_ordered = 0;
        line.tran_order_qty = 0;
    }
    const podet_row saved_line = line;
    const podet_x saved_ext = ext;
    d.first_ordered = line.orig_qty;
    d.ordered_before = new_line ? 0 : line.qty_ordered;
    d.lp = using_legal_paper_doc() ? lp : nullptr;
    const podetl_row saved_lp = d.lp ? *d.lp : podetl_row{};
    coding_open(d);
    if (!new_line) product_change_coding(d);
    find_account(d);
    openform(r.s.details_form);
    show_heading(d);
    int phase = 1;
    int result = 0;
    for (;;) {
        if (phase == 1) {
            if (line_fields(d) == phase_end::cancelled) break;
            phase = d.contract ? 3 : 2;
        } else if (phase == 2) {
            phase = price_phase(d) == phase_end::accepted ? 3 : 1;
        } else {
            if (account_phase(d) == phase_end::accepted) {
                result = 1;
                break;
            }
            phase = d.contract ? 1 : 2;
        }
    }
    if (!result) {
        // Left with F1: the line and its nominal coding as they were.
        line = saved_line;
        ext = saved_ext;
        if (d.lp) *d.lp = saved_lp;
        ponl_codes_restore_list(d.coding_key, 'O');
    }
    details_close(d);
    return result;
}

int poord_line_price_account(poord_run& r, podet_row& line, podet_x& ext, const stock_row* stock,
                             char* offered_account) {
    const errcode_kept keep;
    details d = details_start(r, line, ext, stock, true);
    const podet_row saved_line = line;
    d.first_ordered = line.orig_qty;
    coding_open(d);
    find_account(d);
    // A line of the grid without an account of its own is offered the one
    // the clerk gave the grid's line before it.
    if (offered_account && rtrim(d.account).empty())
        std::snprintf(d.account, sizeof d.account, "%.16s", offered_account);
    openform(r.s.details_form);
    const char* f = r.s.details_form;
    putfield(f, "quantity", encnum(line.tran_order_qty, d.tran_dp));
    putfield(f, "description", rtrim(field_text(line.description)));
    putfield(f, "long_desc", rtrim(field_text(line.long_description)));
    putfield(f, "required_date", rtrim(field_text(line.date_required)));
    show_heading(d);
    // The quantity is the cell's: what the line still asks is its price and
    // its account, as a line keyed on the list is asked them.
    int result = account_phase(d) == phase_end::accepted ? 1 : 0;
    if (result) {
        if (offered_account) std::snprintf(offered_account, 17, "%.16s", d.account);
    } else {
        line = saved_line;
        ponl_codes_restore_list(d.coding_key, 'O');
    }
    details_close(d);
    return result;
}
