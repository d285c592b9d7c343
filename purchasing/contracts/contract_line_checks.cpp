/*
 * Decides whether an edited contract or schedule line can be accepted, and prepares the prices and
 * tolerance texts that go with it. The functions share no state; results travel through return
 * values and reference parameters. The values and terms checks set the field before testing it, so
 * the first failure leaves it named and a full pass clears it. The last two functions put the same
 * call-off comparison to different ordered quantities.
 */
#include "purchasing/contracts/contract_line_checks.h"

#include <cstring>
#include <utility>

#include "common/purchasing/contracts/contract_orders.h"
#include "common/purchasing/tolerances/tolerances.h"
#include "common/stock/units/units.h"
#include "platform/base/strings.h"

std::string contract_line_values_check(const contract_line& line, const contract_line_check_context& context,
                                       std::string& field) {
    field = "max_qty";
    // Zero means no maximum, so both comparisons are skipped for it. Otherwise a maximum of 100
    // fails against an action quantity of 120, and a maximum of 10 fails once 12 are ordered.
    if (line.max_qty < 0 || (line.max_qty != 0 && line.max_qty_action != 0 && line.max_qty < line.max_qty_action) ||
        (line.max_qty != 0 && line.quantity > 0 && line.max_qty < line.quantity))
        return "invalid_max_qty";
    if (line.max_qty == 0 && context.contract_mode && context.header_max_value == 0) return "must_have_qty";
    field = "max_qty_action";
    if (line.max_qty_action < 0) return "invalid_max_qty_act";
    field = "price";
    // An untyped price on a schedule skips this test, which is how -1 can reach the discount
    // checks below. Contract mode refuses zero as well as negatives.
    if (context.price_typed || context.contract_mode) {
        if (line.price < 0 || (context.contract_mode && line.price <= 0)) return "invalid_price";
    }
    field = "discount";
    if (line.price == -1 && line.discount != 0) return "bad_disc_fixed_price";
    if (line.price == 0 && line.discount != 0) return "bad_disc_zero_price";
    if (context.contract_mode && (line.discount < 0 || line.discount > 100)) return "invalid_discount";
    field.clear();
    return "";
}

// With the same line on both sides, a difference from the input can come only from rounding on the
// way.
double contract_line_price_reunit(const contract_line& line, double price) {
    return contract_line_price_reunit(line, line, price);
}

double contract_line_price_reunit(const contract_line& from, const contract_line& to, double price) {
    // A price per line unit is the stock unit's price the other way round
    // from a quantity: per stock unit it is unapplied, per line unit applied.
    // A unit without a usable conversion leaves its step out.
    auto usable = [](const contract_line& l, char (&op)[2]) {
        op[0] = l.unit_operator[0];
        op[1] = '\0';
        return (op[0] == '*' || op[0] == '/') && l.unit_factor != 0;
    };
    char op[2];
    // The condition fills op before the conversion reads it; the next statement overwrites it for
    // the other line. If neither unit is usable, the price comes back unrounded.
    const double per_stock =
        usable(from, op) ? unit_qty_unapply(price, contract_cost_decimals(), from.unit_factor, op) : price;
    return usable(to, op) ? unit_qty_apply(per_stock, contract_price_decimals(to), to.unit_factor, op) : per_stock;
}

std::string contract_line_add_check(bool contract_complete, char line_type) {
    return contract_complete && line_type != 'C' ? "no_add_complete" : "";
}

