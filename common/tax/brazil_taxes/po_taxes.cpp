#include "common/tax/brazil_taxes/po_taxes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

// Where the supplier row keeps its rates into the base currency.
constexpr int SUPPLIER_RATE_AT = 118;
constexpr int SUPPLIER_CROSS_RATE_AT = 126;
constexpr int SUPPLIER_OP_AT = 134;
constexpr int SUPPLIER_CROSS_OP_AT = 136;

std::string text_at(const char* row, int offset, int width) {
    return std::string(field_text(row + offset, static_cast<size_t>(width)));
}

double exchange_rate_of(const pohead_row* header) {
    return pellround(header->exchange_rate, 6) == 0 ? 1.0 : header->exchange_rate;
}

}  // namespace

double lp_discount_amount(const char* text, double price) {
    if (!text) return 0;
    const std::string t = text;
    const auto percent = t.find('%');
    if (percent == std::string::npos) return numval(trim(t));
    std::string number = t;
    number.erase(percent, 1);
    const double p = numval(trim(number));
    if (p >= 100) return 0;
    return price * 100 / (100 - p) - price;
}

void lp_stock_unit_prices(double price, double base_price, char op, double factor, double* stock_price,
                          double* stock_base_price) {
    *stock_price = price;
    *stock_base_price = base_price;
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
            if (price != 0) *stock_price = 1 / price;
            if (base_price != 0) *stock_base_price = 1 / base_price;
            break;
        default:
            break;
    }
}

namespace {

bool rates_setup(const pohead_row* header, const char* supplier, const char* date, rate_record* rates) {
    if (!using_da0659() || !supplier) return false;
    const std::string base = syskey_value("BASECURR");
    std::string source(field_text(header->currency_code));
    if (trim(source).empty()) source = base;
    const std::string op = text_at(supplier, SUPPLIER_OP_AT, 2);
    const std::string cross_op = text_at(supplier, SUPPLIER_CROSS_OP_AT, 2);
    const std::string company(field_text(header->pl_company));
    // The set-up would overwrite the rate record of the caller's document.
    const rate_record saved = curr_last_rate();
    const int failed = curr_convert_with_rates(base.c_str(), source.c_str(), field_double(supplier + SUPPLIER_RATE_AT),
                                               op.c_str(), field_double(supplier + SUPPLIER_CROSS_RATE_AT),
                                               cross_op.c_str(), date, company.c_str(), 0, 1);
    if (!failed) *rates = curr_last_rate();
    curr_set_last_rate(saved);
    if (failed) return false;
    // A record that converts nothing counts as a failed set-up, so that a
    // price is never taken into base currency as 0.
    const char o = rates->op[0];
    return o == '*' || o == '/';
}

}  // namespace

bool lp_po_rates_setup(const pohead_row* header, const char* supplier, rate_record* rates) {
    const std::string date(field_text(header->required_date, sizeof header->required_date));
    return rates_setup(header, supplier, date.c_str(), rates);
}

double lp_po_base_amount(double amount, const pohead_row* header, int decimals, rate_record* rates) {
    if (rates) return curr_apply_rate(amount, rates, -1);
    return pellround(amount / exchange_rate_of(header), decimals);
}

namespace {

// What the tax calculation needs of a line, and the price it gives back.
struct taxed_values {
    char type;
    std::string warehouse, product;
    const char* ipi_code;
    double quantity;
    double price;  // in: as entered; out: from the taxed value
};

// Steps shared by order and invoice lines: the tax rules, the IPI and
// ICMS into the legal-paper row, and the price that the taxed gross gives.
// Ctx: a legal-paper header row; Lp: a legal-paper line row.
template <class Ctx, class Lp>
int line_tax_core(const Ctx* ctx, Lp* lp, taxed_values& v, double discount, int decimals) {
    if (v.type == 'S' && (lp->line_kind[0] == '1' || lp->line_kind[0] == '2')) return 1;
    field_set(lp->line_kind, "0");

    lp_tax_matrix matrix{};
    char block[LP_COMMENT_KEY];
    stockl_row item{};
    cestate_row state{};
    if (!lp_line_tax_rates(ctx->icms_tax_op, ctx->ipi_tax_op, &matrix, block, &item, &state, ctx->del_state, v.type,
                           v.warehouse.c_str(), v.product.c_str()))
        return 0;
    // The delivery state gives the ICMS rates; its discount rate is what a
    // line's last ICMS reduction is kept against.
    const double icms_rate = state.icms_rate, red_rate = state.icms_disc_rate;

    double gross = (v.price + discount) * v.quantity;
    // The previous reduction belongs to the base only while the line is the
    // one it was taken from: a price typed anew starts from its own gross.
    const bool unchanged = lp_kept_matches(gross, red_rate, v.warehouse.c_str(), v.product.c_str(),
                                           lp->kept_gross, lp->kept_reference, lp->kept_warehouse, lp->kept_product,
                                           decimals);
    const double base = gross + (unchanged ? lp->icms_reduction : 0);

    const char ipi_type[2] = {block[LP_IPI_TYPE_AT], '\0'};
    const char icms_type[2] = {block[LP_ICMS_TYPE_AT], '\0'};
    // The row is packed: its doubles are worked on in aligned copies.
    double ipi_rate = 0, icms = 0, reduction = lp->icms_reduction;
    double kept_gross = lp->kept_gross, kept_reference = lp->kept_reference;
    const double ipi = lp_taxed_amount(decimals, base, v.ipi_code, &ipi_rate, ipi_type);
    lp_tax_amount(icms_type, icms_rate, red_rate, &icms, &reduction, base, ipi, ctx->ipi_on_icms,
                  &gross, v.warehouse.c_str(), v.product.c_str(), red_rate, &kept_gross, lp->kept_warehouse,
                  lp->kept_product, &kept_reference, decimals);
    lp->ipi_value = ipi;
    lp->ipi_rate = ipi_rate;
    lp->icms_value = icms;
    lp->icms_reduction = reduction;
    lp->kept_gross = kept_gross;
    lp->kept_reference = kept_reference;

    v.price = pellround(v.quantity, 6) != 0 ? gross / v.quantity - discount : 0;
    lp->icms_rate = icms_rate;
    lp->icms_red_rate = red_rate;
    return -1;
}

// The base price of a price: converted with the supplier's rates at date
// when rate records are in use (the price itself when that fails), else
// divided by the header's exchange rate; the price itself without convert.
double base_price_of(double price, int convert, const pohead_row* header, const char* supplier, const char* date) {
    if (!convert) return price;
    if (!using_da0659()) return price / exchange_rate_of(header);
    rate_record rates{};
    if (!rates_setup(header, supplier, date, &rates)) return price;
    return curr_apply_rate(price, &rates, -1);
}

}  // namespace

