// The contract side of purchase-order entry and goods receipt: the order
// line's contract line is found through its link, or for a new line as the
// contract's one line of that item valid at the line's required date.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_orders.h"
#include "common/purchasing/contracts/contract_quantity_checks.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/purchase_orders.h"

namespace {

constexpr int POHEAD_FILE = 48;

// Fourteen characters, order number then line number, both padded: the form in which
// contract_link_of_order_line looks a link up. The fields are copied by length first because they
// need not be terminated.
std::string order_line_key(const podet_row& line) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", std::string(line.order_no, 10).c_str(),
                  std::string(line.order_line_no, 4).c_str());
    return key;
}

// Reads the contract number from the stored order header's extension; a header that cannot be read
// gives the same empty text as an order without a contract.
std::string order_contract(const char* order_no) {
    char key[12];
    std::snprintf(key, sizeof key, "%-10.10s", order_no);
    pohead_row head{};
    pohead_x x{};
    FXMarkColumns(POHEAD_FILE, -1);
    FileReadx(POHEAD_FILE, 3, -1, 'D', 1, key, 0, &head, &x, 0, sizeof head, sizeof x);
    if (errcode < 0) return "";
    return std::string(rtrim(field_text(x.contract_no)));
}

}  // namespace

// Turns the -1 or 0 of contract_line_for_product into 1 or 0. A kind other than 'S' is looked up
// as 'P'.
int contract_lists_item(const char* contract, const podet_row& line, char kind) {
    return contract_line_for_product(kind == 'S' ? 'S' : 'P', contract, line) ? 1 : 0;
}

// Books the change of one order line on its contract and returns a message key, or empty text for
// nothing to say. old_line is null for a new line and line is null for a deleted one; at least one
// must be given.
const char* contract_po_line_actuals(const pohead_row& header, const podet_row* old_line, const podet_row* line) {
    const podet_row& l = line ? *line : *old_line;
    const std::string key = order_line_key(l);
    contract_po_link link{};
    std::string contract;
    std::string number;
    if (contract_link_of_order_line(key.c_str(), link)) {
        contract = std::string(link.contract, 10);
        number = std::string(link.contract_line, 4);
    } else {
        // A deleted line without a link was not booked on a contract, so there is nothing to take
        // back.
        if (!line) return "";
        contract = order_contract(header.order_no);
        if (contract.empty()) return "";
        number = contract_item_line(contract.c_str(), *line);
        if (number.empty()) return "";
    }
    // A missing side counts as zero: 10 changed to 15 books 5, a new line of 10 books 10, and
    // deleting it books -10.
    const double delta = (line ? line->qty_ordered : 0) - (old_line ? old_line->qty_ordered : 0);
    // A deletion goes on even with a zero quantity, because contract_actuals_update also has the
    // link to remove.
    if (delta == 0 && line) return "";
    const int flags =
        contract_actuals_update(contract.c_str(), number.c_str(), key.c_str(), line ? 0 : 1, header.exchange_rate, delta);
    // Both flags can be set together when the last open line fills up; the message about the whole
    // contract then wins.
    if (flags & 2) return "warn_cont_complete";
    if (flags & 1) return "warn_line_complete";
    return "";
}

// Fills in warehouse and product when the contract leaves just one choice, and returns 1;
// otherwise the order line stays untouched. With items A and B on the contract a blank product
// gives 0, while typing B finds its warehouse.
int contract_product_prefill(const char* contract, podet_row& line) {
    const std::string number = contract_number_key(contract);
    const int h = FileOpen(POSCHDDM_FILE, 3);
    if (h < 0) return 0;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", number.c_str());
    contract_line_index row{};
    int status = ARead(h, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    if (status == MISSING) status = ARead(h, DBI_NEXT, key, 2, 0, &row, sizeof row);
    const std::string product(rtrim(field_text(line.product)));
    int count = 0;
    contract_line_index chosen{};
    for (; status >= 0; status = ARead(h, DBI_NEXT, key, 2, 0, &row, sizeof row)) {
        if (std::memcmp(row.contract_ref, number.data(), 10) != 0) break;
        if (row.item_type == 'C') continue;
        // item_key starts with two characters of warehouse and twenty of product. The warehouse is
        // not compared, so one product listed in two warehouses counts as two matches.
        if (!product.empty() && std::string(rtrim(std::string_view(row.item_key + 2, 20))) != product) continue;
        chosen = row;
        ++count;
    }
    if (count != 1) return 0;
    field_set(line.warehouse, std::string_view(chosen.item_key, 2));
    field_set(line.product, rtrim(std::string_view(chosen.item_key + 2, 20)));
    return 1;
}

// Without a line key the contract as a whole is asked. With one, the contract argument is not
// used: the link names contract and line, and an order line without a link may be received.
bool contract_receipt_allowed(const char* contract, const char* line_key) {
    if (!line_key) return contract_receipt_check(contract, nullptr) == 0;
    contract_po_link link{};
    if (!contract_link_of_order_line(line_key, link)) return true;
    return contract_receipt_check(std::string(link.contract, 10).c_str(), std::string(link.contract_line, 4).c_str()) == 0;
}

// Expects line.qty_received to include delta already. It does not look at the line's state, so a
// part receipt on a line still open is not to be passed in: 4 received of 10 would move the
// contract by -6.
int contract_receipt_actuals(const pohead_row& header, const podet_row& line, double delta) {
    contract_po_link link{};
    const std::string key = order_line_key(line);
    if (!contract_link_of_order_line(key.c_str(), link)) return 0;
    // The contract holds what was ordered; what arrives beyond it (or short
    // of it when the line is closed) moves the contract by the difference.
    const double before = line.qty_received - delta;
    const double excess_before = before > line.qty_ordered ? before - line.qty_ordered : 0;
    // The excess booked by earlier receipts is taken off so that it is not booked twice. With 10
    // ordered, going from 8 to 13 received moves 3; a further 2 gives 15 - 10 - 3 = 2. Closing at
    // 8 moves -2.
    const double move = line.qty_received - line.qty_ordered - excess_before;
    if (move == 0) return 0;
    contract_actuals_update(std::string(link.contract, 10).c_str(), std::string(link.contract_line, 4).c_str(),
                            key.c_str(), 0, header.exchange_rate, move);
    return 0;
}
