// The units, decimals and prices of an order line, and the quantity,
// price, value and weight texts of the line screen and its unit screen.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/prices/price_entry.h"
#include "common/orders/prices/price_lines.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/units/units.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// True for an empty text as well as for one that is nothing but padding.
bool blank(std::string_view s) { return trim(s).empty(); }

// Gives an owned copy of a fixed-width field without its trailing padding, so that units can be
// compared as strings: "EA" padded to the field's width equals a plain "EA".
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The limit of 31 is fixed here and not taken from the buffer, so out must have room for 31 bytes;
// a longer number is cut to 30 characters. The format must take exactly one double.
void put_number(char* out, const char* format, double value) { std::snprintf(out, 31, format, value); }

// Which quantities the two texts show: by mode and switches, the first
// and second, or none (null).
void qty_choice(int mode, int back_order, int required_qty, double ordered, double allocated, double invoiced,
                const double** first, const double** second, const double* values) {
    (void)ordered;
    (void)allocated;
    (void)invoiced;
    // values holds ordered, allocated and despatched, in that order. Order entry shows ordered
    // first, and allocated second if back orders are on and the mode is an order. Other modes show
    // despatched second, and ordered first if the required quantity is asked for. The results
    // point into values, so the array must outlive them.
    if (mode & OI_MODE_ORDER_ENTRY) {
        *first = &values[0];
        *second = (back_order == -1 && (mode & OI_MODE_ORDER)) ? &values[1] : nullptr;
    } else {
        *second = &values[2];
        *first = required_qty == -1 ? &values[0] : nullptr;
    }
}

void fill_qtys(char* first_text, char* second_text, const char* format, int mode, int back_order, int required_qty,
               const double values[3]) {
    // Formats the chosen quantities of one unit. The callers pass either stock or selling
    // quantities, with the format that belongs to that unit.
    const double* first = nullptr;
    const double* second = nullptr;
    qty_choice(mode, back_order, required_qty, values[0], values[1], values[2], &first, &second, values);
    // Both texts are emptied first, so a quantity that the mode does not show cannot keep its text
    // from an earlier call.
    first_text[0] = second_text[0] = '\0';
    if (first) put_number(first_text, format, *first);
    if (second) put_number(second_text, format, *second);
}

}  // namespace

// ---------------------------------------------------------------- quantities and texts

void oi_line_qty_from_units(int mode, int back_order, int required_qty, const order_decimal_formats& formats,
                            opdet_row& line) {
    // Converts selling quantities to stock units, rounded to the stock unit's decimals: 3 sold
    // with operator "*" and factor 2 gives 6, and 2.55 at factor 1 with no decimals gives 3.
    const int dp = formats.stock_unit_dp;
    const double factor = line.unit_factor;
    const char* op = line.unit_operator;
    // The conditions match those of qty_choice, so the quantities converted are the ones the texts
    // show. A quantity outside the mode keeps its old value; change both places together.
    if (mode & OI_MODE_ORDER_ENTRY) {
        line.ordered_qty = unit_qty_apply(line.sell_ordered_qty, dp, factor, op);
        if (back_order == -1 && (mode & OI_MODE_ORDER))
            line.allocated_qty = unit_qty_apply(line.sell_allocated_qty, dp, factor, op);
        // Order entry ends here, which leaves despatched_qty untouched.
        return;
    }
    line.despatched_qty = unit_qty_apply(line.sell_despatched_qty, dp, factor, op);
    if (required_qty == -1) line.ordered_qty = unit_qty_apply(line.sell_ordered_qty, dp, factor, op);
}

// Makes the selling unit the price unit as well: its list price, net price and discount become the
// price-unit figures, and the unit name goes with them.
void oi_line_keep_unit_prices(opdet_row& line) {
    line.price_list_price = line.sell_list_price;
    line.price_net_price = line.sell_net_price;
    line.price_discount = line.sell_discount;
    char unit[8];
    // Pads or cuts the unit to exactly six characters, so "EA" gets four spaces after it. Eight
    // bytes hold that and the terminator.
    std::snprintf(unit, sizeof unit, "%-6.6s", text_of(line.unit, sizeof line.unit).c_str());
    field_set(line.price_unit, unit);
}

