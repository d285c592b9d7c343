/*
 * Builds contract lines from the clerk's typed entry and the item's records, converts them between
 * stock unit and line unit, and works out their VAT and nominal coding. A new line starts from the
 * typed values, then takes unit and price defaults from the supplier, the price list or the item,
 * then has its unit settled. A product or service line in contract mode gets its default terms
 * last. A price of -1 means none has been found yet, and the lookups and conversions depend on
 * that marker. Unit factor, operator and decimals are stored on the line, and the conversion
 * functions work from them alone.
 */
#include "purchasing/contracts/contract_line_build.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/orders/prices/price_entry.h"
#include "common/purchasing/contracts/contract_currency.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "purchasing/contracts/contract_line_entry.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/prices.h"
#include "tables/receipt_helpers.h"
#include "tables/stock.h"

namespace {

constexpr int POLIST_FILE = 11;
constexpr int POLIST_SLOT = 4;
constexpr int SUPPLIER_VAT_AT = 477;  // the supplier's VAT class, 10 characters

// Returns an owned copy, so the result stays valid after the field or temporary it was cut from
// has gone.
std::string text(std::string_view v) { return std::string(trim(v)); }

const po_settings& settings() { return *po_settings_load(); }

// A blank, a zero byte or any other non-digit counts as 0: '3' gives 3, ' ' gives 0.
int digit_of(const char* c) { return *c >= '0' && *c <= '9' ? *c - '0' : 0; }

// The conversion of a line's unit, or null when the line has none: an old
// row kept with factor 0, or factor 1 '*'.
const char* conversion_of(const contract_line& line, char (&op)[2]) {
    // The caller owns the two-byte buffer and the result points into it, so it must outlive the
    // returned pointer. It is filled even when null is returned; the return value, not the buffer,
    // tells whether to convert.
    op[0] = line.unit_operator[0];
    op[1] = '\0';
    if (op[0] != '*' && op[0] != '/' && op[0] != 'R') return nullptr;
    // Operator 'R' counts as a conversion whatever the factor, so the zero test applies only to
    // '*' and '/'.
    if (op[0] != 'R' && line.unit_factor == 0) return nullptr;
    if (op[0] == '*' && line.unit_factor == 1) return nullptr;
    return op;
}

// Resets both outputs before filling them, so nothing from an earlier line survives. Only typed
// values and neutral defaults are set here; the record lookups come afterwards and fill what is
// still blank or -1.
void line_start(const contract_line_place& place, char type, const contract_line_entry_buffer& entry,
                contract_line& line, contract_line_terms& terms) {
    line = contract_line{};
    contract_line_x_init(terms);
    const std::string key = contract_line_key(place.header->schedule, place.schedule_date.c_str(), place.number);
    // The key text is laid over the first bytes of the row, so the key fields must stay at the
    // front of contract_line, in the order the key is built.
    std::memcpy(&line, key.data(), CONTRACT_LINE_KEY);
    line.line_type[0] = type;
    field_set(line.warehouse, type == 'S' ? "  " : entry.warehouse);
    field_set(line.product, entry.product);
    field_set(line.unit_code, text(entry.unit));
    line.max_qty = std::atof(entry.max_qty.c_str());
    line.max_qty_action = std::atof(entry.max_qty_action.c_str());
    // An empty price becomes -1 and leaves the lookups free to supply one. A typed 0 is a real
    // price and stops them.
    line.price = text(entry.price).empty() ? -1 : std::atof(entry.price.c_str());
    // Factor 1 with '*' reads as no conversion, so the quantities count as stock units until a
    // unit is settled.
    line.unit_factor = 1;
    line.unit_operator[0] = '*';
    // Keeps the setting to one digit: 2 gives '2', 12 gives '2', and a negative value gives '0'.
    line.unit_qty_decimals[0] = static_cast<char>('0' + (settings().qty_decimals < 0 ? 0 : settings().qty_decimals % 10));
    terms.suspended[0] = 'N';
}

// Runs after the line is complete, because the tolerance defaults are taken from it. Outside
// contract mode the terms keep their initial values.
void terms_start(const contract_line_place& place, const contract_line& line, contract_line_terms& terms) {
    if (!place.contract_mode) return;
    terms.line_start_date = static_cast<int32_t>(today());
    terms.line_end_date = place.header->expiry_date;
    contract_line_tol_defaults(line, terms);
}

// The record the unit check runs on: the product's stock record, or for a
// service one whose stock unit is the service's unit.
bool unit_item(const contract_line& line, stock_row& item) {
    item = stock_row{};
    const std::string product(rtrim(field_text(line.product)));
    if (line.line_type[0] == 'S') {
        poserv_row service{};
        if (po_service_read(product.c_str(), &service) != 1) return false;
        // The same two blanks that a service line itself carries as its warehouse.
        std::memcpy(item.warehouse, "  ", 2);
        field_set(item.product, product);
        field_set(item.unit_code, rtrim(field_text(service.unit)));
        return true;
    }
    return po_stock_read(std::string(field_text(line.warehouse)).c_str(), product.c_str(), &item) == 1;
}

// The supplier's price-list row of the item, by supplier, list, item and
// two blanks.
bool price_list_row(const contract_header& header, const contract_line& line, polist_row& row) {
    const int h = FileOpen(POLIST_FILE, POLIST_SLOT);
    if (h < 0) return false;
    // The fields are padded and cut to fixed widths, 8 + 3 + 20 + 2 = 33 characters, because the
    // equal read needs the key to match in full. A short product code must keep its trailing
    // blanks.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-*.*s%-*.*s%-*.*s%-*.*s", 8, 8, std::string(field_text(header.supplier_code)).c_str(),
                  3, 3, std::string(field_text(header.price_list)).c_str(), 20, 20,
                  std::string(rtrim(field_text(line.product))).c_str(), 2, 2, "  ");
    return ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// The supplier's unit and price for the line, and in contract mode its
// price from the price list or the item (own_cost: the item's cost in the
// base currency, negative for none).
void price_lookups(const contract_line_place& place, contract_line& line, double own_cost) {
    // The sources are tried in order and the first price wins: typed, supplier's last price, price
    // list, own cost. The pricing setting decides whether the supplier's price or the list is
    // considered. The line must hold its final product and warehouse, and a blank unit if the
    // supplier's is wanted.
    const contract_header& header = *place.header;
    const std::string supplier(field_text(header.supplier_code));
    const std::string product(rtrim(field_text(line.product)));
    posinf_row info{};
    if (po_supplier_info_read(supplier.c_str(), std::string(field_text(line.warehouse)).c_str(), product.c_str(),
                              &info) == 1) {
        const std::string unit(rtrim(field_text(info.supplier_unit)));
        if (text(field_text(line.unit_code)).empty()) field_set(line.unit_code, unit);
        // The unit above is taken in either mode, but the price only in contract mode. A last
        // price of 0 counts as none and leaves the line open to the own cost below.
        if (place.contract_mode && settings().pricing == 'S' && line.price == -1 && info.last_price > 0)
            line.price = info.last_price;
    }
    if (!place.contract_mode || line.price != -1) return;
    polist_row list{};
    if (settings().pricing == 'P' && !text(field_text(header.price_list)).empty() && price_list_row(header, line, list)) {
        // The list prices per its own unit; the line keeps prices per stock
        // unit. A list unit the item cannot be bought in prices nothing.
        contract_line trial = line;
        const std::string list_unit(rtrim(field_text(list.price_unit)));
        if (!list_unit.empty()) field_set(trial.unit_code, list_unit);
        // Settling works on a copy, so a refused list unit leaves the line's unit and price as
        // they were. When it succeeds the line moves to the list's unit, and the factor used to
        // bring the price back to the stock unit is the one just settled.
        if (contract_line_unit_settle(trial, false)) {
            line = trial;
            char op[2];
            const char* conversion = conversion_of(line, op);
            line.price = conversion ? unit_qty_unapply(list.price, contract_cost_decimals(), line.unit_factor, conversion)
                                    : list.price;
        }
        // Once a list row is found the own cost is not used, even if its unit was refused; the
        // price then stays at -1.
        return;
    }
    // A cost of 0 is accepted as a price. Without header terms no conversion is possible and the
    // price stays at -1.
    if (own_cost >= 0 && place.header_terms) line.price = posched_cost_convert(own_cost, header, *place.header_terms);
}

}  // namespace

