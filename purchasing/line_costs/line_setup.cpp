// Units and costs of a new or changed purchase order line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/prices/price_entry.h"
#include "common/orders/prices/price_lines.h"
#include "common/orders/prices/prices.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/units/units.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "purchasing/line_costs/line_costs.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/stock.h"

namespace {

constexpr int POSINF_FILE = 28;
constexpr int POLISTV_FILE = 1210;
// The decimals of a conversion through a rate record: those of the costs.
constexpr int RATE_DECIMALS_RULE = -4;

// Copies at most width characters of the field into an owned string without its trailing blanks,
// so a blank field gives an empty string and empty() works as the test for "not filled in".
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

bool product_line(const podet_row& line) { return line.line_type[0] == 'P'; }
bool service_line(const podet_row& line) { return line.line_type[0] == 'S'; }

// A header without a rate counts as 1:1. This also keeps the division by the rate in
// poord_line_costs from ever dividing by zero.
double order_rate(const pohead_row& head) { return head.exchange_rate == 0 ? 1 : head.exchange_rate; }

std::string stock_unit_of(const stock_row& stock) { return text_of(stock.unit_code, 7); }

}  // namespace

// Takes one reading of the system keys that the other methods then get as an argument, so a key
// changed later has no effect on settings already read. Price lists are on for any POPRICING value
// that starts with P, while POMULTUNIT must match a whole word; anything but BUY or MULTIPLE gives
// a blank.
po_line_settings poord_line_settings() {
    po_line_settings s;
    s.price_lists = syskey_get("POPRICING", "00")[0] == 'P';
    const std::string multi(rtrim(syskey_get("POMULTUNIT", "00")));
    s.multi_unit = multi == "BUY" ? 'B' : multi == "MULTIPLE" ? 'M' : ' ';
    s.own_conversions = syskey_yes("STPRODCONV", "00") != 0;
    return s;
}

// Returns 1 with out filled, or 0 with out reset to its defaults, so a caller may reuse the same
// object without carrying over an earlier supplier's data.
int poord_supplier_info_read(const pohead_row& head, const podet_row& line, po_supplier_info& out) {
    out = po_supplier_info{};
    char key[RECORD_KEY_MAX + 1];
    const std::string supplier = text_of(head.supplier_no, sizeof head.supplier_no);
    // Both keys are 30 characters: supplier 8, then either the service code in 22, or warehouse 2
    // and product 20. SUP1, 01 and SHIRT give "SUP1", four blanks, "01SHIRT" and blanks to the
    // end. The widths and the padding must match the stored key or the row isn't found.
    if (service_line(line))
        std::snprintf(key, sizeof key, "%-8.8s%-22.22s", supplier.c_str(), text_of(line.product, 22).c_str());
    else
        std::snprintf(key, sizeof key, "%-8.8s%-2.2s%-20.20s", supplier.c_str(), text_of(line.warehouse, 4).c_str(),
                      text_of(line.product, 22).c_str());
    posinf_row row{};
    // A blank supplier stops before the read. A negative errcode counts as not found even when the
    // read itself returned something.
    if (supplier.empty() || !FileRead(POSINF_FILE, 1, 'D', 1, key, 0, &row, 0) || errcode < 0) return 0;
    out.found = true;
    field_set(out.supplier_code, field_text(row.supplier_code));
    field_set(out.short_description, field_text(row.short_description));
    field_set(out.long_description, field_text(row.long_description));
    out.price = row.last_price;
    field_set(out.unit, field_text(row.supplier_unit));
    return 1;
}

