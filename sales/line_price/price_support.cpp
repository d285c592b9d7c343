/*
 * Gathers the order's number formats, the current line and its product into one work record, and
 * uses it to turn line prices into texts and put them on the details form. lp_format_prices leaves
 * trimmed copies in the work area, and lp_show_details lays those copies over the formatted texts
 * before display, so formatting has to come first. The excise surcharge and the currency helpers
 * stand apart from that path. Formats made here sit in file-level storage that later calls share,
 * and the rate look-up borrows a shared record and puts it back.
 */
#include "sales/line_price/price_support.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_totals/line_details.h"
#include "common/orders/order_values/order_values.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "extensions/common_currency.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/excise.h"
#include "tables/sales_orders.h"

namespace {
// The formats made for an order whose caller built none.
order_decimal_formats own_formats{};
// The order number own_formats was made for; an empty first character means none has been made
// yet.
char own_order[OPHEAD_KEY_SIZE] = "";
}  // namespace

// The reference may lead to the shared own_formats, so a later call for another order changes what
// an earlier caller still holds. Without a header that record comes back as it stands, whatever
// order it was last made for.
order_decimal_formats& lp_formats(order_entry_context& context) {
    if (context.formats) return *context.formats;
    if (!context.header) return own_formats;
    // The order number alone decides on a rebuild: header fields changed under the same number do
    // not refresh the formats. The last byte is left out of both the comparison and the copy, so
    // own_order keeps its terminator.
    if (std::memcmp(own_order, context.header->order_number, OPHEAD_KEY_SIZE - 1) != 0 || own_order[0] == '\0') {
        oi_decimal_formats(*context.header, own_formats);
        std::memcpy(own_order, context.header->order_number, OPHEAD_KEY_SIZE - 1);
    }
    return own_formats;
}

int lp_value_decimals(order_entry_context& context) { return oi_value_decimals(lp_formats(context)); }

// The result points into work, product and the formats rather than copying them, so it must not
// outlive them, and changes made through it reach the line itself.
oi_line_work lp_line_work(order_entry_context& context, line_entry_work& work, product_work& product) {
    oi_line_work w{};
    w.line = &work.line;
    w.line_x = &work.line_x;
    w.formats = &lp_formats(context);
    w.header = context.header;
    w.stock = &product.stock;
    w.product_stock = &product.stock;
    w.product_key = product.stock_key;
    w.units = context.selling_units;
    w.price_units = context.price_list_pricing;
    w.back_order = context.back_orders;
    w.required_qty = work.required_qty;
    w.mode = context.mode;
    // A read_row of -1 marks a line that is already on file; it becomes a plain 1 or 0 here.
    w.on_file = work.read_row == -1 ? 1 : 0;
    w.unit_screen = work.unit_screen;
    w.cost_option = work.cost_option;
    w.display_off = work.display_off;
    w.pick_text = work.pick_text;
    w.free_qty_letters = context.free_qty_formula[0];
    w.free_qty_signs = context.free_qty_formula[1];
    std::snprintf(w.stock_unit, sizeof w.stock_unit, "%.6s", std::string(rtrim(field_text(product.stock.unit_code))).c_str());
    std::snprintf(w.active_form, sizeof w.active_form, "%s", lp_details_form(context, work));
    return w;
}

const char* lp_details_form(const order_entry_context& context, const line_entry_work& work) {
    return (context.mode & OPMODE_PICK_CONFIRM) && work.pick_new_line == -1 ? "details_2" : "details";
}

void lp_format_prices(order_entry_context& context, line_entry_work& work, product_work& product) {
    oi_line_work w = lp_line_work(context, work, product);
    // The text record holds the discount with its sign turned: 5 on the line becomes -5. Zero is
    // handled apart because negating a floating-point zero gives minus zero, which can print with
    // a sign.
    work.texts.discount = work.line.discount == 0 ? 0 : -work.line.discount;
    oi_format_line_prices(context.price_list_pricing, work.unit_screen, *w.formats, work.line, work.texts);
    // The fields the clerk types into take the texts without their padding.
    work.discount_shown = work.texts.discount;
    const auto field = [](char* out, size_t size, const char* text) {
        std::snprintf(out, size, "%s", std::string(trim(text)).c_str());
    };
    field(work.discount_text, sizeof work.discount_text, work.texts.prices[0]);
    field(work.list_price_text, sizeof work.list_price_text, work.texts.prices[1]);
    field(work.price_text, sizeof work.price_text, work.texts.prices[2]);
    field(work.value_text, sizeof work.value_text, work.texts.value);
}

void lp_show_details(order_entry_context& context, line_entry_work& work, product_work& product) {
    if (lp_generated(work)) return;
    oi_line_work w = lp_line_work(context, work, product);
    // Works on a copy: the work area's field texts replace the padded ones in w, while work.texts
    // stays as lp_format_prices left it.
    w.texts = work.texts;
    w.texts.discount = work.discount_shown;
    std::snprintf(w.texts.prices[0], sizeof w.texts.prices[0], "%s", work.discount_text);
    std::snprintf(w.texts.prices[1], sizeof w.texts.prices[1], "%s", work.list_price_text);
    std::snprintf(w.texts.prices[2], sizeof w.texts.prices[2], "%s", work.price_text);
    std::snprintf(w.texts.value, sizeof w.texts.value, "%s", work.value_text);
    // A missing stock_installed pointer counts as not stocked, the same as any value other than
    // -1.
    const int stocked = context.stock_installed && *context.stock_installed == -1 ? 1 : 0;
    oi_show_line_details(w, lp_details_form(context, work), product.stock, stocked, 0, 0);
}

