/*
 * Raises requisition lines from a blanket schedule in two phases, so nothing is stored while the
 * clerk is still typing. posched_req_lines takes each schedule line, or each product typed freely,
 * through its forms and holds the accepted ones in the caller's vector. posched_req_lines_write
 * then stores them with their coding, their comments and the quantity actioned on the schedule
 * lines. In between, posched_actioned_add grows the figures in memory, so posched_limits_check
 * counts the lines accepted earlier in the run. The running value of the requisition is file-wide
 * state and carries over from call to call until it is set again.
 */
#include "purchasing/schedule_action/schedule_req_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/ledger_analysis/ledger_analysis.h"
#include "common/ledgers/vat/vat.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/po_lines/po_lines.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/requisitions/requisition_costing.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/stock/units/units.h"
#include "extensions/purchasing.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/requisition_line_browses/requisition_line_browses.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchasing_order_browses.h"
#include "tables/requisition_headers.h"
#include "tables/stock.h"

namespace {

// write_line passes this slot to FileWritex and the openers pass it to FileOpen, so the two uses
// have to change together.
constexpr int LINES_SLOT = 2;
constexpr int SCHEDULE_LINES_SLOT = 2;

// Value of the lines accepted for the requisition. It grows only when POACTVAL is "REQ" and the
// line hangs on no date line. No run resets it: a starting value has to come through
// posched_action_total_set.
double action_total = 0;

// Gives an owned copy without trailing blanks, so the result stays good when the row or static
// buffer behind it is overwritten. A field of blanks becomes "", which is what the many empty()
// tests rely on.
std::string text(std::string_view field) { return std::string(rtrim(field)); }

// Under "REQ" the schedule's action limit covers the lines of a requisition together:
// posched_limits_check adds action_total to the line's value before it compares.
bool actions_by_requisition() { return text(syskey_get("POACTVAL", "00")) == "REQ"; }
// Under "P" a line without a schedule price cannot be priced until its quantity is known, so
// line_fill leaves the price alone and quantity_form finds it between its two passes.
bool price_list_mode() { return text(syskey_get("POPRICING", "00")) == "P"; }
int value_decimals() {
    const std::string v = text(syskey_get("STVALDEC", "00"));
    return v.empty() ? 2 : std::atoi(v.c_str());
}

std::string number_text(double v, int decimals) {
    char b[40];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}
// The test is for an exact zero: 0 gives an empty field, but 0.004 at 2 decimals still shows as
// "0.00".
std::string blank_zero(double v, int decimals) { return v == 0 ? std::string() : number_text(v, decimals); }
int decimals_key(const char* key, int fallback) {
    const std::string v = text(syskey_get(key, "00"));
    return v.empty() ? fallback : std::atoi(v.c_str());
}

// Under DA0659 the line converts through the requisition's own rate
// record: its kept rates, from the base currency to its currency (the base
// currency when it has none), on the later of the day it was made and the
// buyer's date. Without DA0659 the header's rate is used as it stands.
void rates_setup(const poreq_row& header, const poreq_x& ext) {
    if (!using_da0659()) return;
    const std::string base = text(syskey_get("BASECURR", "00"));
    const std::string currency = text(field_text(header.currency_code));
    // The floor of 1 covers a header with neither date: 0 and 0 give day 1, while a creation day
    // of 45000 and a buyer's day of 45010 give 45010.
    const long day = std::max<long>(std::max<long>(header.create_date, header.buyer_date), 1);
    char date[16];
    std::snprintf(date, sizeof date, "%ld", day);
    // The amount converted is 0 because only the rate is wanted. cost_in_currency picks it up
    // afterwards with curr_last_rate, so this call has to come before it with no other conversion
    // between them.
    curr_convert_with_rates(currency.empty() ? base.c_str() : currency.c_str(), base.c_str(), ext.exrate1, ext.exop1,
                            ext.exrate2, ext.exop2, date, text(field_text(header.pl_company)).c_str(), 0, 0);
}

// A stock cost of the line in the requisition's currency, at the cost
// decimals.
double cost_in_currency(double local, const poreq_row& header) {
    if (using_da0659()) {
        // Takes the rate of the last conversion made, not one from the header passed in. line_form
        // therefore calls rates_setup for this requisition immediately before it needs a cost.
        rate_record record = curr_last_rate();
        return curr_apply_rate(local, &record, value_decimals());
    }
    return local * header.currency_rate;
}

// The quantity decimals of a product's unit; STQTYDEC when the unit keeps
// none.
char unit_quantity_decimals(const std::string& unit) {
    char digits[2] = {};
    unit_decimals(1, unit.c_str(), digits, "", decimals_key("STQTYDEC", 0));
    // The character goes straight into the line's stqtydp, where other code subtracts '0' from it,
    // so anything but a digit is turned into '0'.
    return digits[0] >= '0' && digits[0] <= '9' ? digits[0] : '0';
}

// What filling a line found for its coding: the VAT account of a goods
// line could not be used (the clerk then types the code), and the line's
// default nominal code.
struct line_coding {
    bool vat_account_bad = false;
    // Sixteen characters and a terminator. quantity_form starts from this account when the line
    // has no coding of its own yet.
    char account[17] = {};
};

// What one pass over the lines works with.
struct lines_run {
    contract_header* schedule = nullptr;
    // Null for a schedule whose lines carry no date. When it is set, its limits are checked in
    // place of the schedule's and its value grows in place of the schedule's.
    blanket_date_line* date = nullptr;
    poreq_row* header = nullptr;
    poreq_x* ext = nullptr;
    int lines_handle = -1;
    int schedule_lines_handle = -1;
    int currency_decimals = 2;
    // The number the next line takes: the lines are numbered as they are
    // held, comment lines after their line.
    int next_line = 1;
    // The caller's vector. one_line appends a line only after its forms were accepted, so whatever
    // is in it may be written.
    std::vector<posched_held_line>* held = nullptr;
};

// The schedule line's limits shown on "criteria" with the line's own.
void criteria_show(const lines_run& r, const contract_line* sl) {
    openform("criteria");
    const int d = r.currency_decimals;
    if (r.date) {
        const blanket_date_line& b = *r.date;
        putfield("criteria", "max_value", blank_zero(b.max_value, d));
        putfield("criteria", "action_value", blank_zero(b.max_value_action, d));
        putfield("criteria", "value_actioned", blank_zero(b.value, d));
        // What may still be actioned now is the smaller of the action limit and the room under the
        // maximum. With a maximum of 1000, an action limit of 300 and 800 actioned, it is min(300,
        // 200) = 200. With only one of the limits set, that one decides; with neither, the result
        // is 0 and the field stays blank.
        double now = 0;
        if (b.max_value && b.max_value_action) now = std::min(double{b.max_value_action}, b.max_value - b.value);
        else if (b.max_value) now = b.max_value - b.value;
        else now = b.max_value_action;
        putfield("criteria", "max_value_now", blank_zero(now, d));
        const long day = posched_date_day(b);
        putfield("criteria", "date_required", day ? datconv(day) : std::string());
    } else {
        const contract_header& s = *r.schedule;
        putfield("criteria", "max_value", blank_zero(s.max_value, d));
        putfield("criteria", "action_value", blank_zero(s.max_value_action, d));
        putfield("criteria", "value_actioned", blank_zero(s.value, d));
        double now = 0;
        // The action limit is reduced by what this requisition already took. With a limit of 500
        // and 180 taken, 320 is left; a maximum of 1000 with 900 actioned then lowers the figure
        // shown to 100.
        const double action_left = s.max_value_action - action_total;
        if (s.max_value && s.max_value_action) now = std::min(action_left, s.max_value - s.value);
        else if (s.max_value) now = s.max_value - s.value;
        else if (s.max_value_action) now = action_left;
        putfield("criteria", "max_value_now", blank_zero(now, d));
    }
    // Null in free entry, where no schedule line stands behind the requisition line; the product
    // and quantity fields are then not filled.
    if (sl) {
        const int qd = sl->unit_qty_decimals[0] >= '0' && sl->unit_qty_decimals[0] <= '9' ? sl->unit_qty_decimals[0] - '0' : 0;
        putfield("criteria", "warehouse", text(field_text(sl->warehouse)));
        putfield("criteria", "product_code", text(field_text(sl->product)));
        putfield("criteria", "unit_code", text(field_text(sl->unit_code)));
        putfield("criteria", "max_qty", blank_zero(sl->max_qty, qd));
        putfield("criteria", "action_qty", blank_zero(sl->max_qty_action, qd));
        putfield("criteria", "qty_actioned", blank_zero(sl->quantity, qd));
        // Copies of the packed row's figures: std::min binds references.
        const double max_qty = sl->max_qty, action = sl->max_qty_action, actioned = sl->quantity;
        // The same rule as for the values, in stock units: a maximum of 100, an action limit of 40
        // and 75 actioned leave min(40, 25) = 25.
        double now = 0;
        if (max_qty && action) now = std::min(action, max_qty - actioned);
        else if (max_qty) now = max_qty - actioned;
        else now = action;
        putfield("criteria", "max_qty_now", blank_zero(now, qd));
    }
}

// The product of a line typed on "line_details": 9 taken, 1 left.
int product_form(poreqd_row& line, const poreq_row& header) {
    openform("line_details");
    const bool stock = syskey_yes("ST_INSTAL", "00") != 0;
    char warehouse[3] = {}, product[21] = {};
    std::snprintf(warehouse, sizeof warehouse, "%s", text(field_text(line.warehouse)).c_str());
    std::snprintf(product, sizeof product, "%s", text(field_text(line.product_code)).c_str());
    for (;;) {
        int n = 0;
        // Without stock control the warehouse is not asked and the product becomes field 1, which
        // is why the numbers are counted up and not fixed.
        if (stock) usefield(++n, "warehouse", 0, field_ref(warehouse), "S2");
        usefield(++n, "product_code", 0, field_ref(product), "S20");
        fkeys(fmsg("list_129"));
        allowkey({1, 2, 9, 0});
        const int k = newget(1, 0);
        if (k == 1) return 1;
        if (k == 2) {
            poreq_product_browse(warehouse, product);
            continue;
        }
        if (k != 9 && k != 0) continue;
        const std::string wh = text(warehouse);
        // A blank warehouse is what makes the entry a service. The code is then looked up among
        // the services and the line gets type 'S'; with a warehouse it must be a stock product and
        // the line gets type 'P'.
        if (!stock || wh.empty()) {
            if (!po_service_read(text(product).c_str(), nullptr)) {
                fpopmsg("service_code_invalid", text(product));
                continue;
            }
            line.line_type[0] = 'S';
            field_set(line.warehouse, "  ");
        } else {
            // Stock is bought for this company or for the stock ledger's.
            const std::string company = text(field_text(header.pl_company));
            // A requisition without a company passes, as does one for the current company or the
            // one named by POSTLEDGER. Any other company is refused before the product is even
            // read.
            if (!company.empty() && company != text(_wdname) && company != text(syskey_get("POSTLEDGER", "00"))) {
                fpopmsg("stock_company_bad", company);
                continue;
            }
            if (!po_stock_read(wh.c_str(), text(product).c_str(), nullptr)) {
                fpopmsg("product_code_invalid", text(product));
                continue;
            }
            line.line_type[0] = 'P';
            field_set(line.warehouse, wh);
        }
        // The line is changed only once the entry has passed its checks, so a refused product
        // leaves the line as it came in.
        field_set(line.product_code, text(product));
        return 9;
    }
}

// Fills the line from the schedule line (or from what was typed): 1
// filled, 0 refused after its message. stock out: the product's record.
int line_fill(lines_run& r, poreqd_row& line, const contract_line* sl, stock_row& stock, line_coding& coding) {
    const poreq_row& h = *r.header;
    std::memcpy(line.requisition_number, h.requisition_number, sizeof line.requisition_number);
    // Zero-padded so that text order is number order: "0009" sorts before "0010". The counter is
    // not raised here but in one_line after acceptance, so a line that is given up leaves no gap
    // in the numbering.
    std::snprintf(line.line_number, sizeof line.line_number, "%4.4d", r.next_line);
    if (sl) {
        // A schedule line without a product takes the one the clerk typed.
        if (!text(field_text(sl->product)).empty()) {
            line.line_type[0] = sl->line_type[0];
            field_set(line.warehouse, text(std::string_view(sl->warehouse, 2)));
            field_set(line.product_code, text(field_text(sl->product)));
        }
    }
    field_set(line.analysis1, text(field_text(h.analysis_code_1)));
    field_set(line.analysis2, text(field_text(h.analysis_code_2)));
    field_set(line.analysis3, text(field_text(h.analysis_code_3)));
    line.date_required = h.buyer_date;
    line.inv_by_qty = 'Y';
    line.serial_number = 'N';
    // Cleared first because pricing reads it later: a product that is not found must not leave
    // figures of another one behind.
    stock = stock_row{};
    // Clamped so that the result is one digit character: a setting of 12 gives '9', a negative one
    // gives '0'.
    const char default_decimals = static_cast<char>('0' + std::clamp(decimals_key("STQTYDEC", 0), 0, 9));
    line.stqtydp[0] = default_decimals;
    const std::string product = text(field_text(line.product_code));
    if (line.line_type[0] == 'P') {
        if (!syskey_yes("ST_INSTAL", "00")) {
            fpopmsg("product_on_sched", product);
            return 0;
        }
        // A product that cannot be read is not refused here. The line goes on without its
        // description and costs, and line_form reads the product again and refuses it with a
        // message.
        if (po_stock_read(text(std::string_view(line.warehouse, 2)).c_str(), product.c_str(), &stock)) {
            field_set(line.description, text(field_text(stock.description)));
            field_set(line.long_description, text(field_text(stock.long_description)));
            line.serial_number = stock.serial_numbered[0] == 'S' ? 'Y' : 'N';
            // PONLCAT YES takes the product's first category, else its second.
            field_set(line.nl_category, text(field_text(syskey_yes("PONLCAT", "00") ? stock.sales_cat
                                                                                        : stock.purch_cat)));
            line.stock_unit_cost = poreq_stock_cost(stock);
            field_set(line.unit_code, text(field_text(stock.unit_code)));
            char vat[4] = {};
            vat_matrix_lookup(vat, text(field_text(h.vat_type)).c_str(), text(field_text(stock.vat_type)).c_str(), "");
            field_set(line.line_vat_code, text(vat));
            field_set(line.goods_vat_ind, "V");
            line.weight = stock.weight;
            field_set(line.discount_code, text(field_text(stock.pop_discount_code)));
            line.show_detail[0] = stock.showdet[0] ? stock.showdet[0] : ' ';
            line.stqtydp[0] = unit_quantity_decimals(text(field_text(stock.unit_code)));
        }
    } else {
        // As with stock, an unknown service is left for line_form to refuse.
        poserv_row service{};
        if (po_service_read(product.c_str(), &service)) {
            field_set(line.description, text(field_text(service.description)));
            field_set(line.long_description, text(field_text(service.long_description)));
            field_set(line.nl_category, text(field_text(service.nl_category)));
            line.show_detail[0] = service.show_detail ? service.show_detail : ' ';
            if (service.inv_by_qty == 'N') line.inv_by_qty = 'N';
            char vat[4] = {};
            vat_matrix_lookup(vat, text(field_text(h.vat_type)).c_str(), text(field_text(service.vat_class)).c_str(),
                              "");
            field_set(line.line_vat_code, text(vat));
            line.goods_vat_ind[0] = service.vat_ind ? service.vat_ind : ' ';
            field_set(line.discount_code, text(field_text(service.discount_code)));
            field_set(line.unit_code, text(field_text(service.unit)));
            line.stqtydp[0] = unit_quantity_decimals(text(field_text(service.unit)));
            // po_line_price takes a stock record for services as well, so the service's unit and
            // code are laid into an otherwise empty one with a blank warehouse.
            std::snprintf(stock.unit_code, sizeof stock.unit_code, "%s", text(field_text(service.unit)).c_str());
            std::snprintf(stock.purchase_units, sizeof stock.purchase_units, "%s",
                          text(field_text(service.unit)).c_str());
            std::memcpy(stock.warehouse, "  ", 2);
            std::snprintf(stock.product, sizeof stock.product, "%s", product.c_str());
        }
    }
    // Times 1 is the neutral conversion: purchase unit and stock unit are the same until a
    // schedule line or a change of unit says otherwise.
    line.unit_conv[0] = '*';
    line.unit_factor = 1;
    if (sl) {
        // What the schedule agreed goes over the product's own values, so this block has to stay
        // after the product or service was read. A blank unit on the schedule line keeps the
        // product's unit.
        if (!text(field_text(sl->unit_code)).empty()) field_set(line.unit_code, text(field_text(sl->unit_code)));
        line.unit_conv[0] = sl->unit_operator[0] ? sl->unit_operator[0] : '*';
        // The schedule line's unit group (the column after its decimals).
        if (sl->service_flag[0] && sl->service_flag[0] != ' ') line.unit_group[0] = sl->service_flag[0];
        line.stqtydp[0] = sl->unit_qty_decimals[0] ? sl->unit_qty_decimals[0] : '0';
        line.qtydp[0] = line.stqtydp[0];
        // A factor of zero or less becomes 1, because the price and the quantity are multiplied or
        // divided by it further on.
        line.unit_factor = sl->unit_factor > 0 ? sl->unit_factor : 1;
        line.discount = sl->discount;
    }
    if (!line.qtydp[0]) line.qtydp[0] = line.stqtydp[0];
    rates_setup(h, *r.ext);
    // A price of -1 marks a schedule line without a price of its own. Zero is a real price: such a
    // line is fixed at nothing, and the clerk is not asked for a price.
    const bool fixed_price = sl && sl->price != -1;
    if (fixed_price) {
        line.stock_unit_fcost = sl->price;
        line.net_st_foreign_cost = sl->price;
        // The schedule's price is per stock unit, the line's per purchase unit. At 2.50 with '*'
        // and 12 a purchase unit costs 30.00; with '/' and 4 it costs 0.625. The net cost equals
        // the gross one for now, since quantity_form applies the discount.
        line.foreign_cost = line.unit_conv[0] == '/' && line.unit_factor != 0 ? sl->price / line.unit_factor
                                                                              : sl->price * line.unit_factor;
        line.net_foreign_cost = line.foreign_cost;
    } else if (!price_list_mode()) {
        // An answer of 0 means no price was found. The costs per stock unit are then taken over as
        // they stand as the costs per purchase unit, so that the form has something to start from.
        if (!po_line_price(line, h, stock, value_decimals(), line.qtydp, 0, 0, line.unit_code, 'E', 'S', 0, 0, "", 0,
                           1, 'Q', 0, 0, 0)) {
            line.foreign_cost = line.stock_unit_fcost;
            line.net_foreign_cost = line.net_st_foreign_cost;
            line.unit_cost = line.stock_unit_cost;
            line.net_unit_cost = line.net_st_unit_cost;
        }
    }
    line.discount_type[0] = line.discount != 0 ? '%' : ' ';
    // The weight is kept per purchase unit.
    if (line.weight != 0)
        line.weight = unit_qty_apply3(line.weight, decimals_key("STWEIGHTDP", 3), line.unit_factor, line.unit_conv);
    poreq_line_recost(line, h.currency_rate, r.currency_decimals, 0);
    coding = line_coding{};
    // Each code is padded to 10 characters, so the three stand at offsets 0, 10 and 20 even when
    // one of them is empty.
    char analysis[40];
    std::snprintf(analysis, sizeof analysis, "%-10.10s%-10.10s%-10.10s", line.analysis1, line.analysis2,
                  line.analysis3);
    if (syskey_yes("NL_INSTAL", "00") && line.goods_vat_ind[0] == 'V') {
        // The VAT of a goods line is posted to its code's account: one the
        // ledger refuses is reported, and the clerk types the line's code.
        char vat_account[17] = {};
        const std::string vat = text(field_text(line.line_vat_code));
        vat_nl_code(vat.c_str(), vat_account, 0);
        if (text(vat_account).empty() ||
            ponl_check_account(vat_account, analysis, text(field_text(h.nl_company)).c_str(), 0, "") != -1) {
            fpopmsg("inv_vat_gl_code", vat, text(vat_account));
            coding.vat_account_bad = true;
        }
    }
    // These 14 characters serve as the key of the requisition line: the number of the requisition
    // with the line number behind it. Both were filled at the top of the function, and the key
    // must not be built before that.
    const std::string line_key(line.requisition_number, 14);
    ponl_code_find(line_key.c_str(), text(field_text(line.nl_category)).c_str(), analysis,
                   text(field_text(h.nl_company)).c_str(), coding.account, 'R', nullptr, nullptr);
    return 1;
}

// "line_details": 9 on, 1 the line is given up. The date wanted of a
// blanket line is its date line's. Where several purchase units are in
// use the clerk may change the line's unit (F2 browses the units); the
// price then follows the unit.
int line_form(poreqd_row& line, const poreq_row& header, const poreq_x& ext, bool blanket, bool fixed_price) {
    openform("line_details");
    putfield("line_details", "warehouse", text(std::string_view(line.warehouse, 2)));
    putfield("line_details", "product_code", text(field_text(line.product_code)));
    putfield("line_details", "product_desc", text(field_text(line.description)));
    putfield("line_details", "long_desc", text(field_text(line.long_description)));
    const bool several_units = po_settings_load()->multi_unit == 'Y';
    char unit[11] = {}, group[2] = {};
    std::snprintf(unit, sizeof unit, "%s", text(field_text(line.unit_code)).c_str());
    std::snprintf(group, sizeof group, "%.1s", line.unit_group);
    // A blank group becomes empty, because further down only a group that was really typed is
    // carried to the line.
    if (group[0] == ' ') group[0] = 0;
    char wanted[11] = {};
    std::snprintf(wanted, sizeof wanted, "%s", line.date_required ? datconv(line.date_required).c_str() : "");
    int n = 0;
    if (blanket) putfield("line_details", "date_required", wanted);
    else usefield(++n, "date_required", 0, field_ref(wanted), "D8");
    // The number is kept because it varies: the unit is field 1 on a blanket line, whose date is
    // only shown, and field 2 where the date is typed. Errors and the unit browse put the cursor
    // back by it.
    const int unit_field = ++n;
    usefield(unit_field, "unit_code", 0, field_ref(unit), several_units ? "S6" : "S10");
    usefield(++n, "unit_group", 0, field_ref(group), "S1");
    fkeys(fmsg(several_units ? "list_129" : "list_19"));
    if (several_units) allowkey({1, 2, 9, 0});
    else allowkey({1, 9, 0});
    const std::string product = text(field_text(line.product_code));
    const std::string warehouse = text(std::string_view(line.warehouse, 2));
    int start = 1;
    for (;;) {
        const int k = newget(start, 0);
        start = 1;
        if (k == 1) return 1;
        if (k == 2) {
            if (!several_units) fpopmsg("no_browse");
            else poreq_unit_browse(unit);
            start = unit_field;
            continue;
        }
        if (!blanket) {
            // A negative answer is the sign of a date that cannot be read; otherwise the answer is
            // the day number the line stores.
            const long day = datchk(text(wanted));
            if (day < 0) {
                fpopmsg("invalid_date", text(wanted));
                continue;
            }
            line.date_required = static_cast<int32_t>(day);
        }
        // The product may have gone since the line was filled.
        stock_row stock{};
        poserv_row service{};
        if (line.line_type[0] == 'P' && !po_stock_read(warehouse.c_str(), product.c_str(), &stock)) {
            fpopmsg("product_code_invalid", product);
            continue;
        }
        if (line.line_type[0] == 'S' && !po_service_read(product.c_str(), &service)) {
            fpopmsg("service_code_invalid", product);
            continue;
        }
        // A unit the clerk cleared falls back to the product's purchase unit or the service's
        // unit, before it is compared with the unit the line already has.
        if (text(unit).empty()) {
            if (line.line_type[0] == 'P')
                std::snprintf(unit, sizeof unit, "%s", text(field_text(stock.purchase_units)).c_str());
            else
                std::snprintf(unit, sizeof unit, "%s", text(field_text(service.unit)).c_str());
        }
        if (group[0]) line.unit_group[0] = group[0];
        // With the unit unchanged, the factor and price found by line_fill still hold and nothing
        // needs converting.
        if (text(unit) == text(field_text(line.unit_code))) return 9;
        // The conversion is tried on a copy. If the new unit is refused, the line keeps its old
        // unit, factor and decimals, which still belong together.
        poreqd_row changed = line;
        if (!poreq_line_units(text(unit).c_str(), &changed, 1)) {
            start = unit_field;
            continue;
        }
        line = changed;
        // The price per stock unit is kept: a schedule's own, else the
        // stock cost in the requisition's currency.
        if (!fixed_price) rates_setup(header, ext);
        const double per_stock_unit = fixed_price ? line.stock_unit_fcost : cost_in_currency(line.stock_unit_cost, header);
        line.foreign_cost = unit_qty_apply3(per_stock_unit, value_decimals(), line.unit_factor, line.unit_conv);
        line.net_foreign_cost = poreq_discount_apply(line.foreign_cost, line.discount, "%");
        return 9;
    }
}

// "nl_details": the analysis of the line. 9 on, 1 back.
int analysis_form(poreqd_row& line) {
    openform("nl_details");
    // The codes are edited in copies and go back to the line only after they pass, so leaving with
    // key 1 changes nothing. one_line then starts the line again from its preset.
    char codes[3][11], category[4];
    std::snprintf(codes[0], sizeof codes[0], "%s", text(field_text(line.analysis1)).c_str());
    std::snprintf(codes[1], sizeof codes[1], "%s", text(field_text(line.analysis2)).c_str());
    std::snprintf(codes[2], sizeof codes[2], "%s", text(field_text(line.analysis3)).c_str());
    std::snprintf(category, sizeof category, "%s", text(field_text(line.nl_category)).c_str());
    int start = 1;
    for (;;) {
        usefield(1, "analysis_a", 0, field_ref(codes[0]), "S10");
        usefield(2, "analysis_b", 0, field_ref(codes[1]), "S10");
        usefield(3, "analysis_c", 0, field_ref(codes[2]), "S10");
        usefield(4, "nl_category", 0, field_ref(category), "S3");
        fkeys(fmsg("list_129"));
        allowkey({1, 2, 9, 0});
        const int k = newget(start, 0);
        start = 1;
        if (k == 1) return 1;
        if (k == 2) {
            // The lookup depends on the field the cursor stands in; field 1 is assumed when none
            // is reported. A field without a browse gets the message and keeps the cursor.
            const int current = fieldnum > 0 ? fieldnum : 1;
            if (!posched_analysis_lookup(codes, 1, current, &start)) {
                fpopmsg("no_browse");
                start = current;
            }
            continue;
        }
        // posched_analysis_check is handed the start variable, so a refused department code brings
        // the cursor back to its own field.
        if (!posched_analysis_check(codes, 1, &start)) continue;
        break;
    }
    field_set(line.analysis1, text(codes[0]));
    field_set(line.analysis2, text(codes[1]));
    field_set(line.analysis3, text(codes[2]));
    field_set(line.nl_category, text(category));
    return 9;
}

// "comment_entry": 9 accepted (the block may be empty), 1 left.
int comment_form(posched_comment_block& block) {
    openform("comment_entry");
    for (;;) {
        usefield(1, "comment_type", 0, field_ref(block.type), "S2");
        // The six texts are one form field with six occurrences and take the field numbers 2 to 7,
        // after the type.
        for (int i = 0; i < 6; ++i) usefield(2 + i, "comment", i + 1, field_ref(block.text[i]), "S40");
        fkeys(fnkey_prompt({"1", "2", "9"}));
        allowkey({1, 2, 9, 0});
        const int k = newget(1, 0);
        if (k == 1) {
            closform("comment_entry");
            return 1;
        }
        if (k == 2) {
            // A standard comment fills the six texts.
            char code[7] = {};
            if (!poreq_comment_browse(code)) continue;
            pocomm_row comment{};
            if (!po_comment_read(code, &comment)) {
                fpopmsg("invalid_std_comment", text(code));
                continue;
            }
            char type[3];
            std::snprintf(type, sizeof type, "%-2.2s", block.type);
            // A type the clerk already gave is kept if it is a description type; anything else
            // becomes "d ", since texts with another type would be refused below.
            if (!is_desc_line_type(type)) std::snprintf(block.type, sizeof block.type, "d ");
            const char* lines[6] = {comment.line1, comment.line2, comment.line3,
                                    comment.line4, comment.line5, comment.line6};
            // Each text is read to at most 41 characters, so one that fills its column without a
            // terminator does not run into the next. All six replace what was typed, and the form
            // comes back for the clerk to edit them.
            for (int i = 0; i < 6; ++i)
                std::snprintf(block.text[i], sizeof block.text[i], "%s", text(std::string_view(lines[i], strnlen(lines[i], 41))).c_str());
            continue;
        }
        // A block without any text passes whatever its type is, so pressing 9 on an empty form is
        // the normal way to add no comment.
        if (!posched_req_comment_check(block)) {
            fpopmsg("comment_type_invalid", std::string(block.type));
            continue;
        }
        closform("comment_entry");
        return 9;
    }
}

void product_groups(const poreqd_row& line, poreqd_x& x);

// The product groups of the line on "quantity_details": A to C, and D to
// F with their letters where the extended groups are in use.
void product_groups_show(const poreqd_row& line) {
    // Starts blank, so groups that are not filled show as empty: A to C for a service, and all of
    // them when the record cannot be read.
    poreqd_x x{};
    product_groups(line, x);
    putfield("quantity_details", "product_group_a", text(field_text(x.product_group_a)));
    putfield("quantity_details", "product_group_b", text(field_text(x.product_group_b)));
    putfield("quantity_details", "product_group_c", text(field_text(x.product_group_c)));
    if (!using_da0512_alias()) return;
    putfield("quantity_details", "D_msg", fmsg("D_msg"));
    putfield("quantity_details", "E_msg", fmsg("E_msg"));
    putfield("quantity_details", "F_msg", fmsg("F_msg"));
    putfield("quantity_details", "product_group_d", text(field_text(x.product_group_d)));
    putfield("quantity_details", "product_group_e", text(field_text(x.product_group_e)));
    putfield("quantity_details", "product_group_f", text(field_text(x.product_group_f)));
}

// Whether the line's code would be stored: the refusals of storing it,
// asked while nothing is written. A blank code is refused unless a
// project or expense code carries the line; an account the ledger
// refuses is told by the check. The account's wildcards are filled in.
bool code_accepted(char* account, const char* analysis, const char* company, int skip, bool projects,
                   const char* project, const char* exprev) {
    // With skip set (no nominal ledger installed) a blank account is let through. Otherwise a
    // blank one needs a project or expense code beside it, and that counts only where projects are
    // installed.
    if (!skip && text(account).empty() && (!projects || (text(project).empty() && text(exprev).empty()))) {
        fpopmsg("enter_code");
        return false;
    }
    return ponl_check_account(account, analysis, company, skip, project) != 0;
}

// "quantity_details": the quantity (and, where the price is entered, the
// price and discount), the level of detail and the nominal coding. Under
// price lists a line without a schedule price is priced once its quantity
// is known and then passes the form a second time for its price. 9 the
// line is ready to be written, 1 given up.
int quantity_form(lines_run& r, poreqd_row& line, const contract_line* sl, const stock_row& stock,
                  const line_coding& coding, posched_held_line& kept) {
    openform("quantity_details");
    const bool fixed_price = sl && sl->price != -1;
    // There are three cases. A schedule price is shown but not typed; without price lists the
    // price is typed at once; under price lists only the quantity is asked first and the price
    // fields open on the second pass. priced tells whether the line's value can be relied on yet.
    bool price_fields = !price_list_mode() && !fixed_price;
    bool priced = price_fields || fixed_price;
    bool second_pass = false;
    const int qd = line.qtydp[0] >= '0' && line.qtydp[0] <= '9' ? line.qtydp[0] - '0' : 0;
    const int vd = value_decimals();
    char quantity[21] = {}, price[21] = {}, discount[21] = {}, detail[2] = {};
    const auto price_texts = [&] {
        std::snprintf(price, sizeof price, "%s", number_text(line.foreign_cost, vd).c_str());
        std::snprintf(discount, sizeof discount, "%s",
                      line.discount != 0 ? number_text(std::fabs(line.discount), 2).c_str() : "");
    };
    price_texts();
    std::snprintf(detail, sizeof detail, "%.1s", line.show_detail);
    if (detail[0] == ' ') detail[0] = 0;
    putfield("quantity_details", "unit_code", text(field_text(line.unit_code)));
    product_groups_show(line);
    // The line's nominal code: one account typed here, or "many" when its
    // coding is apportioned and kept as it is; a line without coding
    // starts from its default code. A line raised from a schedule line
    // takes that line's coding, which goes with it when it is written.
    const std::string coding_key = sl ? contract_line_key_of(*sl) : std::string(line.requisition_number, 14);
    // The letter tells the coding routines whose key it is: 'S' for a schedule line, 'R' for a
    // requisition line. posched_req_lines_write copies from 'S' to 'R' with the same two letters.
    const char coding_letter = sl ? 'S' : 'R';
    const bool nl = syskey_yes("NL_INSTAL", "00") != 0;
    const bool projects = syskey_yes("PR_INSTAL", "00") != 0;
    // References into the held line, so what the clerk types lands directly in what will be
    // written. The fields point at these buffers, so kept has to live as long as the form does.
    char (&account)[17] = kept.account;
    char (&project)[21] = kept.project;
    char (&exprev)[21] = kept.exprev;
    std::snprintf(account, sizeof account, "%s", text(ponl_line_account(coding_key.c_str(), coding_letter)).c_str());
    if (text(account).empty()) std::snprintf(account, sizeof account, "%s", coding.account);
    // Split coding is recognised by its text: the account routine answers with the "many" message
    // in place of an account. The flag then keeps the writing phase from replacing the split with
    // a single account.
    const bool many = text(account) == text(fmsg("many"));
    kept.many = many;
    if (projects && !many) {
        std::snprintf(project, sizeof project, "%s",
                      text(ponl_line_project(coding_key.c_str(), coding_letter)).c_str());
        std::snprintf(exprev, sizeof exprev, "%s",
                      text(ponl_line_expense(coding_key.c_str(), coding_letter)).c_str());
    }
    if (many) putfield("quantity_details", "many_nl_codes", fmsg("many"));
    // A goods line codes its VAT by its VAT code; its nominal code is typed
    // only when that code's account could not be used.
    bool code_typed = !nl || (!many && (line.goods_vat_ind[0] != 'V' || coding.vat_account_bad));
    char qformat[16], pformat[16];
    std::snprintf(qformat, sizeof qformat, "N20.%d", qd);
    std::snprintf(pformat, sizeof pformat, "N20.%d", vd);
    int start = 1;
    for (;;) {
        if (!price_fields) putfield("quantity_details", "price", number_text(line.foreign_cost, vd));
        putfield("quantity_details", "value", number_text(line.total_fcost, r.currency_decimals));
        if (!code_typed) putfield("quantity_details", "nl_code", text(account));
        int n = 0;
        if (!second_pass) usefield(++n, "quantity", 0, field_ref(quantity), qformat);
        // Form fields are numbered from 1, so 0 stands for a field that is not on the form in this
        // pass. The numbers shift with the quantity and price fields, and the error branches use
        // the kept ones to place the cursor.
        const int price_field = price_fields ? ++n : 0;
        if (price_field) {
            usefield(price_field, "price", 0, field_ref(price), pformat);
            usefield(++n, "discount", 0, field_ref(discount), "S20");
        }
        const int detail_field = priced ? ++n : 0;
        if (detail_field) usefield(detail_field, "show_detail", 0, field_ref(detail), "S1");
        const int code_field = code_typed && !many ? ++n : 0;
        int exprev_field = 0;
        if (code_field) {
            usefield(code_field, "nl_code", 0, field_ref(account), "S16");
            if (projects) {
                usefield(++n, "pr_proj_code", 0, field_ref(project), "S20");
                exprev_field = ++n;
                usefield(exprev_field, "pr_exprev_code", 0, field_ref(exprev), "S20");
            }
        }
        fkeys(fmsg(priced ? "list_189" : "list_19"));
        if (priced) allowkey({1, 8, 9, 0});
        else allowkey({1, 9, 0});
        int k = newget(start, 0);
        start = 1;
        if (k == 1) return 1;
        if (!second_pass) {
            // Rounded to the unit's decimals before the test: at 2 decimals 12.346 becomes 12.35,
            // while 0.004 becomes 0 and is refused.
            const double q = std::round(std::atof(quantity) * std::pow(10.0, qd)) / std::pow(10.0, qd);
            if (q <= 0) {
                fpopmsg("quantity_invalid");
                continue;
            }
            line.quantity = q;
            // Limits and quantities actioned are kept in stock units. Five boxes with '*' and 12
            // make 60; twenty with '/' and 4 make 5.
            line.stock_quantity = line.unit_conv[0] == '/' && line.unit_factor != 0 ? q / line.unit_factor
                                                                                    : q * line.unit_factor;
        }
        if (price_fields) {
            const double p = std::atof(price);
            if (p < 0) {
                fpopmsg("price_invalid");
                start = price_field;
                continue;
            }
            line.foreign_cost = p;
            // The reverse of the conversion in line_fill: 30.00 typed per purchase unit with '*'
            // and 12 gives 2.50 per stock unit. A factor of zero leaves the price as it is.
            line.stock_unit_fcost = line.unit_factor != 0 ? (line.unit_conv[0] == '/' ? p * line.unit_factor
                                                                                      : p / line.unit_factor)
                                                          : p;
            line.discount = std::atof(discount);
        }
        line.net_foreign_cost = poreq_discount_apply(line.foreign_cost, line.discount, "%");
        line.net_st_foreign_cost = poreq_discount_apply(line.stock_unit_fcost, line.discount, "%");
        line.discount_type[0] = line.discount != 0 ? '%' : ' ';
        // Has to run before the limit check, which reads total_fcost. Until a price list line is
        // priced, the check gets neither schedule nor date line, so only the quantity limits apply
        // to it.
        poreq_line_recost(line, r.header->currency_rate, r.currency_decimals, 0);
        putfield("quantity_details", "value", number_text(line.total_fcost, r.currency_decimals));
        // The value limits are held once the line has its price.
        if (!posched_limits_check(line, priced ? r.schedule : nullptr, priced ? r.date : nullptr, sl)) continue;
        if (projects && code_field && (!text(project).empty() || !text(exprev).empty())) {
            // The project check may replace the account, so it works on a copy and the typed
            // account is still there to compare with. On a refusal the cursor goes to the expense
            // code and the account stays untouched.
            char checked[17];
            std::snprintf(checked, sizeof checked, "%s", account);
            if (ponl_project_check(text(project).c_str(), text(exprev).c_str(), checked, nullptr) < 1) {
                start = exprev_field;
                continue;
            }
            if (!text(account).empty() && text(checked) != text(account)) {
                fpopmsg("warn_diff_code", text(account), text(checked));
                std::snprintf(account, sizeof account, "%s", checked);
                // The clerk has just been told of the new account, so the key counts as 9 from
                // here on: even after key 8 the form is not shown again for another calculation.
                k = 9;
            } else {
                std::snprintf(account, sizeof account, "%s", checked);
            }
        }
        if (detail_field) {
            if (!show_detail_valid(detail[0] ? detail[0] : ' ')) {
                fpopmsg("show_detail_bad", std::string(detail));
                start = detail_field;
                continue;
            }
            line.show_detail[0] = detail[0] ? detail[0] : ' ';
        }
        if (!many) {
            char vat[4];
            std::snprintf(vat, sizeof vat, "%s", text(field_text(line.line_vat_code)).c_str());
            char analysis[40];
            std::snprintf(analysis, sizeof analysis, "%-10.10s%-10.10s%-10.10s", line.analysis1, line.analysis2,
                          line.analysis3);
            if (!code_accepted(account, analysis, text(field_text(r.header->nl_company)).c_str(), nl ? 0 : 1,
                               projects, project, exprev)) {
                // A refused code is typed from now on, also on a goods line.
                code_typed = true;
                continue;
            }
        }
        // Key 8 only recalculates: the entry has gone through the same checks as for key 9, and
        // the form comes back with the new value.
        if (k == 8) continue;
        if (!priced) {
            // Price lists price the line once its quantity is known.
            if (!po_line_price(line, *r.header, stock, vd, line.qtydp, 0, 1, line.unit_code, 'E', 'S', 0, 0, "", 0,
                               1, 'Q', 0, 0, 0)) {
                fpopmsg("price_invalid");
                // Without a price the line cannot go on. The answer 1 makes one_line start it
                // again from the first form.
                return 1;
            }
            line.discount_type[0] = line.discount != 0 ? '%' : ' ';
            poreq_line_recost(line, r.header->currency_rate, r.currency_decimals, 0);
            price_texts();
            // The quantity is not asked on the second pass, because the price was found for
            // exactly that quantity. The clerk may change the price and discount, and the value
            // limits are now checked as well.
            priced = price_fields = second_pass = true;
            continue;
        }
        return 9;
    }
}

int write_line(int handle, const poreqd_row& line, const poreqd_x& ext = poreqd_x{}) {
    // Copies go to the write, so the held line stays as it was whatever the write does to its
    // buffers. The answer is 0 or errcode, and callers take a negative one as failure. Comment
    // lines use the default blank extension.
    poreqd_row row = line;
    poreqd_x x = ext;
    FXMarkColumns(POREQD_FILE, -1);
    return FileWritex(POREQD_FILE, LINES_SLOT, handle, &row, &x, 0, sizeof row, sizeof x) ? 0 : errcode;
}

// The product groups of the line's product or service go with the line
// (a service keeps groups D to F only).
void product_groups(const poreqd_row& line, poreqd_x& x) {
    // When the record cannot be read, x is left as the caller passed it, so callers hand in a
    // blank one. Groups D to F come from the extension of the record, not from the main row.
    const std::string product = text(field_text(line.product_code));
    if (line.line_type[0] == 'P') {
        stock_row stock{};
        stock_x sx{};
        if (po_stock_record_read(text(std::string_view(line.warehouse, 2)).c_str(), product.c_str(), &stock, &sx) < 0)
            return;
        field_set(x.product_group_a, text(field_text(stock.pgroup_a)));
        field_set(x.product_group_b, text(field_text(stock.pgroup_b)));
        field_set(x.product_group_c, text(field_text(stock.pgroup_c)));
        field_set(x.product_group_d, text(field_text(sx.stanald)));
        field_set(x.product_group_e, text(field_text(sx.stanale)));
        field_set(x.product_group_f, text(field_text(sx.stanalf)));
    } else if (line.line_type[0] == 'S') {
        poserv_row service{};
        poserv_x vx{};
        if (po_service_record_read(product.c_str(), &service, &vx) < 0) return;
        field_set(x.product_group_d, text(field_text(vx.pgroupd)));
        field_set(x.product_group_e, text(field_text(vx.pgroupe)));
        field_set(x.product_group_f, text(field_text(vx.pgroupf)));
    }
}

// Under DA0361/DA0370 the written line carries its non-recoverable VAT and
// VAT accounts, and its coding is stored again with its VAT code.
bool line_vat(const poreq_row& header, int currency_decimals, const poreqd_row& line) {
    if (!using_da0361_da0370()) return true;
    char vat[4];
    std::snprintf(vat, sizeof vat, "%s", text(field_text(line.line_vat_code)).c_str());
    // Rounds the VAT to the decimals of the currency: at 2 decimals the scale is 100 and 12.3456
    // becomes 12.35.
    const double scale = std::pow(10.0, currency_decimals);
    const double non_recoverable = std::round(ponl_vat_amount(vat, line.total_fcost, nullptr) * scale) / scale;
    poreq_line_vat_accounts(line, non_recoverable);
    const std::string line_key(line.requisition_number, 14);
    // Reads the coding back from file, so the requisition line's codes must already be stored when
    // this runs.
    const std::string account = text(ponl_line_account(line_key.c_str(), 'R'));
    // Split coding, or none at all, is left as it stands and counts as success; only a single
    // account is stored again with the VAT code.
    if (account.empty() || account == text(fmsg("many"))) return true;
    char code[17];
    std::snprintf(code, sizeof code, "%s", account.c_str());
    char analysis[40];
    std::snprintf(analysis, sizeof analysis, "%-10.10s%-10.10s%-10.10s", line.analysis1, line.analysis2,
                  line.analysis3);
    // The project codes the clerk gave the line stay with its coding.
    const std::string project = text(ponl_line_project(line_key.c_str(), 'R'));
    const std::string exprev = text(ponl_line_expense(line_key.c_str(), 'R'));
    return ponl_enter_code(line_key.c_str(), code, line.total_fcost, analysis,
                           text(field_text(header.nl_company)).c_str(), value_decimals(), 0, 'R', 0,
                           project.c_str(), exprev.c_str(), vat) == -1;
}

// The comment lines of the block, numbered from the run's next line.
std::vector<poreqd_row> comment_lines(lines_run& r, const posched_comment_block& block) {
    std::vector<poreqd_row> out;
    for (const auto& t : block.text) {
        // Empty texts take no number. With the next number at 8 and only the first and third texts
        // filled, the lines become 0008 and 0009.
        if (text(t).empty()) continue;
        poreqd_row c{};
        std::memcpy(c.requisition_number, r.header->requisition_number, sizeof c.requisition_number);
        std::snprintf(c.line_number, sizeof c.line_number, "%4.4d", r.next_line++);
        c.line_type[0] = 'C';
        // A comment line has no warehouse, and its two-character comment type is stored in that
        // column.
        std::snprintf(c.warehouse, sizeof c.warehouse, "%-2.2s", block.type);
        field_set(c.long_description, text(t));
        c.inv_by_qty = 'Y';
        c.serial_number = 'N';
        out.push_back(c);
    }
    return out;
}

// One line through its forms; once accepted it is held with what it
// grows: the schedule line's quantity actioned, the value of the date
// line or schedule.
void one_line(lines_run& r, contract_line* sl, poreqd_row preset) {
    for (;;) {
        // Each attempt starts from the preset again, so going back from the analysis or quantity
        // form drops everything entered since. Leaving the first form, or a refusal while filling,
        // gives the line up altogether.
        poreqd_row line = preset;
        stock_row stock{};
        line_coding coding;
        if (!line_fill(r, line, sl, stock, coding)) return;
        if (line_form(line, *r.header, *r.ext, r.date != nullptr, sl && sl->price != -1) != 9) return;
        if (analysis_form(line) != 9) continue;
        criteria_show(r, sl);
        posched_held_line kept;
        const int k = quantity_form(r, line, sl, stock, coding, kept);
        closform("criteria");
        closform("quantity_details");
        if (k != 9) continue;
        posched_comment_block block;
        // Leaving the comment form drops only the comments; the line itself was already accepted
        // and stays.
        if (using_da0388_alias() && comment_form(block) != 9) block = posched_comment_block{};
        kept.line = line;
        product_groups(line, kept.ext);
        if (sl) {
            kept.from_schedule = true;
            // The key is kept and not the pointer, because the schedule line is read again by this
            // key when the held lines are written.
            const std::string key = contract_line_key_of(*sl);
            std::snprintf(kept.schedule_line_key, sizeof kept.schedule_line_key, "%s", key.c_str());
        }
        ++r.next_line;
        // Done once per accepted line, and before the next one is entered, so that its limits and
        // the "criteria" figures include this one.
        posched_actioned_add(line, r.schedule, r.date, sl);
        if (using_da0388_alias()) kept.comments = comment_lines(r, block);
        r.held->push_back(kept);
        return;
    }
}

std::vector<contract_line> schedule_lines(int handle, const std::string& key16) {
    std::vector<contract_line> out;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, key16.data(), BLANKET_DATE_KEY);
    contract_line line{};
    // The key holds only schedule and day, without a line number, so an equal read normally ends
    // in MISSING, and the next read then gives the first line after that position.
    int s = ARead(handle, DBI_EQUAL, key, 1, 0, &line, sizeof line);
    if (s == MISSING) s = ARead(handle, DBI_NEXT, key, 1, 0, &line, sizeof line);
    for (; s >= 0; s = ARead(handle, DBI_NEXT, key, 1, 0, &line, sizeof line)) {
        // A row begins with its schedule and day, so its first 16 bytes can be compared with the
        // key directly. The first line of another date or schedule ends the list.
        if (std::memcmp(&line, key16.data(), BLANKET_DATE_KEY) != 0) break;
        out.push_back(line);
    }
    return out;
}

