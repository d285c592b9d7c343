// The deletion of a direct document from its customer screen (F5): its
// lines and header erased, or marked deleted where the site keeps them,
// and its value taken off the customer, all in one transaction.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_input/customer_balance.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "sales/direct_entry/direct_entry_internal.h"

namespace {

bool credit(int mode) { return (mode & OPMODE_CREDIT) != 0; }
bool reclaim(int mode) { return (mode & OPMODE_CREDIT_RECLAIM) != 0; }

std::string key_value(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

// Whether the document's lines moved stock when they were entered: every
// invoice where stock is installed, credit notes only with OPCNSTOCK YES,
// reclaims never.
bool lines_move_stock(int mode) {
    if (key_value("ST_INSTAL") == "NO" || reclaim(mode)) return false;
    return !credit(mode) || key_value("OPCNSTOCK") == "YES";
}

bool moves_stock(const opdet_row& line) {
    return line.line_type[0] == 'P' && std::strncmp(line.product, "*value", 6) != 0;
}

}  // namespace

bool dord_delete(dord_run& r) {
    dord_document& d = r.d;
    const std::string number(rtrim(std::string(d.number, 10)));
    std::vector<opdet_row> lines;
    for (int after = 0;;) {
        opdet_row line{};
        opdet_x x{};
        if (!opdet_next(r.line, number.c_str(), after, line, x)) break;
        lines.push_back(line);
        after = opdet_line_number(line);
    }
    // Stock that the lines moved is given back by the reversal, which is
    // not built here: such a document is not deleted, so that stock and
    // document never go out of step.
    if (lines_move_stock(r.s.mode))
        for (const opdet_row& line : lines)
            if (moves_stock(line)) {
                fpopmsg("delete_stock_not_built", number);
                return false;
            }
    if (!confdel(r.header, 0, number)) return false;

    const bool mark = key_value("OPMARKDEL") == "YES";
    dbi_transaction txn;
    int status = 0;
    if (!mark)
        for (const opdet_row& line : lines)
            if (!opdet_erase(r.line, number.c_str(), opdet_line_number(line))) {
                status = errcode < 0 ? errcode : -1;
                break;
            }
    if (status >= 0) {
        if (mark) {
            ophead_row held{};
            ophead_x held_x{};
            ophead_read(r.header, d.number, 1, held, held_x);
            status = errcode;
            d.header.status[0] = '9';
            if (status >= 0) status = ARewrite(r.header, &d.header, sizeof d.header, 0);
            if (status >= 0) audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&d.header));
        } else if (!ophead_erase(r.header, number.c_str())) {
            status = errcode < 0 ? errcode : -1;
        }
        if (status >= 0) audit_sop_delete(0, OPHEAD_FILE);
    }
    if (status >= 0 && d.value_before != 0) {
        slcust_row buffer{};
        int first = 0;
        status = oi_customer_balance_direct(&d.header, &buffer, r.customer, credit(r.s.mode) ? 1 : 0, &first, 0.0,
                                            d.value_before, r.s.stat_order ? 1 : 0);
        if (status == MISSING) status = 0;
    }
    if (status < 0) {
        txn.abort();
        fpopmsg("order_error", std::to_string(status));
        return false;
    }
    if (txn.commit() < 0) {
        fpopmsg("order_error", std::to_string(errcode));
        return false;
    }
    dbi_unlock(r.header, 0);
    return true;
}
