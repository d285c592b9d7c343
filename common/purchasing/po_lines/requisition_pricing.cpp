// Pricing of requisition lines: the order line's costing rules on a
// poreqd.m row, its price lookup through a purchase line binding, and the
// price indicator.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/prices/price_lines.h"
#include "common/purchasing/po_lines/po_lines.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "po_lines_internal.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

using namespace po_lines_detail;

namespace {

// Prices a requisition line in place, in two stages run by po_line_price. The first sets starting
// costs, either from amounts passed in or from the supplier's last price or the stock cost, in
// base and foreign currency and per stock unit and line unit. The second runs when price lists are
// asked for: it lays the line out as a temporary purchase line, has the order lookup price that,
// and copies the result back. Both stages convert through header_rate, which may use the shared
// requisition_rate, so that record has to be set before a line is priced.
constexpr int POLISTV_FILE = 1210;
constexpr int PLSUPP_FILE = 19;

// The rate record handed over for requisition lines (DA0659).
rate_record requisition_rate{};

// The requisition header's rate as the order line's rate: a divisor into
// base currency, found when the header has a currency (0 counts as 1).
// Under DA0659 the rate record of the requisition's currency, when one is
// found.
po_rate header_rate(const poreq_row& header) {
    po_rate r;
    const std::string currency(trim(field_text(header.currency_code)));
    if (using_da0659() && !currency.empty()) {
        // The handed-over record counts only if its source is this currency and it carries no
        // message. Otherwise the order line's own rate for the currency is tried, and the header's
        // rate comes last.
        if (trim(field_text(requisition_rate.source)) == currency && requisition_rate.message[0] == '\0')
            return po_rate_of_record(requisition_rate, currency.c_str());
        const po_rate today = po_line_order_rate(currency.c_str());
        if (today.found) return today;
    }
    r.found = !currency.empty();
    // A rate of 0 becomes 1 because the rate divides. At 1.25, a foreign 100.00 is 80.00 in base
    // currency.
    r.rate = header.currency_rate == 0 ? 1 : header.currency_rate;
    r.op = '/';
    return r;
}

// Only trailing blanks go, so codes held in fields of different widths compare equal.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Costs per line unit from the costs per stock unit by the line's factor.
void req_line_tran_costs(poreqd_row& line, int value_dec) {
    // Anything but '/' in unit_conv, a blank included, counts as '*'.
    const char op[2] = {line.unit_conv[0] == '/' ? '/' : '*', '\0'};
    line.net_unit_cost = unit_qty_apply3(line.net_st_unit_cost, value_dec, line.unit_factor, op);
    line.net_foreign_cost = unit_qty_apply3(line.net_st_foreign_cost, value_dec, line.unit_factor, op);
}

// Expected costs from the supplier's product row or the stock cost, with
// the unit conversions of a buying unit.
void po_req_line_price_lookup(poreqd_row& line, const poreq_row& header, stock_row stock, int value_dec,
                              int po_multi, const std::string& line_unit, char po_cost_type, char st_cost_type,
                              int protect_option, int price_lists) {
    const po_rate rate = header_rate(header);
    posinf_row info{};
    const bool have_info = po_supplier_info(header.supplier_code, stock, info);
    if (have_info) {
        const bool copy = po_copy_supplier_texts();
        auto take = [&](char* field, size_t width, const char* from, size_t from_width) {
            // A blank supplier text never wipes what the line has, and under protect_option a
            // field already filled is kept.
            if (trim(field_text(from, from_width)).empty()) return;
            if (protect_option && !trim(field_text(field, width)).empty()) return;
            field_set(field, width, rtrim(field_text(from, from_width)));
        };
        if (copy) {
            take(line.long_description, sizeof line.long_description, info.long_description,
                 sizeof info.long_description);
            take(line.description, sizeof line.description, info.short_description, sizeof info.short_description);
        }
        // The unit is taken even when texts are not copied. line_unit still holds the unit the
        // caller resolved earlier, and the conversions below work with that one.
        take(line.unit_code, 7, info.supplier_unit, sizeof info.supplier_unit);
    }
    // With price lists on, the stock cost is the starting point even if a supplier row exists;
    // that row then gives only texts and unit.
    const bool supplier_price = !price_lists && have_info;
    double base = 0, foreign = 0;
    if (supplier_price) {
        double price = info.last_price;
        // Only a po_multi of exactly -1 scales the last price by the purchase factor: 3.00 with a
        // factor of 12 becomes 36.00.
        if (po_multi == -1 && !text_of(stock.purchase_units, 7).empty() && stock.purchase_factor > 0)
            price *= stock.purchase_factor;
        base = to_base(rate, price, value_dec);
        foreign = pellround(price, value_dec);
    } else {
        // The directions differ: a supplier price is foreign and converted to base, while a stock
        // cost is base and converted to foreign. Without a currency both amounts are the same.
        const double cost = po_line_stock_cost(stock, po_cost_type, st_cost_type);
        base = cost;
        foreign = rate.found ? to_foreign(rate, cost, value_dec) : cost;
    }
    line.net_st_unit_cost = base;
    line.net_st_foreign_cost = foreign;
    line.net_unit_cost = base;
    line.net_foreign_cost = foreign;
    // stock is a by-value copy, so the caller's row keeps its purchase unit. Blanking it here
    // keeps 'S' lines out of the buying-unit branch below.
    if (line.line_type[0] == 'S') field_set(stock.purchase_units, "");
    const std::string buying = text_of(stock.purchase_units, 7);
    const std::string own = text_of(stock.unit_code, 7);
    const char op[2] = {line.unit_conv[0] == '/' ? '/' : '*', '\0'};
    if (supplier_price && !buying.empty() && buying != own) {
        if (line_unit != buying) {
            char from[7];
            std::snprintf(from, sizeof from, "%s", buying.c_str());
            double factor = 1;
            char conv[2] = "*";
            if (!unit_conv_check(std::string(stock_row_key(stock)).c_str(), from, "", line_unit.c_str(), &factor,
                                 conv, 1, "*", &stock, UNIT_USE_PURCHASE, 0)) {
                // When the units cannot be converted, the factor and operator are reset, as the
                // call may have changed them, and the price goes through at a factor of 1.
                factor = 1;
                std::strcpy(conv, "*");
            }
            line.net_foreign_cost = unit_qty_unapply2(foreign, value_dec, factor, conv);
            // The base cost is worked out again from the converted foreign cost, so that the two
            // agree after rounding.
            line.net_unit_cost = to_base(rate, line.net_foreign_cost, value_dec);
        } else {
            line.net_foreign_cost = foreign;
            line.net_unit_cost = base;
        }
        // In this branch the line-unit cost is the known one, so the stock-unit costs set above
        // are replaced by working back through the line's factor.
        line.net_st_foreign_cost = unit_qty_unapply2(line.net_foreign_cost, value_dec, line.unit_factor, op);
        line.net_st_unit_cost = unit_qty_unapply2(line.net_unit_cost, value_dec, line.unit_factor, op);
    } else if (line.unit_factor != 1 && line.unit_factor != 0) {
        // Here the cost is per stock unit and the line-unit cost follows from it. Factors of 0 and
        // 1 both mean no conversion, which leaves the two equal.
        req_line_tran_costs(line, value_dec);
    }
    // List costs are set equal to net costs and the type is blanked, so a price-list stage that
    // follows starts without a value-discount flag.
    field_set(line.discount_type, "");
    line.stock_unit_cost = line.net_st_unit_cost;
    line.stock_unit_fcost = line.net_st_foreign_cost;
    line.unit_cost = line.net_unit_cost;
    line.foreign_cost = line.net_foreign_cost;
}

// The indicator of a priced line: 'V' a value discount, '0' free, 'S' the
// net price equal to the list price, '%' a discount, else blank.
const char* price_indicator(const poreqd_row& line, bool value_discount) {
    // The order of the tests matters: a value discount wins even at a net cost of 0, and a line
    // with list and net both 0 is '0', not 'S'. List 10.00, net 9.00 and a discount of 10 give
    // '%'.
    if (value_discount) return "V";
    if (line.net_foreign_cost == 0) return "0";
    if (line.net_foreign_cost == line.foreign_cost) return "S";
    if (line.discount != 0) return "%";
    return " ";
}

// The price-list reference of the requisition's supplier, blank when the
// supplier is missing.
std::string supplier_price_list(const poreq_row& header) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is padded or cut to exactly eight characters, so a code of four is followed by four
    // blanks.
    std::snprintf(key, sizeof key, "%-8.8s", text_of(header.supplier_code, sizeof header.supplier_code).c_str());
    plsupp_row supplier{};
    if (!FileRead(PLSUPP_FILE, 1, 'D', 1, key, 0, &supplier, 0) || errcode < 0) return "";
    return text_of(supplier.price_list, sizeof supplier.price_list);
}

