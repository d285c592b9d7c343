/*
 * Puts an order line on the details form and the unit screen, and builds the free-stock message
 * that goes with them. The oi_line_work carries the line, the prepared texts and the number
 * formats; oi_show_line_details copies them into named fields, then calls oi_free_stock_message,
 * oi_show_tran_prices and oi_show_unit_screen in that order. Showing is not read-only: a special
 * price writes a discount back into the line. Project switches and system keys decide which
 * optional fields are put. The project reservation comes through a process-wide function pointer,
 * which must be registered before a message can count it.
 */
#include "common/orders/order_totals/line_details.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_values/order_values.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/stock/free_quantity/free_quantity.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/tax/excise/excise.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// Null until a service registers; a later registration replaces the earlier one, and nullptr takes
// it away again.
oi_project_reserved_qty_fn reserved_fn = nullptr;

// These are bits of work.mode, tested with &. They share it with OI_MODE_CREDIT_NOTE (0x8),
// because work.mode is also passed on as mode_flags, so a new flag must not reuse 1, 2 or 8.
constexpr int MODE_DIRECT_INVOICE = 1;
constexpr int MODE_ORDER_ENTRY = 2;

// Record columns are arrays of fixed width, so the width goes along with the pointer. The result
// is a string of its own and does not point into the record.
std::string trimmed(const char* text, size_t width) { return std::string(rtrim(field_text(text, width))); }

// A special price sets the line's discount to the percentage of its price
// below the list price.
void special_price_discount(oi_line_work& work) {
    // A special price is recognised by its text alone: prices[0] must hold the words of the
    // "special_price" message. Otherwise the discount stays as it is. The percentage is worked out
    // from list and net price each time, so a second call for the same line gives the same result.
    if (trim(work.texts.prices[0]) != trim(fmsg("special_price"))) return;
    char text[32];
    work.line->discount = oi_discount_pct(text, work.line->list_price, work.line->net_price, 0);
}

// The second stock message, by the site's free-quantity formula.
bool formula_message_installed() { return using_project("DA0283", 0) && using_project("DA0546", 0); }

// Back-order pick quantities are kept line by line.
bool pick_by_line() {
    // The value is trimmed at its end before the compare, so a padded "LINES" counts too.
    return using_project("DA0609", 0) && std::string(rtrim(syskey_get("OPBACKPICK", "00"))) == "LINES";
}

// The second quantity's field of the form pair by the mode.
const char* second_quantity_field(int mode) { return (mode & MODE_ORDER_ENTRY) ? "all_quantity" : "despatch_quantity"; }

}  // namespace

void oi_set_project_reserved_qty(oi_project_reserved_qty_fn fn) {
    hook_note("oi_set_project_reserved_qty", fn != nullptr);
    reserved_fn = fn;
}

bool oi_line_earns_free_quantity(const opdet_row& line) {
    // The project test comes first, so a site without DA0514 makes no history lookup for its
    // lines.
    if (!using_project("DA0514", 0)) return false;
    const errcode_kept keep;
    // The key column has no room set aside for a closing zero. The zeroed buffer is one byte
    // longer, so opdeth_exists gets a terminated string even when the key fills its column.
    char key[sizeof line.line_key + 1] = {};
    std::memcpy(key, line.line_key, sizeof line.line_key);
    return opdeth_exists(key) != 0;
}

double oi_project_reserved_qty(const opdet_row& line) { return reserved_fn ? reserved_fn(line) : 0; }