// A comment line has no unit or quantities, and its terms do not get the contract date and
// tolerance defaults.
void contract_line_new_comment(const contract_line_place& place, const contract_line_entry_buffer& entry,
                               contract_line& line, contract_line_terms& terms) {
    line_start(place, 'C', entry, line, terms);
    field_set(line.unit_code, "");
    line.max_qty = 0;
    line.max_qty_action = 0;
}

// The service is read before anything is written, so a false return leaves line and terms
// untouched.
bool contract_line_new_service(const contract_line_place& place, const contract_line_entry_buffer& entry,
                               contract_line& line, contract_line_terms& terms) {
    const std::string code(text(entry.product));
    poserv_row service{};
    if (po_service_read(code.c_str(), &service) != 1) {
        fpopmsg("service_invalid", code);
        return false;
    }
    line_start(place, 'S', entry, line, terms);
    field_set(line.nominal_category, rtrim(field_text(service.nl_category)));
    line.service_flag[0] = 'Y';
    // A service record holds no price of its own: without the supplier's
    // the clerk types it.
    price_lookups(place, line, -1);
    // The typed unit comes first, then the supplier's, and the service's own unit only if both are
    // blank.
    if (text(field_text(line.unit_code)).empty()) field_set(line.unit_code, rtrim(field_text(service.unit)));
    // A refused unit is replaced by the service's own and settled again without the show flag. The
    // line is still accepted if that second try fails.
    if (!contract_line_unit_settle(line, true)) {
        field_set(line.unit_code, rtrim(field_text(service.unit)));
        contract_line_unit_settle(line, false);
    }
    terms_start(place, line, terms);
    return true;
}

