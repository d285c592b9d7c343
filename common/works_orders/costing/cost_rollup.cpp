// The roll-up of a works order's costs into its cost record, and the
// planned cost of operations and routes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_posting/stock_posting.h"
#include "common/works_orders/costing/works_order_costs.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/stock.h"
#include "tables/works_bills.h"
#include "tables/works_orders.h"
#include "tables/works_routes.h"

namespace {

// Prices the work and material of one works order and stores the rounded amounts in the cost
// record the caller passes in. The roll-up has a fixed order: the order's lines and operations are
// summed first, wo_cost_variants then uses those sums for whichever bill or route the order itself
// followed, and only after that are amounts scaled and rounded. Route rows and order operations
// are both reduced to op_cost_input, so ws_op_cost prices them alike. The variant keys must
// already be in the cost record, because they decide which bills and routes are costed.
constexpr int FILE_BMALTH = 432;
constexpr int FILE_WSROUTH = 435;
constexpr int FILE_WSROUTD = 436;
constexpr int FILE_WSALTRH = 441;
constexpr int FILE_WSALTRD = 442;
constexpr int FILE_WSMC = 463;
constexpr int FILE_WSEM = 464;
constexpr int FILE_WSWC = 465;
constexpr int FILE_WSSK = 466;
constexpr int FILE_WSWOP = 467;
constexpr int FILE_BMWOD = 468;

// With nobody at the screen the text goes to the run log instead of a pop-up.
void notice(const std::string& text) {
    if (user_present())
        pop_a(text);
    else
        runlog_write(text);
}

bool blank(const char* field, size_t width) { return trim(field_text(field, width)).empty(); }

// Reads a resource row by its code; false (rates 0) when missing.
template <class Row>
bool resource(int file, const char* code, Row& row) {
    // A blank code would otherwise be padded to ten spaces and looked up like a real one.
    if (!code || trim(code).empty()) return false;
    const int h = FileOpen(file, 1);
    if (h < 0) return false;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", code);
    return ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// The per-minute rate of a labour resource: a skill "S" or an operator "O".
double labour_rate(char type, const char* code, double factor) {
    // An hourly rate of 30 with a factor of 1.2 gives 30 * 1.2 / 60 = 0.6 per minute. A type other
    // than "S" or "O", blank included, makes the labour free.
    if (type == 'S') {
        wssk_row r{};
        return resource(FILE_WSSK, code, r) ? r.rate * factor / 60 : 0;
    }
    if (type == 'O') {
        wsem_row r{};
        return resource(FILE_WSEM, code, r) ? r.rate * factor / 60 : 0;
    }
    return 0;
}

// Both lengths come from the array types, so the field is read to its own width and the copy is
// cut to fit and terminated.
template <size_t N, size_t M>
void code_of(char (&to)[N], const char (&from)[M]) {
    std::snprintf(to, N, "%s", std::string(rtrim(field_text(from, M))).c_str());
}

// A route row describes the work for any quantity, so the caller supplies the one to cost.
op_cost_input from_route(const wsroutd_row& d, double quantity) {
    op_cost_input in;
    in.quantity = quantity;
    in.op_type = d.op_type[0];
    in.mc_type = d.mc_type[0];
    code_of(in.mc_code, d.mc_code);
    in.subcontract = d.subcontract[0];
    in.setup_type = d.setup_type[0];
    code_of(in.setup_code, d.setup_code);
    in.run_type = d.run_type[0];
    code_of(in.run_code, d.run_code);
    in.delay_minutes = d.delay_minutes;
    in.delay_percent = d.delay_percent;
    in.setup_minutes = d.setup_minutes;
    in.run_minutes = d.run_minutes;
    in.run_quantity = d.run_quantity;
    in.overhead_percent = d.overhead_percent;
    return in;
}

// The counterpart of from_route, except that the quantity is the row's own. A field added to
// op_cost_input has to be filled in both, or route cost and planned cost stop being comparable.
op_cost_input from_order(const wswop_row& w) {
    op_cost_input in;
    in.quantity = w.quantity;
    in.op_type = w.op_type[0];
    in.mc_type = w.mc_type[0];
    code_of(in.mc_code, w.mc_code);
    in.subcontract = w.subcontract[0];
    in.setup_type = w.setup_type[0];
    code_of(in.setup_code, w.setup_code);
    in.run_type = w.run_type[0];
    code_of(in.run_code, w.run_code);
    in.delay_minutes = w.delay_minutes;
    in.delay_percent = w.delay_percent;
    in.setup_minutes = w.setup_minutes;
    in.run_minutes = w.run_minutes;
    in.run_quantity = w.run_quantity;
    in.overhead_percent = w.overhead_percent;
    return in;
}

// Slots 1 to 3 land in the labour, overhead and outwork places, so machine cost is recorded as
// overhead. Slot 0 stays 0 because ws_op_cost never fills it.
cost_breakdown breakdown_of(const op_cost_totals& t) {
    cost_breakdown b;
    for (int i = 0; i < 4; ++i) b.amount[i] = t.amount[i];
    return b;
}

}  // namespace

// The totals are added to and never cleared, so a caller starts a new sum with a fresh
// op_cost_totals.
int ws_op_cost(const op_cost_input& op, op_cost_totals& t, double batch_quantity) {
    if (op.op_type == 'C') return 0;
    const double factor = syskey_real("WSRATEFACT", "00");
    // A quantity of 250 in batches of 100 gives ceil(2.5) = 3 set-ups, and set-up time is then
    // charged three times for machine and labour alike.
    const double setups = batch_quantity > 0 ? std::ceil(op.quantity / batch_quantity) : 1;
    double setup_rate = 0, run_rate = 0;
    if (op.mc_type == 'M') {
        wsmc_row m{};
        // When the row is missing both rates stay 0: the minutes are still counted, but no machine
        // cost is added.
        if (resource(FILE_WSMC, op.mc_code, m)) {
            setup_rate = m.setup_rate * factor / 60;
            run_rate = m.run_rate * factor / 60;
        }
    } else if (op.mc_type == 'W') {
        wswc_row w{};
        if (resource(FILE_WSWC, op.mc_code, w)) setup_rate = run_rate = w.rate * factor / 60;
    }
    // The totals may already hold earlier operations; this snapshot keeps the overhead percentage
    // to what this call adds.
    const double before = t.amount[1] + t.amount[2] + t.amount[3];
    const int machine_slot = op.subcontract == 'Y' ? 3 : 2;
    const int labour_slot = op.subcontract == 'Y' ? 3 : 1;
    // The delay is charged once, however many set-ups there are, and at the run rate: 60 minutes
    // at 0.5 and 50 percent cost 15.
    const double delay = op.delay_minutes * run_rate * op.delay_percent / 100;
    t.amount[machine_slot] += op.setup_minutes * setup_rate * setups + delay;
    t.amount[4] += op.delay_minutes;
    // Runs are not rounded up: 250 with a run quantity of 100 is 2.5 runs, so 10 run minutes
    // become 25. A run quantity of 0 means the run minutes count once for the whole operation.
    const double runs = op.run_quantity == 0 ? 1 : op.quantity / op.run_quantity;
    const double run_minutes = op.run_minutes * runs;
    t.amount[machine_slot] += run_minutes * run_rate;
    t.amount[7] += run_minutes;
    const double setup_labour = labour_rate(op.setup_type, op.setup_code, factor);
    const double run_labour = labour_rate(op.run_type, op.run_code, factor);
    t.amount[labour_slot] += op.setup_minutes * setup_labour * setups + run_minutes * run_labour;
    t.amount[6] += op.setup_minutes * setups;
    const double added = t.amount[1] + t.amount[2] + t.amount[3] - before;
    // If the operation added 200 and the percentage is 15, slot 5 grows by 30 and slots 1 to 3
    // stay as they are.
    t.amount[5] += added * op.overhead_percent / 100;
    return -1;
}

void ws_route_cost(const wsrouth_row& route, op_cost_totals& totals, double quantity, int alternative) {
    const int h = FileOpen(alternative ? FILE_WSALTRD : FILE_WSROUTD, 1);
    if (h < 0) return;
    char key[40];
    std::snprintf(key, sizeof key, "%-22.22s", route.assembly);
    // This read only sets the position and its result is ignored; the loop then takes rows for as
    // long as their first 22 characters match.
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    wsroutd_row d{};
    while (ARead(h, DBI_NEXT, key, 1, 0, &d, sizeof d) >= 0 && std::memcmp(d.route_key, route.assembly, 22) == 0) {
        // A space and a zero byte both count as no kind. Skipped rows do not end the scan.
        if (d.op_type[0] == 'C' || (d.kind != ' ' && d.kind != '\0')) continue;
        ws_op_cost(from_route(d, quantity), totals, route.batch_quantity);
    }
}

// With neither product set, the order's lines are the bill cost and there is no alternative. With
// either set, the product's own bill is exploded; the alternative cost is then the superseding
// product's bill from the alternative tables when both are set, the order's lines when only
// super_product is, and zero when only alt_product is. Routes follow the same pattern, with the
// order's operations in place of its lines. On a return of 0, outputs not yet reached keep the
// caller's values.
int wo_cost_variants(const bmwoh_row& header, const bmwocst_row& c, cost_breakdown& bill_cost,
                     cost_breakdown& alternative_bill_cost, op_cost_totals& route_cost,
                     op_cost_totals& alternative_route_cost, const cost_breakdown& lines_cost,
                     const op_cost_totals& operations_cost, double quantity) {
    const bool super = !blank(c.super_product, sizeof c.super_product);
    const bool alternative = !blank(c.alt_product, sizeof c.alt_product);
    char product_key[24];
    std::snprintf(product_key, sizeof product_key, "%-2.2s%-20.20s", header.warehouse,
                  std::string(field_text(header.product)).c_str());
    const long due = datchk(field_text(header.date_required));
    // bom_explode takes the header by non-const reference, so it gets a copy and the caller's
    // stays unchanged.
    bmwoh_row h = header;
    if (super || alternative) {
        bom_explode_counters counters;
        bom_explode(product_key, h, quantity, 1, due, counters, 1, 0, 0, "", "", 0);
        bill_cost = counters.costs;
    } else {
        bill_cost = lines_cost;
    }
    alternative_bill_cost = cost_breakdown{};
    if (super && alternative) {
        char key[24];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", c.super_warehouse, c.super_product);
        const int hh = FileOpen(FILE_BMALTH, 1);
        // The bill header is looked up before the explosion so that a missing bill is reported and
        // not taken for one that costs nothing.
        if (hh < 0 || ARead(hh, DBI_EQUAL, key, 1, 0, nullptr, 0) < 0) {
            notice(fmsg("bom_missing", rtrim(key)));
            return 0;
        }
        bom_explode_counters counters;
        bom_explode(key, h, quantity, 1, due, counters, 1, 1, 0, "", "", 0);
        alternative_bill_cost = counters.costs;
    } else if (super) {
        alternative_bill_cost = lines_cost;
    }
    const bool route = !blank(c.route_product, sizeof c.route_product);
    const bool alt_route = !blank(c.alt_route_product, sizeof c.alt_route_product);
    route_cost = op_cost_totals{};
    if (route || alt_route) {
        const int rh = FileOpen(FILE_WSROUTH, 1);
        wsrouth_row r{};
        char key[24];
        std::snprintf(key, sizeof key, "%s", product_key);
        // A product without a route leaves route_cost at zero with no message, unlike the
        // alternative route below.
        if (rh >= 0 && ARead(rh, DBI_EQUAL, key, 1, 0, &r, sizeof r) >= 0) ws_route_cost(r, route_cost, quantity, 0);
    } else {
        route_cost = operations_cost;
    }
    alternative_route_cost = op_cost_totals{};
    if (route && alt_route) {
        const int rh = FileOpen(FILE_WSALTRH, 1);
        wsrouth_row r{};
        char key[24];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", c.route_warehouse, c.route_product);
        if (rh < 0 || ARead(rh, DBI_EQUAL, key, 1, 0, &r, sizeof r) < 0) {
            notice(fmsg("route_missing", rtrim(key)));
            return 0;
        }
        ws_route_cost(r, alternative_route_cost, quantity, 1);
    } else if (route) {
        alternative_route_cost = operations_cost;
    }
    return -1;
}

int wo_cost_rollup(bmwocst_row& c, const bmwoh_row& header, const stock_row& product) {
    if (!using_project("DA0501", 0)) return 0;
    const bool reject_costed = syskey_yes("BMREJCOST", "00") != 0;
    const bool breakdown = syskey_yes("BMMATBREAK", "00") != 0;
    double costed = 0, yield = 1;
    // A completed order goes by what was really made. With 200 required, 180 finished and
    // amount_600 at 10, costed is 190 and yield 0.95 when rejects are costed, otherwise 180 and
    // 0.9.
    if (header.status[0] == 'C') {
        costed = header.quantity_finished + (reject_costed ? header.amount_600 : 0);
        yield = header.quantity_required == 0 ? 1 : costed / header.quantity_required;
    } else {
        // An order still open has to estimate: amount_592 at 5 gives a yield of 0.95, and 200
        // required become 190 costed.
        yield = reject_costed ? 1 : 1 - header.amount_592 / 100;
        costed = yield * header.quantity_required;
    }
    // The order's lines: the second cost copy and the unit cost, each times
    // the line's required quantity.
    cost_breakdown lines_copy, lines_unit;
    const int wod = FileOpen(FILE_BMWOD, 4);
    char key[40];
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", header.order_number);
    std::snprintf(key, sizeof key, "%s", order);
    if (wod >= 0) {
        ARead(wod, DBI_EQUAL, key, 1, 0, nullptr, 0);
        bmwod_row l{};
        while (ARead(wod, DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0 &&
               std::memcmp(l.line_key, order, 10) == 0) {
            if (l.line_type[0] == 'C') continue;
            const double q = l.quantity_required;
            lines_copy.amount[0] += q * l.unit_cost_copy2;
            lines_unit.amount[0] += q * l.unit_cost;
            // With BMMATBREAK off the parts stay 0, so cost_material_part later puts the whole
            // total in the first amount. A total of 100 with parts 20, 10 and 5 is stored as 65,
            // 20, 10, 5 when it is on, and as 100, 0, 0, 0 when off.
            if (breakdown) {
                lines_copy.amount[1] += q * l.part_cost_1_copy2;
                lines_copy.amount[2] += q * l.part_cost_2_copy2;
                lines_copy.amount[3] += q * l.part_cost_3_copy2;
                lines_unit.amount[1] += q * l.part_cost_1;
                lines_unit.amount[2] += q * l.part_cost_2;
                lines_unit.amount[3] += q * l.part_cost_3;
            }
        }
    }
    op_cost_totals planned;
    cost_breakdown booked, rejected;
    long minutes[3] = {0, 0, 0};
    if (syskey_yes("WS_INSTAL", "00")) {
        const int wop = FileOpen(FILE_WSWOP, 3);
        // The key buffer has served the line loop, so it is set back to the order number.
        std::snprintf(key, sizeof key, "%s", order);
        if (wop >= 0) {
            ARead(wop, DBI_EQUAL, key, 1, 0, nullptr, 0);
            wswop_row w{};
            while (ARead(wop, DBI_NEXT, key, 1, 0, &w, sizeof w) >= 0 &&
                   std::memcmp(w.op_key, order, 10) == 0) {
                // An operation with something in op_key[13] is left out altogether: planned cost,
                // booked cost and minutes.
                if (w.op_type[0] == 'C' || (w.op_key[13] != ' ' && w.op_key[13] != '\0')) continue;
                ws_op_cost(from_order(w), planned, header.batch_quantity);
                // Booked cost counts once something is done, or once something is rejected if
                // rejects are costed.
                const bool nothing = w.done_quantity + w.rejected_quantity == 0 ||
                                     (w.done_quantity == 0 && !reject_costed);
                if (!nothing) {
                    const double b[4] = {w.booked_1, w.booked_2, w.booked_3, w.booked_4};
                    const double r[4] = {w.rejected_1, w.rejected_2, w.rejected_3, w.rejected_4};
                    for (int i = 0; i < 4; ++i) {
                        // With 100 booked, 8 of it on rejects, 100 is kept when rejects are costed
                        // and 92 when they are not.
                        booked.amount[i] += reject_costed ? b[i] : b[i] - r[i];
                        rejected.amount[i] += r[i];
                    }
                }
                // Minutes sit outside the test above, so time booked before any output still
                // counts.
                minutes[0] += w.booked_minutes_1;
                minutes[1] += w.booked_minutes_2;
                minutes[2] += w.booked_minutes_3;
            }
        }
    }
    cost_breakdown bill, alt_bill;
    op_cost_totals route, alt_route;
    wo_cost_variants(header, c, bill, alt_bill, route, alt_route, lines_copy, planned, header.quantity_required);

    // Each part is rounded on its own after scaling. total_first is for breakdowns whose first
    // amount is a total, which is reduced to its material part before it is stored.
    auto put = [&](double* to[4], const cost_breakdown& b, double factor, bool total_first) {
        to[0][0] = movement_value_round((total_first ? cost_material_part(b) : b.amount[0]) * factor);
        for (int i = 1; i < 4; ++i) to[i][0] = movement_value_round(b.amount[i] * factor);
    };
    const cost_breakdown standard{{product.std_mat_cost, product.standard_labour, product.standard_ohead,
                                   product.standard_subcon}};
    double* st[4] = {&c.standard_cost_1, &c.standard_cost_2, &c.standard_cost_3, &c.standard_cost_4};
    // Standard costs are per unit and so are multiplied by the costed quantity. The bill, route
    // and planned figures already cover the full quantity and take only the yield.
    put(st, standard, costed, false);
    double* bc[4] = {&c.bill_cost_1, &c.bill_cost_2, &c.bill_cost_3, &c.bill_cost_4};
    put(bc, bill, yield, true);
    double* abc[4] = {&c.alt_bill_cost_1, &c.alt_bill_cost_2, &c.alt_bill_cost_3, &c.alt_bill_cost_4};
    put(abc, alt_bill, yield, true);
    double* rc[4] = {&c.route_cost_1, &c.route_cost_2, &c.route_cost_3, &c.route_cost_4};
    put(rc, breakdown_of(route), yield, false);
    double* arc[4] = {&c.alt_route_cost_1, &c.alt_route_cost_2, &c.alt_route_cost_3, &c.alt_route_cost_4};
    put(arc, breakdown_of(alt_route), yield, false);
    double* l2[4] = {&c.line_cost2_1, &c.line_cost2_2, &c.line_cost2_3, &c.line_cost2_4};
    put(l2, lines_copy, yield, true);
    double* lc[4] = {&c.line_cost_1, &c.line_cost_2, &c.line_cost_3, &c.line_cost_4};
    // The lines at unit cost, like the booked cost further down, go in unscaled.
    put(lc, lines_unit, 1, true);
    double* po[4] = {&c.planned_op_cost_1, &c.planned_op_cost_2, &c.planned_op_cost_3, &c.planned_op_cost_4};
    put(po, breakdown_of(planned), yield, false);
    double* bo[4] = {&c.booked_op_cost_1, &c.booked_op_cost_2, &c.booked_op_cost_3, &c.booked_op_cost_4};
    put(bo, booked, 1, false);
    // The casts drop fractions of a minute: 90.9 is stored as 90.
    c.setup_minutes = static_cast<int32_t>(planned.amount[6]);
    c.run_minutes = static_cast<int32_t>(planned.amount[7]);
    c.delay_minutes = static_cast<int32_t>(planned.amount[4]);
    c.booked_minutes_1 = static_cast<int32_t>(minutes[0]);
    c.booked_minutes_2 = static_cast<int32_t>(minutes[1]);
    c.booked_minutes_3 = static_cast<int32_t>(minutes[2]);
    c.quantity_finished = header.quantity_finished;
    // Until the order is completed the day already in the record is left alone.
    if (header.status[0] == 'C') c.completion_day = static_cast<int32_t>(datchk(field_text(header.text_434)));
    return -1;
}