std::string contract_line_terms_check(const contract_header& header, contract_line_terms& terms,
                                      const contract_line_terms& before, long today_day, std::string& field,
                                      std::vector<std::string>& warnings) {
    field = "line_start_date";
    if (terms.line_start_date == 0) return "invalid_start_date";
    // Compared with the stored date first, so a line that began in the past can be accepted again
    // without a warning.
    if (terms.line_start_date != before.line_start_date && terms.line_start_date < today_day)
        warnings.push_back("start_before_today");
    if (terms.line_end_date != 0 && terms.line_end_date != before.line_end_date && terms.line_end_date < today_day)
        warnings.push_back("end_before_today");
    // This compares raw bytes, padding included, so terms should start as a copy of before.
    // Changing a flag alone is enough to bring the end date under test. It has to run before the
    // reason is cleared below, which alters terms.
    if (std::memcmp(&terms, &before, sizeof terms) != 0) {
        field = "line_end_date";
        if (terms.line_end_date == 0 || terms.line_end_date < terms.line_start_date) return "invalid_end_date";
        if (header.expiry_date != 0 && terms.line_end_date > header.expiry_date) warnings.push_back("end_after_expiry");
    }
    field = "complete";
    if (terms.complete[0] != 'Y' && terms.complete[0] != 'N') return "invalid_complete";
    field = "suspended";
    if (terms.suspended[0] != 'Y' && terms.suspended[0] != 'N') return "invalid_suspended";
    if (terms.suspended[0] != 'Y') std::memset(terms.status_reason, 0, sizeof terms.status_reason);
    field.clear();
    return "";
}

namespace {

// Anything but a digit, including the '\0' of a zeroed record, counts as no decimals.
int quantity_decimals(const contract_line& line) {
    const char c = line.unit_qty_decimals[0];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string call_off_text(const contract_line_terms& terms) {
    return std::string(rtrim(field_text(terms.contract_call_off_to)));
}

}  // namespace

void contract_line_fill_tolerances(contract_line_tolerances& typed, const contract_line_tolerances& defaults) {
    auto fill = [](std::string& text, const std::string& fallback) {
        // A text of blanks counts as empty here.
        if (trim(text).empty()) text = fallback;
    };
    fill(typed.call_off, defaults.call_off);
    fill(typed.delivery_qty, defaults.delivery_qty);
    fill(typed.invoice_value, defaults.invoice_value);
    fill(typed.invoice_price, defaults.invoice_price);
    fill(typed.invoice_quantity, defaults.invoice_quantity);
}

void contract_line_user_tolerances(contract_line_tolerances& typed, const tol_record& groups) {
    // The array reference ties this to 31-character group fields; another width would not compile.
    auto take = [](std::string& text, const char (&group)[31]) {
        const std::string own(rtrim(field_text(group)));
        if (!own.empty()) text = own;
    };
    take(typed.call_off, groups.call_off);
    take(typed.delivery_qty, groups.delivery_qty);
    take(typed.invoice_value, groups.invoice_value);
    take(typed.invoice_price, groups.invoice_price);
    take(typed.invoice_quantity, groups.invoice_qty);
}

const char* contract_line_tolerance_syntax(const contract_line_tolerances& typed, std::string& bad) {
    // Pointers avoid copying the texts, and the array order decides which of several bad texts is
    // reported.
    const std::pair<const std::string*, const char*> order[] = {{&typed.call_off, "call_off_tol"},
                                                                {&typed.delivery_qty, "delivery_qty_tol"},
                                                                {&typed.invoice_value, "invoice_value_tol"},
                                                                {&typed.invoice_price, "invoice_price_tol"},
                                                                {&typed.invoice_quantity, "invoice_quantity_tol"}};
    for (const auto& [text, field] : order) {
        if (!tol_check_syntax(text->c_str())) {
            bad = *text;
            return field;
        }
    }
    return nullptr;
}

std::string contract_line_under_tolerance_check(const contract_line& line, const contract_line_terms& terms,
                                                std::string& field) {
    if (line.max_qty <= 0 || terms.complete[0] == 'Y') return "";
    // Zero stands in for the ordered quantity. A negative result means the tolerance is not
    // reached, so the line passes and field is left as the caller had it.
    if (contract_call_off_check(call_off_text(terms).c_str(), line.max_qty, 0, quantity_decimals(line)) < 0) return "";
    field = "call_off_tol";
    return "under_tolerance";
}

// Uses the line's real ordered quantity: with a maximum of 100 and a tolerance of "-10", 95
// reaches it and 89 does not.
bool contract_line_reaches_tolerance(const contract_line& line, const contract_line_terms& terms) {
    if (line.max_qty <= 0 || terms.complete[0] == 'Y') return false;
    return contract_call_off_check(call_off_text(terms).c_str(), line.max_qty, line.quantity,
                                   quantity_decimals(line)) >= 0;
}