// The browse reads its rows into this buffer; lines_chosen takes its result from the marked keys
// and not from here.
contract_line browse_line;

int line_number_column(char* out, size_t size, const char* row) {
    // The line number stands directly behind the 16 characters of schedule and day.
    std::snprintf(out, size, "%.4s", row + 16);
    return 0;
}

// The keys of the schedule lines the clerk marked (at most 200).
std::vector<std::string> lines_chosen(lines_run& r, const std::string& key16) {
    std::vector<std::string> keys;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, key16.data(), BLANKET_DATE_KEY);
    char to[32];
    // '~' sorts after digits and letters, so the range ends behind the last line number of this
    // date and before the next date.
    std::snprintf(to, sizeof to, "%.16s~~~~", key16.c_str());
    brformat(1, fmsg("line_number"), BR_TEXT, 4, 16);
    brfmtfld(1, line_number_column);
    brformat(2, fmsg("warehouse"), BR_TEXT, 2, 23);
    brformat(3, fmsg("product_code"), BR_TEXT, 20, 26);
    if (r.date) BrTitle(fmsg("action_date", datconv(posched_date_day(*r.date))));
    brmsg(1, fmsg("list_136790"));
    brrange(key, to);
    BrSelect(1, POSCHED_CHOOSE_MAX);
    const int k = browse(3, r.schedule_lines_handle, key, CONTRACT_LINE_KEY, 1, &browse_line, sizeof browse_line);
    // Leaving the browse with any key but 9 gives an empty list, which posched_req_lines treats as
    // nothing to raise.
    if (k != 9) return keys;
    for (int i = 0; i < POSCHED_CHOOSE_MAX; ++i) {
        const char* chosen = brselkey(i);
        // The marked keys are read until the first empty or blank one, which ends the selection.
        if (!chosen || !*chosen || chosen[0] == ' ') break;
        keys.emplace_back(chosen, strnlen(chosen, CONTRACT_LINE_KEY));
    }
    return keys;
}

}  // namespace

