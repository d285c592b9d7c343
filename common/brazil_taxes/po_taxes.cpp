/*
 * Works out the taxes and prices of a purchase order line. lp_po_line_taxes turns the discount
 * text into an amount, gets the tax rules, computes IPI and then ICMS, and derives the
 * transaction, base-currency and stock-unit prices from the gross that remains. It writes the net
 * price back into the line and keeps the ICMS reduction with it, so a later run can rebuild the
 * original base. Base-currency prices come either from the rates in the supplier row or from the
 * order header's exchange rate, depending on using_da0659.
 */
#include "common/brazil_taxes/po_taxes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/brazil_taxes/legal_paper.h"
#include "common/currencies/currency_conversion.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

// Where the supplier row keeps its rates into the base currency.
constexpr int SUPPLIER_RATE_AT = 118;
// The four supplier fields follow one another without gaps: two 8-byte doubles at 118 and 126,
// then two 2-character operands at 134 and 136.
constexpr int SUPPLIER_CROSS_RATE_AT = 126;
constexpr int SUPPLIER_OP_AT = 134;
constexpr int SUPPLIER_CROSS_OP_AT = 136;

// Copied byte by byte because the offsets used are not multiples of 8, so the value may not be
// aligned for a direct read as a double.
double double_at(const char* row, int offset) {
    double d = 0;
    std::memcpy(&d, row + offset, sizeof d);
    return d;
}

std::string text_at(const char* row, int offset, int width) {
    return std::string(field_text(row + offset, static_cast<size_t>(width)));
}

// Service lines of kind '1' or '2' hold a tax themselves, so lp_po_line_taxes computes no tax on
// them.
bool is_tax_line(const podet_row* line, const podetl_row* lp) {
    return line->line_type[0] == 'S' && (lp->line_kind[0] == '1' || lp->line_kind[0] == '2');
}

// A rate that rounds to 0 at 6 decimals counts as 1, so callers can divide by the result.
double exchange_rate_of(const pohead_row* header) {
    return pellround(header->exchange_rate, 6) == 0 ? 1.0 : header->exchange_rate;
}

}  // namespace

double lp_discount_amount(const char* text, double price) {
    if (!text) return 0;
    const std::string t = text;
    const auto percent = t.find('%');
    // Text without a percent sign is an amount and is returned as it is, whatever the price.
    if (percent == std::string::npos) return numval(trim(t));
    std::string number = t;
    number.erase(percent, 1);
    const double p = numval(trim(number));
    // Stops the division below from meeting zero at 100 percent or turning negative above it.
    if (p >= 100) return 0;
    // The percentage is taken of the price before discount, not of the price given. For price 90
    // and "10%", 90 * 100 / 90 - 90 gives 10, the amount that leads from 100 down to 90.
    return price * 100 / (100 - p) - price;
}

void lp_stock_unit_prices(double price, double base_price, char op, double factor, double* stock_price,
                          double* stock_base_price) {
    *stock_price = price;
    *stock_base_price = base_price;
    // A factor of 0 or 1 leaves both prices unchanged for every operand, 'R' included. Otherwise,
    // with price 24 and factor 12, '*' gives 2 and '/' gives 288.
    if (factor == 0 || factor == 1) return;
    switch (op) {
        case '*':
            *stock_price = price / factor;
            *stock_base_price = base_price / factor;
            break;
        case '/':
            *stock_price = price * factor;
            *stock_base_price = base_price * factor;
            break;
        case 'R':
            // The reciprocal ignores the factor, and a zero price stays zero.
            if (price != 0) *stock_price = 1 / price;
            if (base_price != 0) *stock_base_price = 1 / base_price;
            break;
        default:
            break;
    }
}

bool lp_po_rates_setup(const pohead_row* header, const char* supplier, rate_record* rates) {
    if (!using_da0659() || !supplier) return false;
    const std::string base = syskey_value("BASECURR");
    std::string source(field_text(header->currency_code));
    // An order without a currency is taken to be in the base currency.
    if (trim(source).empty()) source = base;
    const std::string op = text_at(supplier, SUPPLIER_OP_AT, 2);
    const std::string cross_op = text_at(supplier, SUPPLIER_CROSS_OP_AT, 2);
    const std::string date(field_text(header->required_date, sizeof header->required_date));
    const std::string company(field_text(header->pl_company));
    const int failed = curr_convert_with_rates(base.c_str(), source.c_str(), double_at(supplier, SUPPLIER_RATE_AT),
                                               op.c_str(), double_at(supplier, SUPPLIER_CROSS_RATE_AT),
                                               cross_op.c_str(), date.c_str(), company.c_str(), 0, 1);
    // On failure rates is left untouched, so it may be used only after a true result.
    if (failed) return false;
    *rates = curr_last_rate();
    return true;
}

double lp_po_base_amount(double amount, const pohead_row* header, int decimals, rate_record* rates) {
    // Given rates take precedence over the header's rate. Without them, an amount of 500 at
    // exchange rate 2.5 gives 200.
    if (rates) return curr_apply_rate(amount, rates, -1);
    return pellround(amount / exchange_rate_of(header), decimals);
}

