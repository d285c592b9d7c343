/*
 * Asks the five limits of a contract line in turn and reports, for each one that refuses, the most
 * the order line could order. It also settles which contract line an order line belongs to: a
 * stored link decides first, then the clerk's last choice, then a walk of the index file
 * POSCHDDM_FILE that accepts a single line valid on the required date. The choice is one value
 * shared by the whole program. contract_item_line_choose replaces it and contract_item_line reads
 * it without using it up, so it stays in force until the next choice.
 */
#include "common/purchasing/contracts/contract_quantity_checks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/tolerances/tolerances.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/purchase_orders.h"

namespace {

double at_least_0(double v) { return v > 0 ? v : 0; }

// price 0: any quantity keeps within a value, so the order line's own
// quantity is what it may order.
double by_price(double value, double price, double otherwise) { return price > 0 ? value / price : otherwise; }

}  // namespace

int contract_qty_checks(const contract_header& header, const contract_line& line, contract_line_terms& terms,
                        double quantity, double previous, const char* order_ref, const char* date_text,
                        contract_qty_refusal* out) {
    int n = 0;
    auto refuse = [&](const char* message, double permitted) {
        std::snprintf(out[n].message, sizeof out[n].message, "%s", message);
        // A limit that is already used up gives a negative figure, which is reported as 0.
        out[n].permitted = at_least_0(permitted);
        ++n;
    };
    // What the contract holds already of this line is not ordered again:
    // the running checks see only the change.
    const double change = quantity - previous;
    char message[CONTRACT_MESSAGE] = "";
    if (!contract_qty_action_check(line, quantity, message)) refuse(message, line.max_qty_action);
    if (!contract_qty_tolerance_check(line, terms, change, message)) {
        double upper = line.max_qty;
        double lower = 0;
        tol_limits(std::string(rtrim(field_text(terms.contract_call_off_to))).c_str(), line.max_qty, &upper, &lower);
        // The check counted only the change, so what this order line already holds is added back.
        // With an upper limit of 100, 90 on the contract line and 5 of those held here, the line
        // may go to 100 - 90 + 5 = 15.
        refuse(message, upper - line.quantity + previous);
    }
    // The limit per order takes the whole quantity, not the change: an action value of 50 at price
    // 5 permits 10.
    if (!contract_value_action_check(header, line, quantity, message))
        refuse(message, by_price(header.max_value_action, line.price, quantity));
    // The value left buys the change, and previous comes on top: 1000 - 990 at price 5 buys 2
    // more. At price 0 the figure falls back to previous alone.
    if (!contract_value_check(header, line, change, message))
        refuse(message, by_price(header.max_value - header.value, line.price, 0) + previous);
    if (!contract_order_total_check(header, line, order_ref, date_text, quantity, message)) {
        const double others = contract_order_date_quantity(line, order_ref, date_text);
        // One check covers two limits, and only its message tells which one refused. The limit
        // holds for the order's total on that date, so the other lines' quantity is taken off
        // below.
        const double limit = std::strcmp(message, "contract_po_qty") == 0
                                 ? line.max_qty_action
                                 : by_price(header.max_value_action, line.price, quantity + others);
        refuse(message, limit - others);
    }
    return n;
}

namespace {

// The contract line the clerk chose for the new order line of an item:
// the order, the item prefix of contract_item_line and the line's number.
struct chosen_item_line {
    std::string order;
    std::string prefix;
    std::string number;
};
chosen_item_line chosen;

// The result has 33 characters: warehouse 2, product 20, contract 10, type 1. It has to match the
// start of an index row byte for byte, and any type but 'S' counts as 'P'.
std::string item_prefix(const char* contract, const podet_row& line) {
    const char type = line.line_type[0] == 'S' ? 'S' : 'P';
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "%-2.2s%-20.20s%-10.10s%c", std::string(field_text(line.warehouse)).c_str(),
                  std::string(field_text(line.product)).c_str(), contract_number_key(contract).c_str(), type);
    return prefix;
}

}  // namespace

void contract_item_line_choose(const char* contract, const char* order_no, const podet_row& line, const char* number) {
    // The old choice goes before the arguments are looked at, so an incomplete call also forgets
    // it.
    chosen = chosen_item_line{};
    if (!contract || !order_no || !number || !*number) return;
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", order_no);
    chosen.order = order;
    chosen.prefix = item_prefix(contract, line);
    chosen.number = std::string(number).substr(0, 4);
}

std::string contract_item_line(const char* contract, const podet_row& line) {
    const std::string wanted = item_prefix(contract, line);
    // A choice that fits is returned without reading its line or testing its dates. The order was
    // padded to ten characters when stored, as it is compared here with the full field.
    if (!chosen.number.empty() && chosen.prefix == wanted &&
        chosen.order == std::string(line.order_no, 10))
        return chosen.number;
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "%s", wanted.c_str());
    const int h = FileOpen(POSCHDDM_FILE, 3);
    if (h < 0) return "";
    const errcode_kept keep;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", prefix);
    contract_line_index row{};
    // The prefix is shorter than the key: the equal read only positions.
    int status = ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (status < 0) status = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row);
    const long day = datchk(std::string(rtrim(field_text(line.date_required))));
    std::string found;
    for (; status >= 0; status = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        // The line number comes last in the key, so the rows of one item lie together and the
        // first different prefix ends the walk.
        if (std::memcmp(&row, prefix, 33) != 0) break;
        char k[CONTRACT_LINE_KEY + 1];
        std::snprintf(k, sizeof k, "%s000000%-4.4s", contract_number_key(contract).c_str(),
                      std::string(row.line_number, 4).c_str());
        contract_line cl{};
        contract_line_terms terms{};
        FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        FileReadx(POSCHEDD_FILE, 3, -1, 'D', 1, k, 0, &cl, &terms, 0, sizeof cl, sizeof terms);
        if (errcode < 0) continue;
        // Both end dates are included. When datchk gives 0 for the required date, the dates are
        // not tested at all.
        if (day && (day < terms.line_start_date || day > terms.line_end_date)) continue;
        // A second valid line makes the answer ambiguous: with 0001 and 0003 both valid, neither
        // is returned.
        if (!found.empty()) return "";
        found = std::string(row.line_number, 4);
    }
    return found;
}

bool contract_line_of_order_line(const char* contract, const podet_row& line, std::string& contract_out,
                                 std::string& number) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", std::string(line.order_no, 10).c_str(),
                  std::string(line.order_line_no, 4).c_str());
    contract_po_link link{};
    if (contract_link_of_order_line(key, link)) {
        // The link's contract replaces the one passed in, and the two may differ.
        contract_out = std::string(link.contract, 10);
        number = std::string(link.contract_line, 4);
        return true;
    }
    // contract_out is filled even when no line is found; only the return value tells whether
    // number can be used.
    contract_out = contract_number_key(contract);
    number = contract_item_line(contract, line);
    return !number.empty();
}