int posched_analysis_lookup(char (*codes)[11], int first, int current, int* field) {
    // The analysis routines work on ANALYSIS_FIELDS fields, of which the form has three; -1 marks
    // the ones it lacks. The codes are copied to buffers of the width these routines expect and
    // copied back only after a successful lookup.
    int fields[ANALYSIS_FIELDS] = {first, first + 1, first + 2, -1, -1, -1};
    char abc[ANALYSIS_FIELDS][ANALYSIS_CODE] = {};
    for (int i = 0; i < 3; ++i) std::snprintf(abc[i], sizeof abc[i], "%.10s", codes[i]);
    if (analysis_field_lookup(fields, abc, current, field)) {
        for (int i = 0; i < 3; ++i) std::snprintf(codes[i], 11, "%.10s", abc[i]);
        return 1;
    }
    const int dept = po_dept_mode();
    // The mode says which of the three codes is the department: with first 1 and mode 1 it is
    // field 2. That field is browsed among the "009" narrative codes; for the others the answer is
    // 0 and the caller shows the message.
    if (dept >= 0 && dept <= 2 && current == first + dept) {
        narr_code_browse("009", codes[dept], nullptr);
        *field = current;
        return 1;
    }
    return 0;
}

int posched_analysis_check(char (*codes)[11], int first, int* field) {
    if (using_pl_abc_analysis()) {
        int fields[ANALYSIS_FIELDS] = {first, first + 1, first + 2, -1, -1, -1};
        char abc[ANALYSIS_FIELDS][ANALYSIS_CODE] = {};
        for (int i = 0; i < 3; ++i) std::snprintf(abc[i], sizeof abc[i], "%.10s", text(codes[i]).c_str());
        if (!analysis_codes_valid(fields, abc, field)) return 0;
    }
    const int dept = po_dept_mode();
    // An answer of -1 means the code was found. Anything else refuses the entry and points the
    // caller's cursor at the department field.
    if (dept >= 0 && dept <= 2 && narr_code_check("009", text(codes[dept]).c_str(), 1, 1) != -1) {
        *field = first + dept;
        return 0;
    }
    return 1;
}