// Shows the stock-unit side of the line, hence qty_format[0]; the line form uses qty_format[1].
void oi_format_unit_qtys(int mode, int back_order, int required_qty, const order_decimal_formats& formats,
                         const opdet_row& line, oi_line_texts& texts) {
    const double stock[3] = {line.ordered_qty, line.allocated_qty, line.despatched_qty};
    fill_qtys(texts.unit_qty1, texts.unit_qty2, formats.qty_format[0], mode, back_order, required_qty, stock);
}

void oi_format_line_qtys(int unit_screen, int mode, int back_order, int required_qty,
                         const order_decimal_formats& formats, const opdet_row& line, oi_line_texts& texts) {
    // With the unit screen in use the form shows selling units and the unit screen shows stock
    // units. Without it the form shows stock units, and the unit_ texts are left as they were.
    const double stock[3] = {line.ordered_qty, line.allocated_qty, line.despatched_qty};
    const double selling[3] = {line.sell_ordered_qty, line.sell_allocated_qty, line.sell_despatched_qty};
    fill_qtys(texts.qty1, texts.qty2, formats.qty_format[1], mode, back_order, required_qty,
              unit_screen ? selling : stock);
    if (unit_screen) oi_format_unit_qtys(mode, back_order, required_qty, formats, line, texts);
}

void oi_format_line_prices(int price_mode, int unit_screen, const order_decimal_formats& formats,
                           const opdet_row& line, oi_line_texts& texts) {
    // Nine texts of up to 20 characters, zeroed so that one left unwritten by price_disc_text is
    // copied as empty.
    char out[9][21] = {};
    // The switch affects the prices alone; the line value below uses the currency format in both
    // cases.
    const char* format = formats.currency_values ? formats.currency_format : formats.value_format;
    price_disc_text(out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7], out[8], texts.discount,
                    line.price_net_price, line.price_list_price, line.sell_net_price, line.sell_list_price,
                    line.net_price, line.list_price, line.discount_type[0], format, price_mode, unit_screen);
    for (int i = 0; i < 9; ++i) std::snprintf(texts.prices[i], sizeof texts.prices[i], "%.20s", out[i]);
    // A line counts as a bundle by its type or by its link; one of the two is enough. Its value is
    // overwritten with 29 spaces rather than emptied, while prices and weight are still written.
    const bool bundle = line.line_type[0] == 'b' || line.bundle_link[0] == 'B';
    if (bundle)
        std::snprintf(texts.value, sizeof texts.value, "%29s", "");
    else
        put_number(texts.value, formats.currency_format, line.net_value);
    // Left-aligned with five decimals, so 1.5 becomes "1.50000" followed by padding.
    put_number(texts.weight, "%-20.5f", line.unit_weight);
}

int oi_unit_screen_open(oi_line_work& work, const char* line_form) {
    // If the form does not open, the caller gets 0 and both form names in work stay as they were.
    if (openform("mult_unit_screen") < 0) return 0;
    // Lowered so that 'Y' and 'y' count alike. Without a header the type is a space, which does
    // not hold back the allocated prompt.
    const char type = work.header ? static_cast<char>(std::tolower(work.header->back_to_back[0])) : ' ';
    if (work.back_order == -1 && (work.mode & OI_MODE_ORDER) && type != 'y' && type != 'c')
        putfield("mult_unit_screen", "qty_prompt", fmsg("st_allocated_qty"));
    // Comes after the allocated prompt and writes to the same field, so the required quantity wins
    // when both apply.
    if (work.required_qty == -1) putfield("mult_unit_screen", "qty_prompt", fmsg("st_required_qty"));
    // The line form starts as the active one and the unit screen as the other.
    std::snprintf(work.active_form, sizeof work.active_form, "%s", line_form);
    std::snprintf(work.other_form, sizeof work.other_form, "%s", "mult_unit_screen");
    return 1;
}

// Weight and pick are cleared with the line form's quantities; the unit screen's texts have their
// own clear.
void oi_image_qty_texts_clear(oi_line_texts& texts) {
    texts.qty1[0] = texts.qty2[0] = texts.weight[0] = texts.pick[0] = '\0';
}

void oi_unit_qty_texts_clear(oi_line_texts& texts) {
    texts.unit_qty1[0] = texts.unit_qty2[0] = texts.unit_pick[0] = '\0';
}

// ---------------------------------------------------------------- units and prices