std::string oi_free_stock_message(const opdet_row& line, const stock_row& stock, int stocked, int mode_flags,
                                  int qty_decimals, const char* form, const char* formula_letters,
                                  const char* formula_signs) {
    const errcode_kept keep;
    std::string message;
    std::string formula_message;
    // Null or empty letters switch the formula off; the project lookups come last and are skipped
    // in that case.
    const bool formula = formula_letters && formula_signs && formula_letters[0] && formula_message_installed();
    const bool bundle = line.line_type[0] == 'B' || line.line_type[0] == 'b';
    if (stocked && !(mode_flags & OI_MODE_CREDIT_NOTE) && !bundle) {
        // With 10 free and 5 reserved for the project this gives 15; special allocations of 3,
        // where they are held apart, bring it down to 12.
        double free = stock_free_qty(stock, nullptr, qty_decimals) + oi_project_reserved_qty(line);
        if (spall_enabled()) free -= spall_special_qty(stock);
        // A line with its own decimals shows the quantity in them.
        int decimals = qty_decimals;
        // Only the first character of the override counts, and only a digit: "0" turns 10.00 into
        // 10, while a blank or a letter keeps qty_decimals.
        const std::string_view override_dp = rtrim(field_text(line.stock_qty_decs, sizeof line.stock_qty_decs));
        if (!override_dp.empty() && override_dp[0] >= '0' && override_dp[0] <= '9') decimals = override_dp[0] - '0';
        char quantity[64];
        std::snprintf(quantity, sizeof quantity, "%.*f", decimals, free);
        const char* key = using_da0651() ? "current_free" : "free_stock";
        const std::string unit(rtrim(field_text(stock.unit_code, sizeof stock.unit_code)));
        message = fmsg(key, quantity, unit);
        if (formula) {
            // The buffer can be reused because message already holds its own text. The formula
            // works on the stock record alone, so the project reservation is not added to this
            // quantity.
            std::snprintf(quantity, sizeof quantity, "%.*f", decimals,
                          fqty_formula_eval(formula_letters, formula_signs, stock));
            formula_message = fmsg(key, quantity, unit);
        }
    }
    // The field is put even when the message is empty, so a service line or credit note clears
    // what the previous line showed.
    if (form) putfield(form, "stock_message", message);
    // This asks for the projects and not for formula, so a call without formula letters still
    // empties the field.
    if (form && formula_message_installed()) putfield(form, "stock_message_x", formula_message);
    return message;
}

void oi_show_line_details(oi_line_work& work, const char* form, const stock_row& stock, int stocked,
                          int back_order_split, int tran_prices) {
    const errcode_kept keep;
    opdet_row& line = *work.line;
    // A required_qty of -1 means that direct invoice entry shows the first quantity like the other
    // modes; with another value that field is left blank and the invoiced quantity is costed.
    const bool direct_typed = (work.mode & MODE_DIRECT_INVOICE) && work.required_qty != -1;
    // The back-order split wins over the mode. With 12 ordered, 10 allocated, 5 invoiced and a
    // unit cost of 4, the cost is 40 for a split, 20 for direct_typed and 48 otherwise.
    const double qty = back_order_split ? line.allocated_qty : direct_typed ? line.despatched_qty : line.ordered_qty;
    char cost[64];
    std::snprintf(cost, sizeof cost, work.formats->currency_format[0] ? work.formats->currency_format : "%20.2f",
                  line.unit_cost * qty);
    special_price_discount(work);
    std::string discount_text(trim(work.texts.prices[0]));
    // The special price text takes precedence: such a line keeps it even when it also earns free
    // quantities.
    if (trim(work.texts.prices[0]) != trim(fmsg("special_price")) && oi_line_earns_free_quantity(line))
        discount_text = fmsg("free_quantity");
    putfield(form, "warehouse", trimmed(line.warehouse, sizeof line.warehouse));
    putfield(form, "product", trimmed(line.product, sizeof line.product));
    putfield(form, "quantity", direct_typed ? "" : std::string(trim(work.texts.qty1)));
    putfield(form, second_quantity_field(work.mode), std::string(trim(work.texts.qty2)));
    putfield(form, "unit", trimmed(line.unit, sizeof line.unit));
    putfield(form, "pricing_unit", work.units > 0 ? trimmed(line.price_unit, sizeof line.price_unit) : "");
    putfield(form, "description", trimmed(line.description, sizeof line.description));
    putfield(form, "long_desc", trimmed(line.long_description, sizeof line.long_description));
    putfield(form, "vat_code", trimmed(line.vat_code, sizeof line.vat_code));
    putfield(form, "weight", std::string(trim(work.texts.weight)));
    putfield(form, "dwo_make", trimmed(line.works_order_flag, sizeof line.works_order_flag));
    putfield(form, "line_cost", std::string(trim(cost)));
    putfield(form, "package", trimmed(line.package_code, sizeof line.package_code));
    putfield(form, "package_desc", std::string(rtrim(pack_desc(trimmed(line.package_code, sizeof line.package_code).c_str()))));
    if (using_da0450()) {
        std::string volume;
        // The volume follows the weight: a line with a blank weight text gets a blank volume, and
        // the product volume is not worked out.
        if (!trim(work.texts.weight).empty()) {
            char text[32];
            std::snprintf(text, sizeof text, "%20.5f", oi_product_volume(&stock, -1, nullptr, nullptr));
            volume = std::string(trim(text));
        }
        putfield(form, "volume", volume);
    }
    if (using_da0512()) {
        putfield(form, "product_group_a", trimmed(line.product_group1, sizeof line.product_group1));
        putfield(form, "product_group_b", trimmed(line.product_group2, sizeof line.product_group2));
        putfield(form, "product_group_c", trimmed(line.product_group3, sizeof line.product_group3));
        // Groups D to F live in the extension record, which a line may lack; groups A to C come
        // from the line itself.
        if (work.line_x) {
            putfield(form, "product_group_d", trimmed(work.line_x->dtanald, sizeof work.line_x->dtanald));
            putfield(form, "product_group_e", trimmed(work.line_x->dtanale, sizeof work.line_x->dtanale));
            putfield(form, "product_group_f", trimmed(work.line_x->dtanalf, sizeof work.line_x->dtanalf));
        }
    }
    // This holds back the tax indicator; the VAT code put further up is not affected.
    const bool suppressed = using_da0729() && work.display_off == -1;
    if (!suppressed) {
        if (using_da0263())
            putfield(form, "product_tax_ind",
                     work.line_x ? trimmed(work.line_x->product_tax_ind, sizeof work.line_x->product_tax_ind) : "");
        else
            putfield(form, "vat_code", trimmed(line.vat_code, sizeof line.vat_code));
    }
    if (pick_by_line()) putfield(form, "bo_pick_qty", work.pick_text ? std::string(trim(work.pick_text)) : "");
    // The cost takes the place of the four price fields, so discount_text is not shown here. It is
    // the cost of one unit, not multiplied by a quantity as line_cost is.
    if (using_da0432() && work.cost_option == 'Y') {
        const char* format = work.formats->currency_values ? work.formats->currency_format : work.formats->value_format;
        char current[64];
        std::snprintf(current, sizeof current, format[0] ? format : "%20.2f", line.unit_cost);
        putfield(form, "current_cost_prompt", fmsg("current_cost_prompt"));
        putfield(form, "current_cost", std::string(trim(current)));
    } else {
        putfield(form, "list_price", std::string(trim(work.texts.prices[1])));
        putfield(form, "price", std::string(trim(work.texts.prices[2])));
        putfield(form, "discount", discount_text);
        putfield(form, "value", std::string(trim(work.texts.value)));
    }
    if (syskey_yes("OPAMENDCST", "00")) {
        char unit_cost[64];
        std::snprintf(unit_cost, sizeof unit_cost, work.formats->value_format[0] ? work.formats->value_format : "%20.2f",
                      line.unit_cost);
        putfield(form, "cost_msg", fmsg("cost_msg"));
        putfield(form, "cost", std::string(trim(unit_cost)));
    }
    // The returned text is not needed, since the call puts it on the form itself.
    oi_free_stock_message(line, stock, stocked, work.mode, work.formats->qty_dp, form, work.free_qty_letters,
                          work.free_qty_signs);
    if (tran_prices) oi_show_tran_prices(work, form);
    if (work.unit_screen) oi_show_unit_screen(work);
}