void posched_action_total_set(double value) { action_total = value; }
double posched_action_total() { return action_total; }

// Answers 1 when the line may stand and 0 after its message. A limit of 0 means no limit, and
// reaching a limit exactly is allowed: with a maximum of 100 and 90 actioned, 10 more pass and 15
// are refused. Null arguments leave out their checks. Nothing is changed here;
// posched_actioned_add does the counting.
int posched_limits_check(const poreqd_row& line, const contract_header* schedule, const blanket_date_line* date,
                         const contract_line* sl) {
    if (sl) {
        // The action limit looks at this line alone, the maximum below at this line plus what was
        // actioned before. Both compare stock units, not the purchase units the clerk typed.
        if (sl->max_qty_action > 0 && sl->max_qty_action < line.stock_quantity) {
            fpopmsg("qty_action_limit");
            return 0;
        }
        if (sl->max_qty > 0 && sl->max_qty < line.stock_quantity + sl->quantity) {
            fpopmsg("qty_max_limit");
            return 0;
        }
    }
    if (date) {
        if (date->max_value_action > 0 && date->max_value_action < line.total_fcost) {
            fpopmsg("value_action_limit");
            return 0;
        }
        if (date->max_value > 0 && date->max_value < line.total_fcost + date->value) {
            fpopmsg("value_max_limit");
            return 0;
        }
        // The date line's limits stand in for the schedule's, so neither the schedule's own limits
        // nor the requisition total are looked at after this.
        return 1;
    }
    if (!schedule) return 1;
    if (schedule->max_value_action > 0 && schedule->max_value_action < line.total_fcost) {
        fpopmsg("value_action_limit");
        return 0;
    }
    if (schedule->max_value > 0 && schedule->max_value < line.total_fcost + schedule->value) {
        fpopmsg("value_max_limit");
        return 0;
    }
    // The line alone may be within the limit and still be refused here: with a limit of 500 and
    // 450 already on the requisition, a line of 80 makes 530.
    if (actions_by_requisition() && schedule->max_value_action > 0 &&
        schedule->max_value_action < action_total + line.total_fcost) {
        fpopmsg("value_action_limit");
        return 0;
    }
    return 1;
}

