// The despatch of a bundle (see bundle_despatch.h).
#include "sales/bundle_lines/bundle_despatch.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/orders/bundle_lines/bundle_allocation.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/despatch/despatch_lines.h"
#include "tables/cost_helpers.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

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

// Where a component's cost comes from when costs follow the warehouse
// (DA0398): the warehouse's cost currency, its look-up row and the rate
// from that currency into the customer's (the conversion's rate record
// as well under DA0659). Without a cost source the component keeps the
// cost its issue gave it in the order's currency.
struct component_cost_source {
    bool found = false;
    char currency[4] = {};
    opwhlup_row lookup{};
    rate_record rate{};
    rate_record conversion{};
};

std::string key_text(const char* key) { return std::string(rtrim(syskey_get(key, "00"))); }

// The component's stock record as it stands, read without lock through
// the run's stock table. False when it cannot be read.
bool component_stock(const opdent_line_run& run, const opdet_row& line, stock_row& stock) {
    if (run.stock_handle < 0) return false;
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse, 2), field_text(line.product));
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key);
    return dbi_read(run.stock_handle, DBI_EQUAL, k, 1, 0, &stock, sizeof stock) >= 0;
}

// Finds the cost source of the component's warehouse and fills cos, the
// cost of sales the stock history of the component's issue is to record.
component_cost_source component_source(const opdent_line_run& run, const opdet_row& line,
                                       movement_cost_of_sale& cos) {
    component_cost_source s;
    s.rate.rate = 1;
    s.rate.op[0] = '*';
    char warehouse[3];
    std::snprintf(warehouse, sizeof warehouse, "%-2.2s", line.warehouse);
    const std::string base = key_text("BASECURR");
    const std::string year = key_text("SLYEAR");
    const std::string type = key_text("SLCURRTYPE");
    const std::string period = key_text("SLPERIOD");
    gettime();
    s.found = opc_get_cost_source(warehouse, base.c_str(), run.currency, &s.rate, year.c_str(), type.c_str(),
                                  period.c_str(), sysdate, &s.lookup, nullptr, s.currency, 0, nullptr,
                                  &s.conversion) != 0;
    if (!s.found || !run.header) return s;
    stock_row stock{};
    if (component_stock(run, line, stock))
        OPStockHistoryCOS(run.header, warehouse, s.currency, &s.lookup, &stock, opc_cost_date(run.header),
                          run.currency, 0, 0, cos);
    return s;
}

// The cost per stock unit of what one issue of the component took, in
// the stock's own currency: the weighted cost (OPWTCOST) or the cost of
// the parts OPCOSBRK names of the issue's movement.
double issue_base_cost(const opdent_line_run& run, const opdet_row& line, double issued, const stock_movement& move) {
    if (issued == 0) return 0;
    if (!run.weighted_cost) return opdord_cost_components(run.cost_break, move) / issued;
    stock_row stock{};
    return component_stock(run, line, stock) ? static_cast<double>(stock.standard_cost) : 0;
}

// The component's unit cost under DA0398 from u, its cost per stock unit
// in the stock's currency: with OPTRCOST the price-list cost of the
// stock history's look-up, or, when that gives none, u with the
// cost-of-sales discount; then into the customer's currency by the cost
// source's rate, at the value decimals.
double component_cost(const opdent_line_run& run, const component_cost_source& source, double u,
                      const movement_cost_of_sale& cos) {
    const bool conversion = using_da0659() != 0;
    double cost = u;
    if (syskey_yes("OPTRCOST", "00")) {
        cost = cos.value;
        if (cost == 0) cost = opc_apply_discount(&source.rate, u, cos.discount, -1, conversion ? 1 : 0, 1, run.value_dp);
    }
    const double converted =
        opc_convert_currency(&source.rate, cost, -1, -1, -1, run.value_dp, conversion ? &source.conversion : nullptr);
    return std::isfinite(converted) ? converted : 0;
}