int lp_po_line_taxes(const poheadl_row* context, podetl_row* lp_line, podet_row* line, int decimals, int convert,
                     const pohead_row* header, const char* supplier, [[maybe_unused]] int unit_decimals,
                     const char* discount_text) {
    const double discount = lp_discount_amount(discount_text, line->tran_exp_fcost);
    lp_line->discount = discount;
    taxed_values v{line->line_type[0], std::string(field_text(line->warehouse)), std::string(field_text(line->product)),
                   line->new_vat_code, line->tran_order_qty, line->tran_exp_fcost};
    const int done = line_tax_core(context, lp_line, v, discount, decimals);
    if (done != -1) return done ? -1 : 0;

    line->tran_exp_fcost = v.price;
    const std::string date(field_text(header->required_date, sizeof header->required_date));
    const double base_price = base_price_of(v.price, convert, header, supplier, date.c_str());
    line->tran_exp_cost = base_price;
    double stock_price = 0, stock_base_price = 0;
    lp_stock_unit_prices(v.price, base_price, line->unit_operand[0], line->unit_factor, &stock_price,
                         &stock_base_price);
    line->foreign_exp_cost = stock_price;
    line->local_expect_cost = stock_base_price;
    line->list_cost_stock_u = discount + stock_price;
    line->cost_price_u = stock_price;
    return -1;
}

int lp_inv_line_taxes(const poinvhl_row* context, poinvdl_row* lp_line, lp_invoice_line* line,
                      const char* order_line_key, int decimals, int convert, const pohead_row* header,
                      const char* supplier) {
    // The discount is the one entered on the order line.
    podetl_row order_lp{};
    char key[32];
    std::snprintf(key, sizeof key, "%-15.15s", order_line_key ? order_line_key : "");
    const double discount = lp_record_read(LP_READ_EQUAL, 1, key, 0, &order_lp, LP_PO_LINE) ? order_lp.discount : 0;
    taxed_values v{line->type, std::string(field_text(line->warehouse)), std::string(field_text(line->product)),
                   line->ipi_code, line->quantity, line->price};
    const int done = line_tax_core(context, lp_line, v, discount, decimals);
    if (done != -1) return done ? -1 : 0;

    line->price = v.price;
    const std::string now = datconv(today());
    line->base_price = base_price_of(v.price, convert, header, supplier, now.c_str());
    lp_stock_unit_prices(v.price, line->base_price, line->unit_op, line->unit_factor, &line->stock_price,
                         &line->stock_base_price);
    line->gross_stock_price = discount + line->stock_price;
    line->net_stock_price = line->stock_price;
    return -1;
}

void lp_po_line_tax_show(const podetl_row* lp_line, int decimals, const podet_row* line) {
    auto put = [decimals](const char* field, double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%-20.*f", decimals < 0 ? 0 : decimals, value);
        putfield("legal_paper", field, text);
    };
    put("ipi", lp_line->ipi_value);
    put("icms", lp_line->icms_value);
    put("ipi_rate", lp_line->ipi_rate);
    put("icms_rate", lp_line->icms_rate);
    put("icms_disc", lp_line->icms_reduction);
    put("icms_disc_rate", lp_line->icms_red_rate);
    put("value", pellround(line->tran_order_qty * line->tran_exp_fcost, decimals));
}