// Follows the same split as posched_limits_check: a date line takes the value alone, otherwise the
// schedule and, under "REQ", the requisition total do. If the two came apart, the limits would be
// checked against figures that do not grow. Only memory changes here, and calling it twice for a
// line would count it twice.
void posched_actioned_add(const poreqd_row& line, contract_header* schedule, blanket_date_line* date,
                          contract_line* sl) {
    if (sl) sl->quantity += line.stock_quantity;
    if (date) {
        date->value += line.total_fcost;
        return;
    }
    if (schedule) schedule->value += line.total_fcost;
    if (actions_by_requisition()) action_total += line.total_fcost;
}

int posched_req_comment_check(const posched_comment_block& block) {
    bool any = false;
    for (const auto& t : block.text) any = any || !text(t).empty();
    if (!any) return 1;
    char type[3];
    // Padded to two characters, so a type typed as "d" is tested as "d ".
    std::snprintf(type, sizeof type, "%-2.2s", block.type);
    return is_desc_line_type(type) ? 1 : 0;
}

// Answers the number of lines in held, including any that were there before the call, or -1 when a
// file cannot be opened. No requisition line is written, but the value of the schedule or date
// line passed in has grown by the accepted lines, and storing that is left to the caller.
int posched_req_lines(contract_header& schedule, blanket_date_line* date, poreq_row& header, bool choose,
                      int poreq_handle, poreq_x& ext, std::vector<posched_held_line>& held) {
    (void)poreq_handle;
    lines_run r;
    r.schedule = &schedule;
    r.date = date;
    r.header = &header;
    r.ext = &ext;
    r.held = &held;
    r.currency_decimals = poreq_currency_decimals(header.pl_company, header.currency_code);
    r.lines_handle = FileOpen(POREQD_FILE, LINES_SLOT);
    r.schedule_lines_handle = FileOpen(POSCHEDD_FILE, SCHEDULE_LINES_SLOT);
    if (r.lines_handle < 0 || r.schedule_lines_handle < 0) {
        fpopmsg("open_failed", r.lines_handle < 0 ? "poreqd.m" : "poschedd.m");
        return -1;
    }
    // Asked of the file once. The held lines are not on file yet, so a second question would give
    // the same number again; one_line counts on in memory instead.
    r.next_line = poreq_line_next_number(r.lines_handle, header.requisition_number);
    // Lines without a date stand under day 0: for schedule "BL1" the key is "BL1", seven blanks
    // and "000000".
    const std::string key16 =
        date ? posched_date_key_of(*date) : posched_date_key(schedule.schedule, 0);
    std::vector<contract_line> lines = schedule_lines(r.schedule_lines_handle, key16);
    // A schedule without lines for this key limits only the value, so the clerk types products
    // until the product form is left.
    if (lines.empty()) {
        // Free entry: as many lines as the clerk types.
        for (;;) {
            poreqd_row typed{};
            if (product_form(typed, header) != 9) break;
            closform("line_details");
            one_line(r, nullptr, typed);
            closform("line_details");
            closform("nl_details");
        }
        closform("line_details");
    } else {
        if (choose) {
            const std::vector<std::string> keys = lines_chosen(r, key16);
            // The marked lines are taken in the order the browse gives their keys. When none was
            // marked the list becomes empty and the loop below raises nothing; it does not fall
            // back to free entry.
            std::vector<contract_line> picked;
            for (const std::string& k : keys)
                for (const contract_line& l : lines)
                    if (contract_line_key_of(l) == k) picked.push_back(l);
            lines = picked;
        }
        // A reference is needed: posched_actioned_add grows the quantity of this very element.
        for (contract_line& sl : lines) {
            poreqd_row preset{};
            // A schedule line without a product has its product typed first. Leaving that form
            // skips this line only and goes on to the next.
            if (text(field_text(sl.product)).empty()) {
                if (product_form(preset, header) != 9) {
                    closform("line_details");
                    continue;
                }
                closform("line_details");
            }
            one_line(r, &sl, preset);
            closform("line_details");
            closform("nl_details");
        }
    }
    return static_cast<int>(held.size());
}