bool lp_excise_surcharge(const char* excise_code, double* surcharge, char* kind) {
    constexpr int EXCISE_FILE = 191;  // ceexcod.m
    *surcharge = 0;
    *kind = ' ';
    // The result fields are already 0 and blank at this point, so each early return below leaves
    // them that way.
    const std::string code(rtrim(field_text(excise_code ? excise_code : "", 4)));
    if (trim(code).empty()) return false;
    char key[8] = {};
    // The key is exactly three characters, padded on the right: "AB" is looked up as "AB ".
    std::snprintf(key, sizeof key, "%-3.3s", code.c_str());
    ceexcod_row row{};
    ceexcod_x x{};
    const errcode_kept kept;
    FXMarkColumns(EXCISE_FILE, -1);
    if (!FileReadx(EXCISE_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return false;
    *surcharge = x.surcharge;
    *kind = static_cast<char>(std::tolower(static_cast<unsigned char>(x.sur_perc_ind[0])));
    return true;
}

bool lp_generated(const line_entry_work& work) { return work.display_off == -1; }

void lp_qty_basis(order_entry_context& context, line_entry_work& work, int (*type)(int)) {
    // The line and the header are mapped separately, each from its own present basis, so the two
    // agree afterwards only if type brings both to the same value. An order without a legal header
    // changes just the line.
    work.line_legal.qty_basis = type(work.line_legal.qty_basis);
    if (context.legal_header) context.legal_header->qty_basis = type(context.legal_header->qty_basis);
}

double lp_assessable_unit(const line_entry_work& work) {
    // Zero stands for no assessable value, so it cannot be used to assess a line at nothing.
    return work.line_x.assessable_value != 0 ? work.line_x.assessable_value : work.line.net_price;
}

bool opdet_order_rate(const order_entry_context& context, rate_record* record, int popup) {
    const auto text = [](std::string_view s) { return std::string(rtrim(s)); };
    *record = rate_record{};
    std::string currency;
    // The first of the three pointers that is set decides, even when its currency is blank; the
    // later ones are not tried then. A blank currency returns false with the record cleared.
    if (context.formats) currency = text(field_text(context.formats->currency));
    else if (context.decimals) currency = text(field_text(context.decimals->currency));
    else if (context.currency) currency = text(field_text(context.currency->code));
    if (currency.empty()) return false;
    // With formats present their own value is used even if blank; the system key is read only when
    // there are no formats, which is why a null own is never touched.
    auto setting = [&](const char* own, size_t width, const char* key) {
        if (context.formats) return text(field_text(own, width));
        const char* value = syskey_value(key);
        return text(value ? value : "");
    };
    const order_decimal_formats* f = context.formats;
    const std::string base = setting(f ? f->base_currency : nullptr, f ? sizeof f->base_currency : 0, "BASECURR");
    const std::string type = setting(f ? f->currency_type : nullptr, f ? sizeof f->currency_type : 0, "SLCURRTYPE");
    const std::string year = setting(f ? f->year : nullptr, f ? sizeof f->year : 0, "SLYEAR");
    const std::string period = setting(f ? f->period : nullptr, f ? sizeof f->period : 0, "SLPERIOD");
    // The shared record is the order's for the rest of line entry (the
    // base-currency values of the line screen read it): given back as found.
    const rate_record kept = curr_last_rate();
    // The service leaves its result in the shared last-rate record. It is copied out before the
    // kept one is put back; swapping those two steps would hand the caller the old rate. The copy
    // is made on failure too.
    const int failed = curr_convert_by_type(base.c_str(), currency.c_str(), type.c_str(), year.c_str(),
                                            period.c_str(), datconv(today()).c_str(), "", popup, popup ? 0 : 1);
    *record = curr_last_rate();
    curr_set_last_rate(kept);
    return failed == 0;
}

std::function<double(double)> lp_order_currency_converter(order_entry_context& context, int value_dp) {
    // An empty function means no conversion is needed, so the caller must test it before calling
    // it.
    if (!context.decimals || trim(field_text(context.decimals->currency)).empty()) return {};
    if (using_da0659()) {
        // From the base currency into the order currency: the reverse of
        // the order's rate record, at the currency's decimals with
        // OPCURECDEC, else the value decimals.
        rate_record rate{};
        opdet_order_rate(context, &rate, 1);
        // The rate record is captured by value, so the function stays usable after this call
        // returns and keeps the rate found now. value_dp plays no part on this path.
        return [rate](double v) mutable { return curr_apply_rate_inverse(v, &rate, -3); };
    }
    const int dp = value_dp;
    // A missing currency row or a zero rate becomes 1, which leaves amounts unchanged apart from
    // rounding and avoids a division by zero.
    double rate = context.currency ? context.currency->rate : 1;
    if (rate == 0) rate = 1;
    // The operator describes the way into the base currency, so it is turned round here. With a
    // rate of 1.25, a base amount of 100 becomes 125 under '/' and 80 under any other operator.
    const bool multiply = context.currency && context.currency->op[0] == '/';
    return [=](double v) { return pellround(multiply ? v * rate : v / rate, dp); };
}