void oi_line_unit_decimals(oi_line_work& work) {
    // Sets the decimals in the shared formats object that work points to, so later steps using the
    // same formats see the new values.
    opdet_row& line = *work.line;
    order_decimal_formats& f = *work.formats;
    const int check = work.units > 0 ? 1 : 0;
    const std::string stock_unit = text_of(work.stock_unit, sizeof work.stock_unit);
    const std::string line_unit = text_of(line.unit, sizeof line.unit);
    const std::string stock_own = text_of(line.stock_qty_decs, sizeof line.stock_qty_decs);
    const std::string line_own = text_of(line.sell_qty_decs, sizeof line.sell_qty_decs);
    char digits[2] = {};
    // A line's own override for the stock unit goes in ahead of the standard quantity decimals:
    // with a standard of 3, "0" gives 0 and an empty override gives 3.
    f.stock_unit_dp = unit_decimals(check, stock_unit.c_str(), digits, stock_own.c_str(), f.qty_dp);
    // A line sold in the stock unit takes over the stock override when it has none of its own.
    // With stock override "1" and none for the line, "EA" against stock unit "EA" gets 1, while
    // "BOX" falls back to the standard decimals.
    const std::string& line_default = (line_own.empty() && line_unit == stock_unit) ? stock_own : line_own;
    f.line_unit_dp = unit_decimals(check, line_unit.c_str(), digits, line_default.c_str(), f.qty_dp);
    // The quantity formats depend on the decimals, so they are rebuilt after both have changed.
    oi_line_formats(f);
    // Blank units do not count as different, and nothing does while units are switched off. A unit
    // starting with '*' does count here, although oi_line_units skips its check.
    work.unit_differs = (check && !blank(stock_unit) && !blank(line_unit) && stock_unit != line_unit) ? 1 : 0;
}

// Settles the unit conversion, then fills quantities and price texts for a line already on file.
// Returns 1 on success and 0 when the unit check or the price unit conversion refuses.
int oi_line_units(oi_line_work& work) {
    opdet_row& line = *work.line;
    oi_line_unit_decimals(work);
    // Copies the line's own stock decimals into the product work area, if there is one.
    if (work.product_stock) std::memcpy(work.product_stock->number_of_dp, line.stock_qty_decs, sizeof line.stock_qty_decs);
    int result = 1;
    const std::string stock_unit = text_of(work.stock_unit, sizeof work.stock_unit);
    const std::string line_unit = text_of(line.unit, sizeof line.unit);
    // A blank unit, one starting with '*', one equal to the stock unit, or units switched off all
    // skip the check. The line then keeps its operator and factor, and the result stays 1.
    if (work.units > 0 && !blank(line_unit) && line_unit[0] != '*' && !blank(stock_unit) && line_unit != stock_unit) {
        work.unit_differs = 1;
        char unit[8] = {};
        std::snprintf(unit, sizeof unit, "%s", line_unit.c_str());
        char digits[2] = {};
        char op[3] = {};
        // The check works on copies; operator and factor reach the line after success only, so a
        // refused unit leaves the line's conversion intact.
        double factor = line.unit_factor;
        double from_to = 0;
        double to_from = 0;
        result = unit_check(work.product_key ? work.product_key : "", work.stock, unit, digits, UNIT_USE_SALES, op,
                            &factor, 1, work.formats->qty_dp, 1, &from_to, &to_from, UNIT_OPT_PRODUCT, 0)
                     ? 1
                     : 0;
        if (result) {
            field_set(line.unit_operator, op);
            line.unit_factor = factor;
            // If the check returns a decimals digit, it replaces the count set by
            // oi_line_unit_decimals: '3' gives 3. The formats are rebuilt afterwards to match.
            if (digits[0]) work.formats->line_unit_dp = digits[0] - '0';
            oi_line_formats(*work.formats);
        }
    }
    // Both price-unit prices start from the list price. This stands before the return below, so it
    // also holds for lines not on file and for a refused unit.
    line.price_list_price = line.list_price;
    line.price_net_price = line.list_price;
    // A line not on file stops here, without converted quantities or price texts.
    if (!work.on_file || result == 0) return result;

    // Runs ahead of the conversion to stock units below, which reads the line's selling
    // quantities.
    line_unit_qtys(reinterpret_cast<char*>(&line), oi_value_decimals(*work.formats));
    oi_line_qty_from_units(work.mode, work.back_order, work.required_qty, *work.formats, line);
    const std::string price_unit = text_of(line.price_unit, sizeof line.price_unit);
    // A separate price unit needs its own conversion to the line unit; a blank one or the same
    // unit needs none.
    if (!blank(price_unit) && price_unit != line_unit) {
        char from[8] = {};
        std::snprintf(from, sizeof from, "%s", price_unit.c_str());
        char op[3] = {};
        double factor = 0;
        // An empty operator is passed on as '*'. A refusal below returns 0 after the quantities
        // were converted but before the price texts are written.
        const char line_op[2] = {line.unit_operator[0] ? line.unit_operator[0] : '*', '\0'};
        if (!unit_conv_check(work.product_key ? work.product_key : "", from, line_unit.c_str(), line_unit.c_str(),
                             &factor, op, line.unit_factor, line_op, work.stock, UNIT_USE_SALES, UNIT_OPT_PRODUCT))
            return 0;
        line.price_operator = op[0];
        line.price_factor = factor;
    }
    oi_format_line_prices(work.price_units, work.unit_screen, *work.formats, line, work.texts);
    return 1;
}