// An unknown product leaves both outputs untouched, but a failure in the later defaults leaves a
// half-built line. Use the outputs only when this returns true.
bool contract_line_new_product(const contract_line_place& place, const contract_line_entry_buffer& entry,
                               contract_line& line, contract_line_terms& terms) {
    stock_row stock{};
    if (po_stock_read(text(entry.warehouse).c_str(), text(entry.product).c_str(), &stock) != 1) {
        fpopmsg("product_invalid", text(entry.warehouse) + text(entry.product));
        return false;
    }
    line_start(place, 'P', entry, line, terms);
    if (!contract_line_product_defaults(place, line, !text(entry.unit).empty())) return false;
    terms_start(place, line, terms);
    return true;
}

// Reads the stock row again from the line's own warehouse and product, so it needs only a line
// with those set, not the typed entry. A price other than -1 already on the line is kept.
bool contract_line_product_defaults(const contract_line_place& place, contract_line& line, bool unit_typed) {
    const std::string warehouse(field_text(line.warehouse));
    const std::string product(rtrim(field_text(line.product)));
    stock_row stock{};
    if (po_stock_read(warehouse.c_str(), product.c_str(), &stock) != 1) {
        fpopmsg("product_invalid", text(warehouse) + product);
        return false;
    }
    const std::string stock_unit(rtrim(field_text(stock.unit_code)));
    // Without a typed unit the supplier's comes first, then the product's
    // purchase unit, then its stock unit.
    if (!unit_typed) field_set(line.unit_code, "");
    field_set(line.nominal_category,
              rtrim(field_text(settings().nl_category == 'N' ? stock.purch_cat : stock.sales_cat)));
    line.service_flag[0] = '\0';
    double cost = 0;
    po_default_cost(settings().po_cost_type, settings().st_cost_type, &cost, &stock);
    // The unit has to be cleared before this call, since the supplier's unit is taken only into a
    // blank field. The purchase and stock units below then fill what the supplier left blank.
    price_lookups(place, line, cost);
    if (text(field_text(line.unit_code)).empty()) {
        const std::string purchase(rtrim(field_text(stock.purchase_units)));
        field_set(line.unit_code, purchase.empty() ? stock_unit : purchase);
    }
    // A unit that cannot be settled leaves the line in the stock unit, where
    // the detail lets the clerk choose another.
    if (!contract_line_unit_settle(line, true)) {
        field_set(line.unit_code, stock_unit);
        contract_line_unit_settle(line, false);
    }
    return true;
}

