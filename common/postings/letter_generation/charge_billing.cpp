/*
 * Appends the charges of a work table to an existing sales order as service lines. The order's
 * last line number is found first, then the work rows are read in key order and their entries are
 * numbered on from there. A charge is written at once at its net price; when the next entry of the
 * same row is VAT, that stored line is read back under lock and rewritten with gross prices. A
 * failure returns -1 with the earlier lines already written.
 */
#include "common/postings/letter_generation/charge_billing.h"

#include <cstdio>
#include <string>

#include "common/postings/letter_generation/letter_charges.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/order_records/order_records.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "tables/sales_orders.h"

namespace {

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Written as a negated comparison, so an amount that is not a number also ends the row.
bool line_ends(const charge_work_row& row, int i) {
    return text_of(row.nominal[i], sizeof row.nominal[i]).empty() || !(row.amount[i] > 0);
}

// The order's last line number by reading its lines 1, 2, ... until one is
// missing; 0 when the order has none.
int last_line(int handle, const char* order) {
    opdet_row line{};
    opdet_x x{};
    int n = 0;
    while (n < 9999 && opdet_read(handle, order, n + 1, 0, line, x)) ++n;
    return n;
}

// A service line of the order for one charge: quantity 1 at the charge's
// price, its VAT at the rate of its code, not yet VAT-inclusive.
void charge_line(opdet_row& l, opdet_x& x, const char* order, int number, const charge_work_row& row, int i,
                 int decimals) {
    opdet_new_line(l, x, order, number, "");
    const double amount = row.amount[i];
    const std::string description = text_of(row.description[i], sizeof row.description[i]);
    const std::string vat_code = text_of(row.vat_code[i], sizeof row.vat_code[i]);
    l.line_type[0] = 'S';
    field_set(l.product, description.substr(0, 20));
    field_set(l.description, description.substr(0, 20));
    field_set(l.long_description, description);
    field_set(l.nominal_code1, text_of(row.nominal[i], sizeof row.nominal[i]));
    field_set(l.vat_code, vat_code);
    // Without a VAT code the rate stays 0, and so does the VAT amount.
    double rate = 0;
    if (!vat_code.empty()) vat_rate(vat_code.c_str(), &rate, 0);
    l.vat_rate = rate;
    // An amount of 200 at rate 20 gives 20 / 100 * 200 = 40. This figure is replaced when a VAT
    // entry follows the charge.
    l.vat_amount = pellround(rate / 100 * amount, decimals, 0);
    field_set(l.vat_inclusive, "N");
    l.ordered_qty = l.allocated_qty = l.despatched_qty = 1;
    l.sell_ordered_qty = l.sell_allocated_qty = l.sell_despatched_qty = 1;
    l.list_price = l.net_price = l.sell_list_price = l.sell_net_price = amount;
    l.price_list_price = l.price_net_price = amount;
    l.net_value = amount;
}

}  // namespace

int cm_charge_order_lines(int work_handle, const char* order_number, int order_lines, int decimals) {
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", order_number ? order_number : "");
    int number = last_line(order_lines, order);
    if (number == 0) return 0;
    int written = 0;
    charge_work_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    for (int mode = DBI_FIRST; dbi_read(work_handle, mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
        // These start afresh with each work row, so a VAT entry is not folded into a charge of the
        // previous row.
        opdet_row line{};
        opdet_x x{};
        double net = 0;
        bool open_line = false;
        for (int i = 0; i < CHARGE_WORK_LINES && !line_ends(row, i); ++i) {
            const char kind = row.kind[i][0];
            // With entries charge, V, V the first V is folded into the charge and the second
            // becomes its own line, because folding closes the open line.
            if (kind != 'V' || !open_line) {
                // A charge line (or a VAT line with no charge before it)
                // is a line of its own.
                if (number >= 9999) {
                    errcode = DBI_ERROR;
                    return -1;
                }
                charge_line(line, x, order, ++number, row, i, decimals);
                if (!opdet_write(order_lines, line, x)) return -1;
                ++written;
                net = row.amount[i];
                open_line = kind != 'V';
                continue;
            }
            // The VAT of the charge just written goes into it: its prices
            // include the VAT, its net value stays the charge.
            opdet_row held{};
            opdet_x hx{};
            // If the line cannot be read back, the copy just written from memory is used for the
            // rewrite.
            if (!opdet_read(order_lines, order, number, 1, held, hx)) {
                held = line;
                hx = x;
            }
            const double vat = row.amount[i];
            held.vat_amount = vat;
            // VAT of 20 on a net of 100 gives 20 * 100 / 100 = 20; the test for 0 avoids a
            // division by zero. The prices then become 120 while the net value stays 100.
            held.vat_rate = net != 0 ? vat * 100 / net : 0;
            field_set(held.vat_inclusive, "Y");
            field_set(held.vat_code, text_of(row.vat_code[i], sizeof row.vat_code[i]));
            const double gross = net + vat;
            held.list_price = held.net_price = held.sell_list_price = held.sell_net_price = gross;
            held.price_list_price = held.price_net_price = gross;
            held.net_value = net;
            // The status is kept until after the unlock, so a failed rewrite releases the row too.
            const int status = opdet_rewrite(order_lines, held, hx);
            dbi_unlock(order_lines, 0);
            if (!status) return -1;
            open_line = false;
        }
    }
    return written;
}