// Carries a changed price_net_price over to the selling price and the stock-unit price.
void oi_reprice_line(oi_line_work& work) {
    opdet_row& line = *work.line;
    const int dp = oi_value_decimals(*work.formats);
    // Set before the branch, so price_units_sales_line already finds the new selling price in the
    // row.
    line.sell_net_price = line.price_net_price;
    if (work.price_units) {
        price_units_sales_line(&line, work.stock_unit, dp);
        return;
    }
    const double p = line.price_net_price;
    const double factor = line.unit_factor;
    // The operator says how selling quantities become stock quantities, so the price goes the
    // other way. With '*' and 12, a price of 24 becomes 24 / 12 = 2; with '/' and 4, 2.5 becomes
    // 2.5 * 4 = 10.
    switch (line.unit_operator[0]) {
    case '*':
        // A zero factor gives a price of 0 instead of a division by zero.
        line.net_price = factor == 0 ? 0 : pellround(p / factor, dp);
        break;
    case '/':
        line.net_price = pellround(p * factor, dp);
        break;
    case 'R':
        // 'R' takes the reciprocal and ignores the factor: 4 becomes 0.25. A price of 0 stays 0.
        line.net_price = p == 0 ? 0 : pellround(1.0 / p, dp);
        break;
    default:
        // An empty or other operator means no conversion, just rounding to the value decimals.
        line.net_price = pellround(p, dp);
        break;
    }
}

void oi_save_line_prices(const opdet_row& line, oi_saved_prices& saved) {
    // The order is fixed by position: list, net and discount for the selling unit, then the stock
    // unit, then the price unit. oi_restore_line_prices reads the same indexes, so a new price
    // must be added to both.
    const double p[9] = {line.sell_list_price,  line.sell_net_price,  line.sell_discount,
                         line.list_price,       line.net_price,       line.discount,
                         line.price_list_price, line.price_net_price, line.price_discount};
    std::memcpy(saved.prices, p, sizeof p);
    std::memcpy(saved.vat_inclusive, line.vat_inclusive, sizeof saved.vat_inclusive);
}

// Puts back the nine prices and the VAT flag. Units, factors, quantities and net_value are not
// part of the saved set and keep any change made in between.
void oi_restore_line_prices(opdet_row& line, const oi_saved_prices& saved) {
    line.sell_list_price = saved.prices[0];
    line.sell_net_price = saved.prices[1];
    line.sell_discount = saved.prices[2];
    line.list_price = saved.prices[3];
    line.net_price = saved.prices[4];
    line.discount = saved.prices[5];
    line.price_list_price = saved.prices[6];
    line.price_net_price = saved.prices[7];
    line.price_discount = saved.prices[8];
    std::memcpy(line.vat_inclusive, saved.vat_inclusive, sizeof saved.vat_inclusive);
}

// ---------------------------------------------------------------- texts of the before-values

namespace {

// The same rule as for a live line in oi_format_line_prices; the two must agree, or a line's value
// would show in one view and be blank in the other.
bool image_bundle(const line_image& image) { return image.line_type[0] == 'b' || image.bundle_link[0] == 'B'; }

}  // namespace

