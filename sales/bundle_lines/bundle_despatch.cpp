// The despatch of a bundle (see bundle_despatch.h).
#include "sales/bundle_lines/bundle_despatch.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/orders/bundle_lines/bundle_allocation.h"
#include "common/orders/order_records/order_records.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "sales/despatch/despatch_lines.h"
#include "tables/sales_orders.h"

namespace {

std::string order_of(const opdet_row& line) { return std::string(field_text(line.line_key, 10)); }

bool linked(const opdet_row& line) { return !trim(field_text(line.bundle_link)).empty(); }

// Rewrites a line read earlier, made the handle's current row again.
bool rewrite_line(int handle, const opdet_row& line, const opdet_x& x) {
    opdet_row row{};
    opdet_x row_x{};
    if (!opdet_read(handle, order_of(line).c_str(), opdet_line_number(line), 1, row, row_x)) return false;
    return opdet_rewrite(handle, line, x) != 0 && errcode >= 0;
}

void set_state(opdet_row& line) {
    line.line_state[0] = bundle_qty_nonzero(line.sell_despatched_qty - line.sell_ordered_qty) ? 'P' : 'D';
}

int failed(dbi_transaction& tx, const char* key, bool popups) {
    const int status = errcode;
    tx.abort();
    if (popups)
        fpopmsg("line_write_failed", status, key);
    else
        printlog(fmsg("line_write_failed", status, key));
    errcode = status;
    return -1;
}

}  // namespace

int bundle_despatch(opdent_line_run& run, opdet_row& bundle, opdet_x& bundle_x, bool on_screen) {
    const std::string order = order_of(bundle);
    const double bundles = bundle.sell_allocated_qty;
    if (!(bundles > 0)) return 0;
    struct component {
        opdet_row line;
        opdet_x x;
    };
    std::vector<component> components;
    {
        component c{};
        int after = opdet_line_number(bundle);
        while (opdet_next(run.line_handle, order.c_str(), after, c.line, c.x) && linked(c.line)) {
            after = opdet_line_number(c.line);
            components.push_back(c);
        }
    }
    const bool popups = on_screen || run.mode == OPDENT_MODE_INTERACTIVE;
    dbi_transaction tx;
    if (tx.status() < 0) return failed(tx, order.c_str(), popups);
    bundle.unit_cost = 0;
    int despatched = 1;
    for (component& c : components) {
        opdet_row& line = c.line;
        if (line.line_type[0] == 'C') continue;
        const double ratio = bundle.sell_ordered_qty != 0 ? line.sell_ordered_qty / bundle.sell_ordered_qty : 0;
        const double share = pellround(bundles * ratio, run.qty_dp);
        line.sell_despatched_qty = share;
        line.despatched_qty = bundle_line_stock_qty(line, share);
        if (line.line_type[0] == 'P' && run.stock_installed) {
            // The component is issued in full or the bundle stays.
            double left = line.despatched_qty;
            double cost = 0;
            while (bundle_qty_nonzero(left)) {
                const double issued = opdent_issue_line(run, line, left, on_screen);
                if (issued < 0) {
                    // Its stock stayed held or the issue was refused: the
                    // bundle stays for a later despatch.
                    tx.abort();
                    return 0;
                }
                cost += line.unit_cost * issued;
                left = pellround(left - issued, run.qty_dp);
                if (!bundle_qty_nonzero(left)) break;
                if (!popups || fpopmsg("must_fully_despatch", std::string(rtrim(field_text(line.product)))) == 1) {
                    tx.abort();
                    return 0;
                }
            }
            line.unit_cost = line.despatched_qty != 0 ? pellround(cost / line.despatched_qty, run.value_dp) : 0;
        }
        set_state(line);
        if (!rewrite_line(run.line_handle, line, c.x)) return failed(tx, order.c_str(), popups);
        if (bundle.despatched_qty + share > 0) ++despatched;
        // The bundle's cost per unit is its components' costs per bundle unit.
        bundle.unit_cost += line.unit_cost * ratio;
    }
    bundle.unit_cost = pellround(bundle.unit_cost, run.value_dp);
    bundle.sell_despatched_qty = bundles;
    bundle.despatched_qty = bundle_line_stock_qty(bundle, bundles);
    set_state(bundle);
    if (!rewrite_line(run.line_handle, bundle, bundle_x)) return failed(tx, order.c_str(), popups);
    if (tx.commit() < 0) return failed(tx, order.c_str(), popups);
    run.lines_despatched += despatched;
    return despatched;
}