// Checks the line's unit against its item and stores the unit, operator, factor and decimals
// together. Nothing is written to the line on failure, which lets callers put in another unit and
// try again.
bool contract_line_unit_settle(contract_line& line, bool show) {
    stock_row item{};
    if (!unit_item(line, item)) return false;
    const po_settings& s = settings();
    const bool service = line.line_type[0] == 'S';
    char unit[7];
    // The unit is padded to six characters plus the terminator, so "EA" goes in as "EA" and four
    // blanks. It is read back from this buffer after the check.
    std::snprintf(unit, sizeof unit, "%-6.6s", std::string(rtrim(field_text(line.unit_code))).c_str());
    char digits[2] = "0";
    char op[2] = "*";
    double factor = 1;
    const int valid = unit_check(reinterpret_cast<const char*>(&item), &item, unit, digits, UNIT_USE_PURCHASE, op,
                                 &factor, s.multi_unit == 'Y', s.qty_decimals, show ? 1 : 0, nullptr, nullptr,
                                 service ? 1 : 2, 0);
    if (!valid) return false;
    field_set(line.unit_code, rtrim(unit));
    // An empty operator becomes '*' and a zero factor becomes 1, the pair that conversion_of reads
    // as no conversion.
    line.unit_operator[0] = op[0] ? op[0] : '*';
    line.unit_factor = factor == 0 ? 1 : factor;
    line.unit_qty_decimals[0] = digits[0] ? digits[0] : '0';
    return true;
}

// Takes a quantity in the stock unit and gives it in the line's unit, to the decimals settled for
// that unit. Without a conversion it comes back unchanged.
double contract_line_qty_in_unit(const contract_line& line, double qty) {
    char op[2];
    const char* conversion = conversion_of(line, op);
    if (!conversion) return qty;
    return unit_qty_unapply(qty, digit_of(line.unit_qty_decimals), line.unit_factor, conversion);
}

// Quantities are unapplied while the price is applied, because a larger unit means fewer units at
// a higher price each. With '*' and 12, 24 stock units at 1.50 become 2 at 18.00. Nothing on the
// line records which unit its amounts are in, so a second call would convert them again.
void contract_line_to_line_unit(contract_line& line, int price_decimals) {
    char op[2];
    if (!conversion_of(line, op)) return;
    line.max_qty = contract_line_qty_in_unit(line, line.max_qty);
    line.max_qty_action = contract_line_qty_in_unit(line, line.max_qty_action);
    line.quantity = contract_line_qty_in_unit(line, line.quantity);
    // The -1 marker is left alone; converted, it would no longer be recognised as no price.
    if (line.price != -1) line.price = unit_qty_apply(line.price, price_decimals, line.unit_factor, op);
}

void contract_line_to_line_unit(contract_line& line) { contract_line_to_line_unit(line, contract_cost_decimals()); }

// The reverse of contract_line_to_line_unit: 2 at 18.00 with '*' and 12 go back to 24 at 1.50.
// Call it only on a line whose amounts are in the line unit.
void contract_line_to_stock_unit(contract_line& line) {
    char op[2];
    const char* conversion = conversion_of(line, op);
    if (!conversion) return;
    // Nine decimals are passed here instead of the line's own, so that a fraction of a stock unit
    // is not cut to the coarser precision of the line unit.
    line.max_qty = unit_qty_apply(line.max_qty, 9, line.unit_factor, conversion);
    line.max_qty_action = unit_qty_apply(line.max_qty_action, 9, line.unit_factor, conversion);
    line.quantity = unit_qty_apply(line.quantity, 9, line.unit_factor, conversion);
    if (line.price != -1)
        line.price = unit_qty_unapply(line.price, contract_cost_decimals(), line.unit_factor, conversion);
}

