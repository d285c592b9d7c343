#include "purchasing/contracts/contract_line_checks.h"

#include <cstring>

#include "common/stock/units/units.h"

std::string contract_line_values_check(const contract_line& line, const contract_line_check_context& context,
                                       std::string& field) {
    field = "max_qty";
    if (line.max_qty < 0 || (line.max_qty != 0 && line.max_qty_action != 0 && line.max_qty < line.max_qty_action) ||
        (line.max_qty != 0 && line.quantity > 0 && line.max_qty < line.quantity))
        return "invalid_max_qty";
    if (line.max_qty == 0 && context.contract_mode && context.header_max_value == 0) return "must_have_qty";
    field = "max_qty_action";
    if (line.max_qty_action < 0) return "invalid_max_qty_act";
    field = "price";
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

double contract_line_price_reunit(const contract_line& line, double price) {
    char op[2] = {line.unit_operator[0], '\0'};
    if (op[0] != '*' && op[0] != '/') return price;
    // A price per line unit is the stock unit's price the other way round
    // from a quantity: per stock unit it is unapplied, per line unit applied.
    const double per_stock = unit_qty_unapply(price, contract_cost_decimals(), line.unit_factor, op);
    return unit_qty_apply(per_stock, contract_price_decimals(line), line.unit_factor, op);
}

std::string contract_line_add_check(bool contract_complete, char line_type) {
    return contract_complete && line_type != 'C' ? "no_add_complete" : "";
}

std::string contract_line_terms_check(const contract_header& header, contract_line_terms& terms,
                                      const contract_line_terms& before, long today_day, std::string& field,
                                      std::vector<std::string>& warnings) {
    field = "line_start_date";
    if (terms.line_start_date == 0) return "invalid_start_date";
    if (terms.line_start_date != before.line_start_date && terms.line_start_date < today_day)
        warnings.push_back("start_before_today");
    if (terms.line_end_date != 0 && terms.line_end_date != before.line_end_date && terms.line_end_date < today_day)
        warnings.push_back("end_before_today");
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