int lp_po_line_taxes(const poheadl_row* context, podetl_row* lp_line, podet_row* line, int decimals, int convert,
                     const pohead_row* header, const char* supplier, [[maybe_unused]] int unit_decimals,
                     const char* discount_text) {
    const double discount = lp_discount_amount(discount_text, line->tran_exp_fcost);
    lp_line->discount = discount;
    // Must be tested before line_kind is set to "0" below, which would erase the mark. Such a line
    // has only its discount updated.
    if (is_tax_line(line, lp_line)) return -1;
    field_set(lp_line->line_kind, "0");

    char block[LP_TAX_BLOCK];
    cestate_row state{};
    lp_item_rates item{};
    const std::string warehouse(field_text(line->warehouse));
    const std::string product(field_text(line->product));
    // When the rules cannot be found the prices and tax amounts stay as they were, but the
    // discount and line_kind have already been set.
    if (!lp_line_tax_rates(context->icms_tax_op, context->ipi_tax_op, block, &state, &item, context->del_state,
                           line->line_type[0], warehouse.c_str(), product.c_str()))
        return 0;

    const double quantity = line->tran_order_qty;
    double gross = (line->tran_exp_fcost + discount) * quantity;
    // The previous reduction belongs to the base only while the line is the
    // one it was taken from: a price typed anew starts from its own gross.
    char wh[4], prod[22];
    std::snprintf(wh, sizeof wh, "%-3.3s", warehouse.c_str());
    std::snprintf(prod, sizeof prod, "%-21.21s", product.c_str());
    // This has to agree with the test lp_tax_amount makes on the same values, because the base
    // built here and the gross adjusted there must both undo the same reduction.
    const bool unchanged = pellround(gross, decimals) == pellround(lp_line->kept_gross, decimals) &&
                           pellround(state.state_value, decimals) == pellround(lp_line->kept_reference, decimals) &&
                           std::memcmp(wh, lp_line->kept_warehouse, 3) == 0 &&
                           std::memcmp(prod, lp_line->kept_product, 21) == 0;
    // With quantity 10, price 100, no discount and a 10 percent reduction, the first run stores
    // price 90 and reduction 100. The next run starts from gross 900, finds it unchanged and taxes
    // 1000 again.
    const double base = gross + (unchanged ? lp_line->icms_reduction : 0);

    const char ipi_type[2] = {block[LP_IPI_TYPE_AT], '\0'};
    const char icms_type[2] = {block[LP_ICMS_TYPE_AT], '\0'};
    // IPI comes first because its amount is passed on as the addition to the ICMS base when
    // ipi_on_icms is set.
    lp_line->ipi_value = lp_taxed_amount(decimals, base, line->new_vat_code, &lp_line->ipi_rate, ipi_type);
    lp_tax_amount(icms_type, item.icms_rate, item.icms_red_rate, &lp_line->icms_value, &lp_line->icms_reduction,
                  base, lp_line->ipi_value, context->ipi_on_icms, &gross, warehouse.c_str(), product.c_str(),
                  state.state_value, &lp_line->kept_gross, lp_line->kept_warehouse, lp_line->kept_product,
                  &lp_line->kept_reference, decimals);

    // lp_tax_amount has lowered gross by any reduction, so this is the net unit price. A quantity
    // of 0 gives price 0 instead of a division by zero.
    const double price = quantity != 0 ? gross / quantity - discount : 0;
    line->tran_exp_fcost = price;

    double base_price = price;
    if (convert) {
        if (using_da0659()) {
            rate_record rates{};
            // If no rates can be set up, base_price keeps the transaction price.
            if (lp_po_rates_setup(header, supplier, &rates)) base_price = curr_apply_rate(price, &rates, -1);
        } else {
            base_price = price / exchange_rate_of(header);
        }
    }
    line->tran_exp_cost = base_price;

    lp_stock_unit_prices(price, base_price, line->unit_operand[0], line->unit_factor, &line->foreign_exp_cost,
                         &line->local_expect_cost);
    line->list_cost_stock_u = discount + line->foreign_exp_cost;
    line->cost_price_u = line->foreign_exp_cost;
    lp_line->icms_rate = item.icms_rate;
    lp_line->icms_red_rate = item.icms_red_rate;
    return -1;
}

void lp_po_line_tax_show(const podetl_row* lp_line, int decimals, const podet_row* line) {
    auto put = [decimals](const char* field, double value) {
        char text[64];
        // Left-aligned and blank-padded to 20 characters; negative decimals are shown as 0. The
        // rates are printed with the same number of decimals as the amounts.
        std::snprintf(text, sizeof text, "%-20.*f", decimals < 0 ? 0 : decimals, value);
        putfield("legal_paper", field, text);
    };
    put("ipi", lp_line->ipi_value);
    put("icms", lp_line->icms_value);
    put("ipi_rate", lp_line->ipi_rate);
    put("icms_rate", lp_line->icms_rate);
    put("icms_disc", lp_line->icms_reduction);
    put("icms_disc_rate", lp_line->icms_red_rate);
    // Uses the price stored by lp_po_line_taxes, so the value shown is already net of the ICMS
    // reduction.
    put("value", pellround(line->tran_order_qty * line->tran_exp_fcost, decimals));
    newput();
}