// The price lists and discounts of the line: 1 priced, 0 when the lookup
// failed (the line then as it was before it).
int po_req_line_price_list(poreqd_row& line, const poreq_row& header, const stock_row& stock, int value_dec,
                           int qty_decs, int po_multi, int price_option, const std::string& line_unit) {
    const std::string supplier_list = supplier_price_list(header);
    // The whole line is saved because its discount changes sign before the lookup; a failed lookup
    // must undo that too.
    const poreqd_row kept = line;
    const po_rate rate = header_rate(header);
    // The requisition line as the purchase line the lookup knows, its
    // discount negated as order lines keep it.
    pohead_row head{};
    field_set(head.supplier_no, text_of(header.supplier_code, sizeof header.supplier_code));
    field_set(head.price_list, text_of(header.price_list, sizeof header.price_list));
    field_set(head.discount_code, text_of(header.discount_code, sizeof header.discount_code));
    podet_row as_line{};
    field_set(as_line.line_type, field_text(line.line_type));
    field_set(as_line.product, text_of(line.product_code, sizeof line.product_code));
    field_set(as_line.unit_code, line_unit);
    field_set(as_line.unit_operand, line.unit_conv[0] == '/' ? "/" : "*");
    as_line.unit_factor = line.unit_factor == 0 ? 1 : line.unit_factor;
    as_line.qty_ordered = line.stock_quantity;
    as_line.tran_order_qty = line.quantity;
    if (line.date_required > 0) field_set(as_line.date_required, datconv(line.date_required));
    field_set(as_line.discount_code, text_of(line.discount_code, sizeof line.discount_code));
    field_set(as_line.value_disc_flag, line.discount_type[0] == 'V' ? "Y" : "");
    // A discount of 5 goes to the lookup as -5 and is turned back to 5 when the results are
    // copied.
    line.discount = -line.discount;
    as_line.list_cost_stock_u = line.stock_unit_fcost;
    as_line.foreign_exp_cost = line.net_st_foreign_cost;
    as_line.discount = line.discount;
    as_line.list_cost_tran_u = line.foreign_cost;
    as_line.tran_exp_fcost = line.net_foreign_cost;
    as_line.discount_tran_u = line.discount;

    po_price_line p;
    // p is bound to as_line by address and the results are read from as_line afterwards, so
    // as_line must outlive the lookup. A po_multi of -1 is passed as 0 here.
    price_state_po_from_source(p, &as_line, head, value_dec, qty_decs, 0, po_multi > 0 ? 1 : 0, price_option,
                               text_of(stock.unit_code, 7).c_str(), supplier_list.c_str(), &stock);
    if (price_lookup_po_line(p) == PRICE_NO_UNITS) {
        line = kept;
        return 0;
    }
    line.stock_unit_fcost = as_line.list_cost_stock_u;
    line.net_st_foreign_cost = as_line.foreign_exp_cost;
    line.foreign_cost = as_line.list_cost_tran_u;
    line.net_foreign_cost = as_line.tran_exp_fcost;
    line.discount = -as_line.discount;
    // Only foreign costs are taken from the lookup. The base costs are derived from them at the
    // header's rate, replacing those of the first stage.
    line.stock_unit_cost = to_base(rate, line.stock_unit_fcost, value_dec);
    line.unit_cost = to_base(rate, line.foreign_cost, value_dec);
    line.net_st_unit_cost = to_base(rate, line.net_st_foreign_cost, value_dec);
    line.net_unit_cost = to_base(rate, line.net_foreign_cost, value_dec);
    // This has to follow the copying above, since the indicator compares the new net and list
    // costs and reads the restored discount.
    field_set(line.discount_type, price_indicator(line, as_line.value_disc_flag[0] == 'Y'));
    if (using_da0940()) {
        char key[40];
        // The key has fixed columns: supplier 8, price list 3, product 20 and two blanks, 33
        // characters in all.
        std::snprintf(key, sizeof key, "%-8.8s%-3.3s%-20.20s%-2.2s", text_of(header.supplier_code, 9).c_str(),
                      text_of(header.price_list, 4).c_str(), text_of(line.product_code, 21).c_str(), "");
        char listv[38] = {};
        // The line's VAT code is replaced only when the record is read without error and its
        // four-byte field at offset 34 does not start with a null byte.
        if (FileRead(POLISTV_FILE, 1, 'D', 1, key, 0, listv, 0) != 0 && errcode >= 0 && listv[34] != '\0')
            field_set(line.line_vat_code, rtrim(field_text(listv + 34, 4)));
    }
    return 1;
}

}  // namespace