// True unless the component's share of the bundles comes to nothing in
// its stock unit while the line holds or asks for a quantity.
bool despatches_what_it_holds(const opdet_row& line) {
    if (line.line_type[0] == 'C' || bundle_qty_nonzero(line.despatched_qty)) return true;
    return !bundle_qty_nonzero(line.sell_despatched_qty) && !bundle_qty_nonzero(line.allocated_qty);
}

// A refusal, on screen or in the run log.
template <class... A>
void tell(bool popups, const char* key, const A&... args) {
    if (popups)
        fpopmsg(key, args...);
    else
        printlog(fmsg(key, args...));
}

int failed(dbi_transaction& tx, const char* key, bool popups) {
    const int status = errcode;
    tx.abort();
    tell(popups, "line_write_failed", status, key);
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
    const auto ratio_of = [&](const opdet_row& line) {
        return bundle.sell_ordered_qty != 0 ? line.sell_ordered_qty / bundle.sell_ordered_qty : 0;
    };
    // Each component's batch choice is asked before the bundle's rows are
    // taken, so that no component's issue waits for the clerk's answer.
    // None is asked from the component that leaves the bundle on.
    std::vector<int> choices(components.size(), -1);
    for (size_t i = 0; i < components.size(); ++i) {
        opdet_row line = components[i].line;
        if (line.line_type[0] == 'C') continue;
        const double share = pellround(bundles * ratio_of(line), run.qty_dp);
        line.sell_despatched_qty = share;
        line.despatched_qty = bundle_line_stock_qty(line, share);
        if (!despatches_what_it_holds(line)) break;
        if (run.stock_installed) choices[i] = opdent_batch_choice(run, line, line.despatched_qty);
    }
    struct choice_reset {
        opdent_line_run& run;
        ~choice_reset() { run.batch_choice = -1; }
    } reset{run};
    dbi_transaction tx;
    if (tx.status() < 0) return failed(tx, order.c_str(), popups);
    bundle.unit_cost = 0;
    int despatched = 1;
    for (size_t i = 0; i < components.size(); ++i) {
        opdet_row& line = components[i].line;
        if (line.line_type[0] == 'C') continue;
        run.batch_choice = choices[i];
        const double ratio = ratio_of(line);
        const double share = pellround(bundles * ratio, run.qty_dp);
        line.sell_despatched_qty = share;
        line.despatched_qty = bundle_line_stock_qty(line, share);
        if (!despatches_what_it_holds(line)) {
            // Confirming it would mark the component despatched with
            // nothing issued and its allocation left behind.
            tx.abort();
            tell(popups, "bundle_nothing_despatched", rtrim(field_text(bundle.product)),
                 rtrim(field_text(line.product)));
            return 0;
        }
        if (line.line_type[0] == 'P' && run.stock_installed) {
            // The component is issued in full or the bundle stays.
            double left = line.despatched_qty;
            double cost = 0;
            double base_cost = 0;
            const bool by_source = using_da0398() != 0;
            stock_movement move;
            const component_cost_source source =
                by_source ? component_source(run, line, move.cos) : component_cost_source{};
            while (bundle_qty_nonzero(left)) {
                const double issued = opdent_issue_line(run, line, left, on_screen, move);
                if (issued < 0) {
                    // Its stock stayed held or the issue was refused: the
                    // bundle stays for a later despatch.
                    tx.abort();
                    return 0;
                }
                cost += line.unit_cost * issued;
                if (source.found) base_cost += issue_base_cost(run, line, issued, move) * issued;
                left = pellround(left - issued, run.qty_dp);
                if (!bundle_qty_nonzero(left)) break;
                if (!popups || fpopmsg("must_fully_despatch", std::string(rtrim(field_text(line.product)))) == 1) {
                    tx.abort();
                    return 0;
                }
            }
            line.unit_cost = line.despatched_qty != 0 ? pellround(cost / line.despatched_qty, run.value_dp) : 0;
            if (source.found && !run.amend_cost)
                line.unit_cost = line.despatched_qty != 0
                                     ? component_cost(run, source, base_cost / line.despatched_qty, move.cos)
                                     : 0;
        }
        set_state(line);
        if (!rewrite_line(run.line_handle, line, components[i].x)) return failed(tx, order.c_str(), popups);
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