void oi_unit_text_slots(int unit_screen, oi_line_texts& texts, oi_text_slots& slots, char* form, char* other_form) {
    if (unit_screen) {
        // The slots point into texts and copy nothing, so they are valid as long as texts lives,
        // and later fills show through them.
        slots = {texts.unit_qty1, texts.unit_qty2, texts.unit_price, texts.unit_cost, texts.unit_pick};
        // The first name needs a copy because its buffer is overwritten before the second takes
        // it. Both buffers must hold 32 characters, and calling again with the unit screen on
        // swaps the names back.
        char kept[32];
        std::snprintf(kept, sizeof kept, "%s", form);
        std::snprintf(form, 32, "%s", other_form);
        std::snprintf(other_form, 32, "%s", kept);
        return;
    }
    // prices[1] is where oi_image_price_texts_fill puts the list price, so the price slot shows
    // that one and not the net price in prices[2].
    slots = {texts.qty1, texts.qty2, texts.prices[1], texts.cost, texts.pick};
}

// Expects qty_format[0] to be built already, which oi_line_formats does once the decimals are
// known.
void oi_unit_qty_texts_fill(const line_image& image, const order_decimal_formats& formats, oi_line_texts& texts) {
    put_number(texts.unit_qty1, formats.qty_format[0], image.ordered_qty);
    put_number(texts.unit_qty2, formats.qty_format[0], image.second_qty);
}

void oi_image_qty_texts_fill(const line_image& image, const order_decimal_formats& formats, int unit_screen,
                             oi_line_texts& texts) {
    // With the unit screen the form shows selling units: for 2 boxes of 12 it reads 2, and the
    // unit screen's own text reads 24.
    put_number(texts.qty1, formats.qty_format[1], unit_screen ? image.sell_ordered_qty : image.ordered_qty);
    put_number(texts.qty2, formats.qty_format[1], unit_screen ? image.sell_second_qty : image.second_qty);
    std::snprintf(texts.weight, sizeof texts.weight, "%s", encnum(image.unit_weight, 5).c_str());
    if (unit_screen) oi_unit_qty_texts_fill(image, formats, texts);
}

void oi_image_price_texts_clear(oi_line_texts& texts) {
    // Empties all price texts, also those the fill below does not write. The discount, the cost
    // and the unit screen's price stay.
    for (auto& text : texts.prices) text[0] = '\0';
    texts.value[0] = '\0';
}

void oi_image_price_texts_fill(const line_image& image, const order_decimal_formats& formats, int unit_screen,
                               oi_line_texts& texts) {
    put_number(texts.prices[1], formats.value_format, image.list_price);
    put_number(texts.prices[2], formats.value_format, image.net_price);
    // A bundle's value becomes 29 spaces, as on a live line.
    if (image_bundle(image))
        std::snprintf(texts.value, sizeof texts.value, "%29s", "");
    else
        put_number(texts.value, formats.currency_format, image.line_value);
    if (unit_screen) oi_unit_price_texts_fill(image, formats, texts);
}

void oi_image_cost_texts_clear(oi_line_texts& texts) { texts.cost[0] = '\0'; }

void oi_image_cost_texts_fill(const line_image& image, const order_decimal_formats& formats, int unit_screen,
                              oi_line_texts& texts) {
    put_number(texts.cost, formats.value_format, image.unit_cost);
    if (unit_screen) oi_unit_cost_text_fill(image, formats, texts);
}

void oi_unit_price_texts_clear(oi_line_texts& texts) { texts.unit_price[0] = '\0'; }

void oi_unit_price_texts_fill(const line_image& image, const order_decimal_formats& formats, oi_line_texts& texts) {
    // The list price per selling unit, 120 for a box of 12 at 10 each.
    put_number(texts.unit_price, formats.value_format, image.sell_list_price);
}

void oi_unit_cost_text_clear(oi_line_texts& texts) { texts.unit_cost[0] = '\0'; }

void oi_unit_cost_text_fill(const line_image& image, const order_decimal_formats& formats, oi_line_texts& texts) {
    // Takes the selling net price although the slot is for cost; the line form's cost text comes
    // from unit_cost.
    put_number(texts.unit_cost, formats.value_format, image.sell_net_price);
}