void oi_show_tran_prices(const oi_line_work& work, const char* form) {
    const errcode_kept keep;
    // The price texts come in threes, each ordered discount, list price, price: 0 to 2 for the
    // details, 3 to 5 for the transaction currency, 6 to 8 for the unit screen.
    putfield(form, "tran_list_price", std::string(trim(work.texts.prices[4])));
    putfield(form, "tran_discount", std::string(trim(work.texts.prices[3])));
    putfield(form, "tran_price", std::string(trim(work.texts.prices[5])));
}

void oi_show_unit_screen(oi_line_work& work) {
    const errcode_kept keep;
    const char* form = "mult_unit_screen";
    opdet_row& line = *work.line;
    // Repeated here because this function can be called without oi_show_line_details having set
    // the discount.
    special_price_discount(work);
    const bool direct_typed = (work.mode & MODE_DIRECT_INVOICE) && work.required_qty != -1;
    // The field names match those of the details form, but "unit" holds the pricing unit here and
    // the line's own unit there.
    putfield(form, "unit", trimmed(line.price_unit, sizeof line.price_unit));
    putfield(form, "factor", encnum(line.unit_factor, 6));
    // A line without an operator is shown as multiplying by its factor.
    putfield(form, "operator", std::string(1, line.unit_operator[0] ? line.unit_operator[0] : '*'));
    putfield(form, "quantity", direct_typed ? "" : std::string(trim(work.texts.unit_qty1)));
    putfield(form, second_quantity_field(work.mode), std::string(trim(work.texts.unit_qty2)));
    putfield(form, "list_price", std::string(trim(work.texts.prices[7])));
    putfield(form, "discount", std::string(trim(work.texts.prices[6])));
    putfield(form, "price", std::string(trim(work.texts.prices[8])));
    if (pick_by_line()) putfield(form, "bo_pick_qty", work.pick_text ? std::string(trim(work.pick_text)) : "");
}