// Settles the line's units in place: the codes first, then the decimals, then the factor to the
// stock unit. It returns 0 only when unit_check can't settle the unit under MULTIPLE; unit_code,
// pricing_unit and stock_unit_dp have been written by then. A product without a stock record, or a
// line of another type, is left as it is and returns 1.
int poord_line_units(podet_row& line, podet_x* ext, const stock_row* stock, const char* service_unit,
                     bool product_changed, const po_contract_terms* contract, const po_line_settings& s,
                     bool* multiple_form) {
    if (multiple_form) *multiple_form = false;
    std::string stock_unit;
    char product_key[RECORD_KEY_MAX + 1] = {};
    if (product_line(line) && stock) {
        stock_unit = stock_unit_of(*stock);
        std::snprintf(product_key, sizeof product_key, "%s", std::string(stock_row_key(*stock)).c_str());
        // The unit is chosen anew only for a changed product, so a unit already on the line
        // survives other calls. The order of choice is the contract's unit, the stock unit under
        // BUY, then the purchase unit: for a product stocked in EA and bought in BOX, that is EA
        // under BUY and BOX otherwise.
        if (product_changed) {
            char unit[8] = {};
            if (contract && contract->present && !trim(contract->unit).empty())
                std::snprintf(unit, sizeof unit, "%s", std::string(rtrim(contract->unit)).c_str());
            else if (s.multi_unit == 'B')
                std::snprintf(unit, sizeof unit, "%s", stock_unit.c_str());
            else
                unit_code_of(unit, stock, UNIT_USE_PURCHASE);
            field_set(line.unit_code, rtrim(unit));
        }
        // Set even when the product is unchanged: a product is priced per stock unit, whatever
        // unit it is ordered in.
        field_set(line.pricing_unit, stock_unit);
    } else if (service_line(line)) {
        const std::string unit(rtrim(service_unit ? service_unit : ""));
        stock_unit = unit;
        field_set(line.unit_code, unit);
        field_set(line.pricing_unit, unit);
    } else {
        return 1;
    }
    // The stock unit's decimals: the line's own, else the unit's with the
    // product's decimals (or STQTYDEC).
    const std::string own = text_of(line.stock_unit_dp, sizeof line.stock_unit_dp);
    const std::string product_dp = stock ? text_of(stock->number_of_dp, sizeof stock->number_of_dp) : "";
    // A product with "0" decimals keeps its 0, because the test is on empty text and not on the
    // number; only a blank field, or a line without stock, goes to the system key.
    const int fallback = product_dp.empty() ? syskey_int("STQTYDEC", "00") : std::atoi(product_dp.c_str());
    char digits[2] = {};
    const int stock_dp = unit_decimals(1, stock_unit.c_str(), digits, own.c_str(), fallback);
    // Written back so that a later call finds the line's own decimals, and because
    // poord_price_lookup takes its quantity decimals from this field.
    std::snprintf(line.stock_unit_dp, sizeof line.stock_unit_dp, "%d", stock_dp);

    std::string unit = text_of(line.unit_code, sizeof line.unit_code);
    double factor = 1;
    char op[3] = "*";
    int unit_dp = stock_dp;
    // Only MULTIPLE looks up a conversion. Otherwise the factor stays 1, even when the purchase
    // unit differs from the stock unit.
    if (s.multi_unit == 'M' && product_line(line) && stock) {
        char code[8] = {};
        std::snprintf(code, sizeof code, "%s", unit.c_str());
        char unit_digits[2] = {};
        double from_to = 0, to_from = 0;
        const int settled = unit_check(product_key, stock, code, unit_digits, UNIT_USE_PURCHASE, op, &factor, 1,
                                       stock_dp, 1, &from_to, &to_from,
                                       s.own_conversions ? UNIT_OPT_PRODUCT : 0, 0);
        if (!settled) return 0;
        // The unit is read back from the buffer handed to unit_check, so the line carries the code
        // as that call left it.
        unit = std::string(rtrim(code));
        field_set(line.unit_code, unit);
        if (unit_digits[0]) unit_dp = unit_digits[0] - '0';
        if (unit == stock_unit) {
            factor = 1;
            std::strcpy(op, "*");
        }
    }
    // Comes after the lookup so that the contract's factor wins over the one found there. An
    // operand other than '/' is taken as '*'.
    if (contract && contract->present && contract->factor != 0) {
        factor = contract->factor;
        op[0] = contract->op == '/' ? '/' : '*';
        op[1] = '\0';
    }
    // A zero factor doesn't overwrite what the line already holds; if that is zero too, the last
    // step below makes it 1 with '*'.
    if (factor != 0) {
        line.unit_factor = factor;
        field_set(line.unit_operand, op);
    }
    // Filled only when blank, so decimals already on the line are kept.
    if (trim(field_text(line.trans_unit_dp)).empty())
        std::snprintf(line.trans_unit_dp, sizeof line.trans_unit_dp, "%d", unit_dp);
    if (multiple_form) *multiple_form = s.multi_unit == 'M' && unit != stock_unit;
    if (using_da0512() && ext && stock) {
        field_set(ext->analysis_a, field_text(stock->pgroup_a));
        field_set(ext->analysis_b, field_text(stock->pgroup_b));
        field_set(ext->analysis_c, field_text(stock->pgroup_c));
    }
    if (line.unit_factor == 0) {
        line.unit_factor = 1;
        field_set(line.unit_operand, "*");
    }
    return 1;
}