// Answers 1 when everything is written, or 0 at the first failure with the message in refusal,
// which is handed back and not shown. No transaction is begun or ended here, so undoing the lines
// written before a failure is left to the caller.
int posched_req_lines_write(const std::vector<posched_held_line>& held, const poreq_row& header,
                            posched_refusal& refusal) {
    const int lines = FileOpen(POREQD_FILE, LINES_SLOT);
    const int schedule_lines = FileOpen(POSCHEDD_FILE, SCHEDULE_LINES_SLOT);
    if (lines < 0 || schedule_lines < 0) {
        refusal = {"open_failed", {lines < 0 ? "poreqd.m" : "poschedd.m"}};
        return 0;
    }
    const int currency_decimals = poreq_currency_decimals(header.pl_company, header.currency_code);
    const std::string number = text(field_text(header.requisition_number));
    for (const posched_held_line& h : held) {
        const poreqd_row& line = h.line;
        const std::string line_key(line.requisition_number, 14);
        if (write_line(lines, line, h.ext) < 0) {
            refusal = {"write_failed", {number, msg_arg(errcode)}};
            return 0;
        }
        // The schedule line's coding goes with the requisition line.
        if (h.from_schedule && ponl_codes_copy('S', h.schedule_line_key, 'R', line_key.c_str()) == 0) {
            refusal = {"write_failed", {line_key, msg_arg(errcode)}};
            return 0;
        }
        // Runs after the copy of the schedule line's coding, so a single account from the form has
        // the last word. A split coding stays exactly as it was copied.
        if (!h.many) {
            // The code was checked as the clerk typed it.
            char account[17], vat[4], analysis[40];
            std::snprintf(account, sizeof account, "%s", h.account);
            std::snprintf(vat, sizeof vat, "%s", text(field_text(line.line_vat_code)).c_str());
            std::snprintf(analysis, sizeof analysis, "%-10.10s%-10.10s%-10.10s", line.analysis1, line.analysis2,
                          line.analysis3);
            if (ponl_enter_code(line_key.c_str(), account, line.total_fcost, analysis,
                                text(field_text(header.nl_company)).c_str(), value_decimals(), 1, 'R', 0, h.project,
                                h.exprev, vat) != -1) {
                refusal = {"write_failed", {line_key, msg_arg(errcode)}};
                return 0;
            }
        }
        // Comes after the coding on purpose, since it reads back the account, project and expense
        // code just stored for the line.
        if (!line_vat(header, currency_decimals, line)) {
            refusal = {"write_failed", {number, msg_arg(errcode)}};
            return 0;
        }
        if (h.from_schedule) {
            contract_line_terms terms{};
            contract_line stored{};
            // The row is read afresh because the one in memory already contains this line's
            // quantity. With 40 on file and 15 on the line, 55 is stored. The terms read along
            // with it are written back unchanged.
            if (!contract_line_read(schedule_lines, h.schedule_line_key, &stored, &terms)) {
                refusal = {"write_failed", {h.schedule_line_key, msg_arg(errcode)}};
                return 0;
            }
            stored.quantity += line.stock_quantity;
            char slot_key[CONTRACT_LINE_KEY + 1] = {};
            std::memcpy(slot_key, h.schedule_line_key, CONTRACT_LINE_KEY);
            if (contract_line_write(schedule_lines, slot_key, stored, terms) < 0) {
                refusal = {"write_failed", {h.schedule_line_key, msg_arg(errcode)}};
                return 0;
            }
        }
        // Comments go last; their numbers were given when the line was accepted, so they follow
        // their line on file.
        for (const poreqd_row& c : h.comments) {
            if (write_line(lines, c) < 0) {
                refusal = {"write_failed", {number, msg_arg(errcode)}};
                return 0;
            }
        }
    }
    return 1;
}
