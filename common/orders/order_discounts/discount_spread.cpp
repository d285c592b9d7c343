// Spreading an order's discounts over its lines at invoicing: each order
// entry whose charge code is marked for spreading is shared out by line
// value over the discountable lines, the last of them taking what rounding
// left, and is replaced in the repository by the lines' own entries.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/line_values/line_values.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"
#include "tables/sales_orders.h"

namespace {

constexpr int CHARGE_CODES_FILE = 610;
// About a minute of one-second pauses for a line another user holds.
constexpr int LOCK_TRIES = 60;

// Whether the charge code of the entry (key 2 from its fifteenth
// character) is marked to be spread over the lines.
bool spread_marked(const cgrepos_row& entry) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.8s", entry.repos_key2 + 14);
    cgchcode_row code{};
    const int kept = errcode;
    const bool found = FileRead(CHARGE_CODES_FILE, 1, 'D', 1, key, 0, &code, 0) && errcode == 0;
    errcode = kept;
    return found && code.split_discount[0] == 'y';
}

// A finite quotient, or 0.
double quotient(double over, double under) {
    const double q = under != 0 ? over / under : 0;
    return std::isfinite(q) ? q : 0;
}

// Reads the line with lock, waiting (bounded) while another user holds
// it. False when it cannot be had (errcode its status).
bool read_locked(int handle, const char* order, int number, opdet_row& line, opdet_x& x) {
    row_lock_policy policy;
    policy.bound = LOCK_TRIES + 1;
    policy.give_up = [] {};
    return wait_for_row_lock(
               [&] {
                   if (opdet_read(handle, order, number, 1, line, x) && errcode >= 0) return 0;
                   return errcode < 0 ? errcode : static_cast<int>(DBI_ERROR);
               },
               policy) >= 0;
}

}  // namespace

void opdsc_spread_order_discount(bool* last_line, double order_value, double* left, ophead_row& header,
                                 opdet_row& line, const cgrepos_row& entry, ll_list* new_entries) {
    const double amount = entry.trancurrval;
    double share = 0;
    double b = 0;
    if (last_line && *last_line) {
        share = *left;
        b = pellround(quotient(*left, amount), 4);
        *last_line = false;
    } else {
        b = pellround(order_value, 9) > 0 ? pellround(quotient(line.net_value, order_value), 9) : 0;
        share = pellround(amount * b, syskey_int("LOCALDEC", "00"));
    }
    *left -= share;
    // A line despatched nothing keeps its unit prices; its share is taken
    // all the same.
    if (line.despatched_qty != 0) line.net_price -= share / line.despatched_qty;
    if (line.sell_despatched_qty != 0) line.sell_net_price -= share / line.sell_despatched_qty;
    header.order_discount += share;
    cgrepos_row copy = entry;
    char entity[CG_ENTITY_LEN + 1] = {};
    std::snprintf(entity, sizeof entity, "%.14s", line.line_key);
    std::snprintf(copy.repos_key1, sizeof copy.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", entity, ""));
    const std::string scheme(entry.repos_key3 + CG_QUALIFIER_LEN + CG_ENTITY_LEN, CG_SCHEME_LEN);
    std::snprintf(copy.repos_key3, sizeof copy.repos_key3, "%s", CGEntityKey("OPORD", entity, scheme.c_str()));
    copy.lineord[0] = 'L';
    copy.baseval *= b;
    copy.chg_value *= b;
    copy.basecurrval *= b;
    // The line's entry is exactly its share, so the shares add up to the
    // order's entry.
    copy.trancurrval = share;
    if (new_entries) CGListAddNextSequence(new_entries, &copy);
}

int opdsc_invoice_discounts(ophead_row& header, int lines_handle) {
    char order[11] = {};
    std::snprintf(order, sizeof order, "%-10.10s", header.order_number);
    char entity[15] = {};
    std::snprintf(entity, sizeof entity, "%s~~~~", order);
    const int decimals = syskey_int("STVALDEC", "00");
    const double order_value = pellround(order_value_total(order, lines_handle), decimals);

    std::vector<cgrepos_row> spread;
    int first = 1;
    cgrepos_row row{};
    while (CGRepNext(1, 'Y', "DISC", "OPORD", entity, &row, &first))
        if (spread_marked(row)) spread.push_back(row);
    errcode = 0;
    if (spread.empty()) return 0;

    ll_list* old_entries = CGRepListNew();
    ll_list* new_entries = CGRepListNew();
    int status = old_entries && new_entries ? 0 : DBI_ERROR;
    for (const cgrepos_row& entry : spread) {
        if (status) break;
        // Listed under its own key, so that the master row of that key goes.
        if (ll_write(old_entries, &entry) != -1) {
            status = DBI_ERROR;
            break;
        }
        double left = entry.trancurrval;
        int last_number = 0;
        opdet_row line{};
        opdet_x x{};
        for (int after = 0; opdet_next(lines_handle, order, after, line, x); after = opdet_line_number(line)) {
            const int number = opdet_line_number(line);
            if (!opdsc_line_discountable(header, line)) continue;
            if (!read_locked(lines_handle, order, number, line, x)) {
                status = errcode < 0 ? errcode : LOCKED;
                break;
            }
            last_number = number;
            opdsc_spread_order_discount(nullptr, order_value, &left, header, line, entry, new_entries);
            if (!opdet_rewrite(lines_handle, line, x) || errcode < 0) {
                status = errcode < 0 ? errcode : DBI_ERROR;
                break;
            }
        }
        if (status) break;
        errcode = 0;
        if (pellround(left, 6) != 0 && last_number) {
            if (!read_locked(lines_handle, order, last_number, line, x)) {
                status = errcode < 0 ? errcode : LOCKED;
                break;
            }
            bool last = true;
            // The last line's entry was listed with its share: the rest is
            // its own second entry.
            opdsc_spread_order_discount(&last, order_value, &left, header, line, entry, new_entries);
            if (!opdet_rewrite(lines_handle, line, x) || errcode < 0) status = errcode < 0 ? errcode : DBI_ERROR;
        }
    }
    if (!status && (CGRepDeleteFromMasterUsingList(old_entries, 1) < 0 || CGRepAddToMaster(new_entries, 1) < 0))
        status = errcode < 0 ? errcode : DBI_ERROR;
    CGRepListFree(old_entries);
    CGRepListFree(new_entries);
    errcode = status;
    return status ? -1 : 0;
}