// The copy stays in force until the next call. header_rate compares its currency at each use, so a
// record left from another currency is passed over.
void po_line_set_requisition_rate(const rate_record& rate) { requisition_rate = rate; }

// Returns 1 when priced and 0 only when the price-list stage fails. That failure restores the line
// as it stood after the first stage, not as the caller passed it. If kind is not 'M' and look_up
// is 0, the costs already on the line are the starting costs.
int po_line_price(poreqd_row& line, const poreq_row& header, const stock_row& stock, int value_dec,
                  const char* qty_dp, int po_multi_unit, int price_lists, const char* line_unit, char po_cost_type,
                  char st_cost_type, int price_option, int protect_option, const char* /*protect*/,
                  int /*price_value*/, int look_up, char kind, double order_cost, double base_cost, int mrp_flag) {
    std::string unit = text_of(line_unit ? line_unit : "", 7);
    if (unit.empty()) unit = text_of(line.unit_code, sizeof line.unit_code);
    if (kind == 'M') {
        const po_rate rate = header_rate(header);
        const char op[2] = {line.unit_conv[0] == '/' ? '/' : '*', '\0'};
        const double factor = line.unit_factor == 0 ? 1 : line.unit_factor;
        // For kind 'M' both passed costs are per stock unit and are stored unchanged; the
        // line-unit costs are derived from base_cost alone.
        line.net_st_unit_cost = base_cost;
        line.net_st_foreign_cost = order_cost;
        line.net_unit_cost = unit_qty_apply3(base_cost, value_dec, factor, op);
        if (rate.found && rate.through_record)
            line.net_foreign_cost = to_foreign(rate, line.net_unit_cost, value_dec);
        else
            line.net_foreign_cost =
                rate.found ? pellround(line.net_unit_cost * rate.rate, value_dec) : line.net_unit_cost;
        line.stock_unit_cost = line.net_st_unit_cost;
        line.stock_unit_fcost = line.net_st_foreign_cost;
        line.unit_cost = line.net_unit_cost;
        line.foreign_cost = line.net_foreign_cost;
        if (mrp_flag) look_up = 0;
    } else if (look_up) {
        po_req_line_price_lookup(line, header, stock, value_dec, po_multi_unit, unit, po_cost_type, st_cost_type,
                                 protect_option, price_lists);
        // The lookup may have put the supplier's unit on the line, so the unit is read again for
        // the price lists, even over a line_unit passed in.
        unit = text_of(line.unit_code, sizeof line.unit_code);
    }
    if (!price_lists) return 1;
    return po_req_line_price_list(line, header, stock, value_dec, std::atoi(qty_dp ? qty_dp : "0"), po_multi_unit,
                                  price_option, unit);
}