// Prices the line from the price lists. With fill the result goes into the line itself; without it
// a copy is priced and the line stays untouched. The result code is handed out even on failure,
// but cost and discount only on success. PRICE_NO_UNITS is the one result that returns 0.
int poord_price_lookup(podet_row& line, const pohead_row& head, const po_line_settings& s, const stock_row* stock,
                       bool fill, double* cost_out, int* result_out, double* discount_shown) {
    podet_row copy = line;
    podet_row& priced = fill ? line : copy;
    const int decimals = poord_cost_decimals(head);
    const int qty_decimals = std::atoi(text_of(line.stock_unit_dp, sizeof line.stock_unit_dp).c_str());
    const std::string base_unit = stock ? stock_unit_of(*stock) : text_of(line.unit_code, 7);
    po_price_line p;
    price_state_po_line(p, &priced, head, decimals, qty_decimals, 0, s.multi_unit == 'M' ? 1 : 0, 0,
                        base_unit.c_str(), "", stock, 0);
    const int result = price_lookup_po_line(p);
    if (result_out) *result_out = result;
    if (result == PRICE_NO_UNITS) {
        // The lookup worked directly on the line, so the copy taken at the start undoes whatever
        // it had written.
        if (fill) line = copy;
        return 0;
    }
    if (using_da0940()) {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-8.8s%-3.3s%-20.20s%-2.2s", text_of(head.supplier_no, 10).c_str(),
                      text_of(head.price_list, 4).c_str(), text_of(priced.product, 22).c_str(), "");
        char listv[38] = {};
        if (FileRead(POLISTV_FILE, 1, 'D', 1, key, 0, listv, 0) != 0 && errcode >= 0 && listv[34] != '\0')
            field_set(priced.new_vat_code, rtrim(field_text(listv + 34, 4)));
    }
    if (cost_out) *cost_out = priced.foreign_exp_cost;
    // Discounts are held negative on the line and shown positive: -5 is shown as 5. The test for 0
    // avoids a negative zero.
    if (discount_shown) *discount_shown = priced.discount == 0 ? 0 : -priced.discount;
    return 1;
}

namespace {

// The contract line's discount and tolerances on the order line, and the
// contract's uplift on its costs: the same for products and services.
void contract_terms_apply(podet_row& line, podet_x* ext, const po_contract_terms& contract) {
    // The contract's discount replaces the product's discount code, so this must run after the
    // code has been copied from the stock record.
    field_set(line.value_disc_flag, "");
    field_set(line.discount_code, "");
    line.discount_tran_u = -contract.discount;
    if (ext) {
        field_set(ext->delivery_qty_tol, rtrim(contract.tolerance[0]));
        field_set(ext->invoice_price_tol, rtrim(contract.tolerance[1]));
        field_set(ext->invoice_qty_tol, rtrim(contract.tolerance[2]));
        field_set(ext->invoice_value_tol, rtrim(contract.tolerance[3]));
    }
    // A percent of 10 multiplies by 1.1, so a cost of 10 becomes 11. All four costs take the same
    // factor and must already be set; cost_price_u is then taken again from the raised cost.
    if (contract.percent != 0) {
        const double uplift = 1 + contract.percent / 100;
        line.local_expect_cost *= uplift;
        line.foreign_exp_cost *= uplift;
        line.tran_exp_cost *= uplift;
        line.tran_exp_fcost *= uplift;
        line.cost_price_u = line.tran_exp_fcost;
    }
}

}  // namespace

