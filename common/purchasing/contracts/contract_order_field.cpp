/*
 * Puts a purchase order on a contract, or takes it off, through the contract field of the order
 * form. A number typed or browsed runs through a chain of checks; one that fails shows its message
 * and the field is asked again. The caller's header and extension row change only once a number
 * has passed them all or the field was emptied. The contract's terms, company, rates and delivery
 * address are then copied into them. No row is written here, so saving is left to the caller.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/contracts/contract_browses.h"
#include "common/purchasing/contracts/contract_orders.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/services/using.h"
#include "tables/purchase_orders.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int CEADDR_ROW = 429;

std::string text(std::string_view field) { return std::string(rtrim(field)); }

// The key holds just the ten-character order number, so the exact read may miss; the next row in
// key order is then the order's first line if it has any. The number is compared again because
// that next row may belong to a later order.
bool order_has_lines(const pohead_row& header) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", header.order_no);
    const std::string order(key, 10);
    podet_row line{};
    const int h = FileOpen(PODET_FILE, 3);
    if (h < 0) return false;
    int status = ARead(h, DBI_EQUAL, key, 1, 0, &line, sizeof line);
    if (status == MISSING) status = ARead(h, DBI_NEXT, key, 1, 0, &line, sizeof line);
    return status >= 0 && std::memcmp(line.order_no, order.data(), 10) == 0;
}

// The general address of the code into the order's six delivery lines.
void delivery_address(pohead_row& header, const char* code) {
    char dir[512] = "";
    co_path("", "CEFILESDD", dir, sizeof dir);
    char row[CEADDR_ROW] = {};
    {
        const dbi_handle h(dbi_open((std::string(dir) + "ceaddr.m").c_str(), 0, 0, 0));
        if (!h.ok()) return;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s", code);
        // An address code that is not on file leaves the order's six delivery lines as they were.
        if (dbi_read(h.get(), DBI_EQUAL, key, 1, 0, row, CEADDR_ROW) < 0) return;
    }
    char* lines[] = {header.del_address_1, header.del_address_2, header.del_address_3,
                     header.del_address_4, header.del_address_5, header.del_address_6};
    // Offsets of six adjoining 33-character fields in the raw row (72 + 33 = 105, and so on); each
    // goes into a 34-byte line, which leaves room for the terminator.
    const int at[] = {72, 105, 138, 171, 204, 237};
    for (int i = 0; i < 6; ++i) field_set(lines[i], 34, rtrim(field_text(row + at[i], 33)));
}

}  // namespace

// Returns 1 when the order took over another contract, 0 when the clerk left, the number stayed
// the same, the field was emptied or the order already has lines.
int contract_order_field(pohead_row& header, pohead_x& x) {
    const std::string current = text(field_text(x.contract_no));
    if (order_has_lines(header)) {
        if (current.empty())
            fpopmsg("non_contract_po");
        else
            fpopmsg("contract_fixed", current);
        return 0;
    }
    // The clerk edits a copy, so a refused number never reaches the order.
    char number[11] = {};
    std::snprintf(number, sizeof number, "%s", current.c_str());
    for (;;) {
        useform("order_header");
        fkeys(fmsg("list_129"));
        allowkey({1, 2, 9, 0});
        usefield(1, "contract", 0, number, "S10");
        const int k = newget(1, 0);
        if (k == 1) return 0;
        if (k == 2) {
            contract_header_browse(number, text(field_text(header.supplier_no)).c_str(),
                                   text(field_text(header.pl_company)).c_str());
            continue;
        }
        if (k != 9 && k != 0) continue;
        const std::string typed = text(number);
        if (typed.empty()) {
            field_set(x.contract_no, "");
            putfield("order_header", "contract", "");
            return 0;
        }
        contract_header ch{};
        contract_header_terms terms{};
        // Besides a number that cannot be read, a header of another kind than 'A' is refused here
        // with the same message.
        if (contract_header_read(3, typed.c_str(), 0, ch, terms) < 0 || ch.kind != 'A') {
            fpopmsg("invalid_contract", typed);
            continue;
        }
        if (text(field_text(ch.supplier_code)) != text(field_text(header.supplier_no))) {
            fpopmsg("contract_supp_err", typed, text(field_text(header.supplier_no)));
            continue;
        }
        // Both flags must be exactly 'N'; a blank flag refuses the contract too.
        if (ch.suspended != 'N' || terms.complete[0] != 'N') {
            fpopmsg("contract_stat_err", typed);
            continue;
        }
        const long required = datchk(text(field_text(header.required_date)));
        // The expiry day itself still counts: a contract expiring on the 31st takes an order
        // required on the 31st but not one for the 1st after it. A zero date on either side skips
        // the test.
        if (ch.expiry_date && required && ch.expiry_date < required) {
            fpopmsg("contract_expired", typed, datconv(ch.expiry_date));
            continue;
        }
        // Tested after the checks, so an unchanged number must still pass them, but it does not
        // overwrite rates or address already on the order.
        if (typed == current) return 0;
        field_set(x.contract_no, typed);
        field_set(x.del_terms, field_text(terms.delivery_terms));
        field_set(header.nl_company, field_text(ch.nl_company));
        // A contract rate that rounds to zero leaves the order's own exchange rate in place and
        // marks the source '2'; a rate of 1.25, say, replaces it and marks '1'.
        if (pellround(terms.contract_rate, 9) == 0) {
            x.rate_source[0] = '2';
        } else {
            header.exchange_rate = terms.contract_rate;
            x.rate_source[0] = '1';
        }
        if (using_project("DA0659", 0)) {
            x.exrate1 = terms.exrate1;
            x.exrate2 = terms.exrate2;
            std::memcpy(x.exop1, terms.exop1, sizeof x.exop1);
            std::memcpy(x.exop2, terms.exop2, sizeof x.exop2);
        }
        const std::string address = text(field_text(terms.del_addr_code));
        if (!address.empty()) delivery_address(header, address.c_str());
        putfield("order_header", "contract", typed);
        return 1;
    }
}