// Returns false only when the line's item cannot be read. A refused VAT account sets coding.error,
// and the rest of the coding is still filled in, so callers must look at both.
bool contract_line_nominal_setup(const contract_header& header, const contract_header_terms& header_terms,
                                 const contract_line& line, bool existing, contract_line_coding& coding) {
    coding = contract_line_coding{};
    char supplier[920] = {};
    supplier_for_company(std::string(field_text(header.pl_company)).c_str(),
                         std::string(field_text(header.supplier_code)).c_str(), supplier);
    const plsupp_row& supplier_row = *reinterpret_cast<const plsupp_row*>(supplier);
    std::snprintf(coding.currency, sizeof coding.currency, "%s", std::string(rtrim(field_text(supplier_row.currency))).c_str());
    // The VAT class is taken by byte position from the raw record, so SUPPLIER_VAT_AT must follow
    // any change in the supplier layout.
    const std::string supplier_vat(rtrim(field_text(supplier + SUPPLIER_VAT_AT, 10)));
    const std::string product(rtrim(field_text(line.product)));
    std::string item_vat;
    if (line.line_type[0] == 'S') {
        poserv_row service{};
        if (po_service_read(product.c_str(), &service) != 1) {
            fpopmsg("service_invalid", product);
            return false;
        }
        item_vat = std::string(rtrim(field_text(service.vat_class)));
        coding.vat_type[0] = service.vat_ind;
    } else {
        stock_row stock{};
        const std::string warehouse(field_text(line.warehouse));
        if (po_stock_read(warehouse.c_str(), product.c_str(), &stock) != 1) {
            fpopmsg("product_invalid", text(warehouse) + product);
            return false;
        }
        item_vat = std::string(rtrim(field_text(stock.vat_type)));
        // A product is marked 'G', so the VAT account check below can run only for a service whose
        // indicator is 'V'.
        coding.vat_type[0] = 'G';
    }
    vat_matrix_lookup(coding.vat_code, supplier_vat.c_str(), item_vat.c_str(), "");
    char analysis[33];
    std::memcpy(analysis, line.analysis_a, sizeof analysis);
    if (settings().nl_installed == 'Y' && coding.vat_type[0] == 'V') {
        // The VAT of the line is posted to its code's account: one the
        // ledger refuses is reported, and the clerk codes the line himself.
        char vat_account[17] = {};
        vat_nl_code(coding.vat_code, vat_account, 0);
        // An account passes only if it is not blank and the ledger check returns -1.
        if (text(vat_account).empty() || ponl_check_account(vat_account, analysis, "", 0, "") != -1) {
            fpopmsg("inv_vat_gl_code", text(coding.vat_code), text(vat_account));
            coding.error = true;
        }
    }
    char coding_key[PONL_LINE_KEY + 1];
    std::snprintf(coding_key, sizeof coding_key, "%-22.22s", contract_line_key_of(line).c_str());
    // The field is three characters without a terminator; the zeroed fourth byte ends the string.
    char category[4] = {};
    std::memcpy(category, line.nominal_category, 3);
    ponl_code_find(coding_key, category, analysis, "", coding.account, 'S', coding.project, coding.exprev);
    // For a line split over several accounts the account field holds the message word for "many"
    // instead of an account. It is compared with the same message text, so the two must come from
    // the same wording.
    const bool many = text(coding.account) == text(fmsg("many"));
    coding.apportioned = many;
    const std::string location(rtrim(field_text(header_terms.location)));
    // The location prefix goes only on a new line with a single account; an existing line keeps
    // the account that was found. The result is copied to a string before the write, so the
    // account buffer is not read while it is being overwritten.
    if (!existing && !many && using_project("DA0361", 0) && !location.empty())
        std::snprintf(coding.account, sizeof coding.account, "%s",
                      std::string(rtrim(po_location_nl_prefix(coding.account, location.c_str()))).c_str());
    return true;
}