// Costs a product line, after poord_line_units has settled its units. The cost comes from the
// first source that applies: price lists, contract price, supplier's last price, default stock
// cost. Contract discount, tolerances and uplift are applied whichever source gave the cost. It
// returns 0 only when the price lookup does, with the line put back as it was.
int poord_line_costs(podet_row& line, podet_x* ext, const pohead_row& head, const stock_row& stock,
                     const po_line_settings& s, const po_contract_terms* contract, po_supplier_info* info_out,
                     const rate_record* rate_rec) {
    po_supplier_info info;
    poord_supplier_info_read(head, line, info);
    if (info_out) *info_out = info;
    const podet_row kept = line;
    const int decimals = poord_cost_decimals(head);
    const double rate = order_rate(head);
    const bool base = trim(field_text(head.currency_code)).empty();
    // A working copy, so nothing curr_apply_rate does to its record reaches the caller's.
    rate_record into{};
    if (rate_rec) into = *rate_rec;
    // A rate record goes before the header's rate. With a rate of 2, a foreign 5 gives 2.5 in the
    // base currency.
    const auto to_base = [&](double foreign) {
        if (base) return pellround(foreign, decimals);
        if (rate_rec) return pellround(curr_apply_rate_inverse(foreign, rate_rec, RATE_DECIMALS_RULE), decimals);
        return pellround(foreign / rate, decimals);
    };
    const auto to_order = [&](double cost) {
        if (base) return cost;
        return rate_rec ? curr_apply_rate(cost, &into, RATE_DECIMALS_RULE) : cost * rate;
    };
    const bool contract_line = contract && contract->present;
    bool priced = false;
    if (s.price_lists) {
        double cost = 0;
        if (!poord_price_lookup(line, head, s, &stock, true, &cost, nullptr, nullptr)) {
            line = kept;
            return 0;
        }
        priced = true;
        line.local_expect_cost = to_base(line.foreign_exp_cost);
    }
    if (!priced) {
        double foreign = 0;
        if (contract_line) {
            foreign = contract->price;
        } else if (info.found) {
            // The supplier's price is already in the order's currency and isn't converted. Under
            // BUY it is multiplied by the purchase factor when the product has a purchase unit: 5
            // with a factor of 6 gives 30.
            foreign = info.price;
            if (s.multi_unit == 'B' && !text_of(stock.purchase_units, 7).empty() && stock.purchase_factor > 0)
                foreign *= stock.purchase_factor;
        } else {
            double cost = 0;
            po_default_cost(syskey_get("POCOSTTYPE", "00")[0], syskey_get("STCOSTTYPE", "00")[0], &cost, &stock);
            // The stock's cost is in the base currency.
            foreign = to_order(cost);
        }
        line.foreign_exp_cost = pellround(foreign, decimals);
        // Converts the unrounded amount, so the rounding above isn't carried over. A base cost of
        // 1.11 at a rate of 0.3 is 0.333, stored as 0.33; dividing 0.333 gives back 1.11, where
        // 0.33 would give 1.10.
        line.local_expect_cost = to_base(foreign);
    }
    field_set(line.description, field_text(stock.description, 22));
    field_set(line.long_description, field_text(stock.long_description, 42));
    if (syskey_yes("POCOPYSI", "00") && info.found) {
        field_set(line.description, field_text(info.short_description));
        field_set(line.long_description, field_text(info.long_description));
    }
    const std::string nl_choice(rtrim(syskey_get("PONLCAT", "00")));
    field_set(line.nl_category, field_text(nl_choice == "NO" ? stock.purch_cat : stock.sales_cat));
    field_set(line.discount_code, rtrim(field_text(stock.discount_code)));
    char vat[8] = {};
    vat_matrix_lookup(vat, text_of(head.supp_vat_code, 11).c_str(), text_of(stock.vat_type, 11).c_str(), "");
    if (using_da0940() && trim(vat).empty())
        std::snprintf(vat, sizeof vat, "%.3s", syskey_get("POVATCODE", "00"));
    field_set(line.new_vat_code, rtrim(vat));
    // The outcome of the check isn't used: the code stays on the line whatever it reports.
    if (syskey_yes("POVATWARN", "00") && !trim(vat).empty()) vat_code_check(vat, nullptr, VAT_CHECK_POPUP, 1, "", nullptr);
    field_set(line.goods_vat_ind, "G");
    poord_pricing_unit_costs(line);
    // The uplift scales the transaction unit costs as well, so it follows the call that works on
    // them. The list costs below are taken last and therefore include it.
    if (contract_line) contract_terms_apply(line, ext, *contract);
    line.list_cost_stock_u = line.foreign_exp_cost;
    line.list_cost_tran_u = line.tran_exp_fcost;
    line.list_cost_price_u = line.tran_exp_fcost;
    return 1;
}

// The counterpart for a service line, which has no stock record: the contract's price goes in as
// if entered, then the same terms are applied. Without a contract the line isn't touched, and a
// blank contract unit keeps the line's own.
void poord_line_contract_service(podet_row& line, podet_x* ext, const pohead_row& head,
                                 const po_contract_terms& contract, const rate_record* rate) {
    if (!contract.present) return;
    if (!trim(contract.unit).empty()) field_set(line.unit_code, rtrim(contract.unit));
    poord_cost_entered(line, head, contract.price, rate);
    contract_terms_apply(line, ext, contract);
    line.list_cost_stock_u = line.foreign_exp_cost;
    line.list_cost_tran_u = line.tran_exp_fcost;
    line.list_cost_price_u = line.tran_exp_fcost;
}
