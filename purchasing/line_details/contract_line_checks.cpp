// The checks of a line of an order placed under a contract (DA0534): the
// required date within the contract line's dates, no more ordered against
// a contract or contract line that is complete, and the contract's limits
// on the quantity, each refusal naming the quantity the line may order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_quantity_checks.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/purchase_orders.h"

namespace {

struct contract_rows {
    contract_header header{};
    contract_header_terms header_terms{};
    contract_line line{};
    contract_line_terms terms{};
    std::string contract;
    std::string number;
};

// The contract line of the order line with its contract, read without
// lock. False when the line has none (nothing is checked then).
bool rows_of(const poord_run& r, const podet_row& line, contract_rows& out) {
    if (!r.s.da0534) return false;
    const std::string contract(rtrim(field_text(r.o.x.contract_no)));
    if (contract.empty()) return false;
    std::string number;
    std::string on;
    if (!contract_line_of_order_line(contract.c_str(), line, on, number)) return false;
    out.contract = std::string(rtrim(on));
    out.number = number;
    if (contract_header_read(3, out.contract.c_str(), 0, out.header, out.header_terms) < 0) return false;
    const std::string key = contract_line_key(out.contract.c_str(), nullptr, std::atoi(number.c_str()));
    const int h = FileOpen(POSCHEDD_FILE, 3);
    return h >= 0 && contract_line_read(h, key.c_str(), &out.line, &out.terms);
}

std::string line_label(const std::string& number) { return std::string(trim(number)); }

}  // namespace

bool poord_contract_date_check(const poord_run& r, const podet_row& line) {
    contract_rows c;
    if (!rows_of(r, line, c)) {
        // The contract lists the item (the line list saw to that) but none
        // of its lines holds the required date: the line would be ordered
        // outside the contract's dates and booked against none of them.
        // Its one line of the item, whatever its dates, names them.
        if (!r.s.da0534) return true;
        const std::string contract(rtrim(field_text(r.o.x.contract_no)));
        if (contract.empty()) return true;
        podet_row undated = line;
        std::memset(undated.date_required, ' ', sizeof undated.date_required - 1);
        undated.date_required[sizeof undated.date_required - 1] = '\0';
        std::string on;
        std::string number;
        if (!contract_line_of_order_line(contract.c_str(), undated, on, number)) return true;
        const std::string key = contract_line_key(std::string(rtrim(on)).c_str(), nullptr, std::atoi(number.c_str()));
        const int h = FileOpen(POSCHEDD_FILE, 3);
        if (h < 0 || !contract_line_read(h, key.c_str(), &c.line, &c.terms)) return true;
        fpopmsg("invalid_con_date", std::string(rtrim(on)), line_label(number), datconv(c.terms.line_start_date),
                datconv(c.terms.line_end_date));
        return false;
    }
    const long day = datchk(std::string(rtrim(field_text(line.date_required))));
    if (day < c.terms.line_start_date || day > c.terms.line_end_date) {
        fpopmsg("invalid_con_date", c.contract, line_label(c.number), datconv(c.terms.line_start_date),
                datconv(c.terms.line_end_date));
        return false;
    }
    return true;
}

bool poord_contract_qty_check(const poord_run& r, const podet_row& line, double previous) {
    // Less than the contract holds already never breaks a limit.
    if (line.qty_ordered <= previous) return true;
    contract_rows c;
    if (!rows_of(r, line, c)) return true;
    if (c.terms.complete[0] == 'Y') {
        fpopmsg("calloff_status_line", c.contract, line_label(c.number));
        return false;
    }
    if (c.header_terms.complete[0] == 'Y') {
        fpopmsg("calloff_status_head", c.contract);
        return false;
    }
    char order_ref[16];
    std::snprintf(order_ref, sizeof order_ref, "%-10.10s%-4.4s", std::string(line.order_no, 10).c_str(),
                  std::string(line.order_line_no, 4).c_str());
    contract_qty_refusal refused[CONTRACT_QTY_CHECKS];
    const std::string date_text(rtrim(field_text(line.date_required)));
    const int n = contract_qty_checks(c.header, c.line, c.terms, line.qty_ordered, previous, order_ref,
                                      date_text.c_str(), refused);
    if (n == 0) return true;
    // The permitted quantities in the line's own unit, as the clerk types it.
    const int tran_dp = line.trans_unit_dp[0] >= '0' && line.trans_unit_dp[0] <= '9' ? line.trans_unit_dp[0] - '0' : 0;
    const double per_stock = line.qty_ordered != 0 ? line.tran_order_qty / line.qty_ordered : 1;
    std::vector<std::string> lines{fmsg("contract_limits", c.contract, line_label(c.number))};
    for (int i = 0; i < n; ++i)
        lines.push_back(fmsg(refused[i].message, std::string(trim(encnum(refused[i].permitted * per_stock, tran_dp))),
                             std::string(rtrim(field_text(line.unit_code)))));
    allowkey({0});
    poplist(lines);
    return false;
}
