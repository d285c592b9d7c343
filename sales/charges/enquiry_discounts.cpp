/*
 * Supplies the order enquiry with its discount figures through a set of callbacks. order_begin
 * loads the order's stored DISC charges, line_entries and order_charges turn lines and charges
 * into steps, and line_discount works out a line's share from them. All callbacks share one static
 * set of lists, so only one order can be in hand at a time, from order_begin to order_end.
 */
#include "sales/charges/enquiry_discounts.h"

#include <cstdio>
#include <cstring>

#include "common/orders/order_discounts/order_discounts.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "records/lists/linked_list.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/discount_shares.h"
#include "sales/order_enquiry/order_enquiry.h"
#include "tables/charge_repository.h"
#include "tables/sales_orders.h"

namespace {

// The lists of the order on the enquiry's pages.
struct enquiry_lists {
    ll_list* repository = nullptr;
    CGDiscStepList steps;
    CGLineStepList line_steps;
    char status[2] = {};
};
enquiry_lists lists;

// Also runs at the start of each order, so it has to cope with nothing loaded.
void order_end() {
    CGDiscClassValue(nullptr, nullptr, nullptr, nullptr, nullptr, CG_DISC_FREE, false, 0, 0);
    if (lists.repository) CGRepListFree(lists.repository);
    lists = enquiry_lists{};
}

void order_begin(const ophead_row& header) {
    order_end();
    lists.status[0] = header.status[0];
    char order[11] = {};
    std::snprintf(order, sizeof order, "%.10s", header.order_number);
    lists.repository = CGRepListNew();
    ll_list* classes = CGCodeListNew();
    CGListAdd(classes, "DISC");
    CGRepLoadToList(lists.repository, 'Y', classes, "OPORD", order);
    CGListFree(classes);
}

void line_entries(const ophead_row&, const opdet_row& line) { CGLineDiscEntries(line, &lists.line_steps); }

void order_charges(const ophead_row& header, double, double) {
    // Emptied first, so a repeated call rebuilds the order's steps instead of adding them twice.
    lists.steps.steps.clear();
    if (!lists.repository) return;
    char order[11] = {};
    std::snprintf(order, sizeof order, "%.10s", header.order_number);
    cgrepos_row r{};
    // Reads the first entry, then the next ones until none is left; only order-level charges,
    // marked 'O', become steps.
    for (char mode = 'F'; ll_read0(lists.repository, mode, &r); mode = 'N')
        if (r.lineord[0] == 'O') CGOrderChargeEntry(&lists.steps, r, "", "", order);
}

bool line_discountable(const ophead_row& header, const opdet_row& line) {
    return opdsc_line_discountable(header, line);
}

double line_discount(const ophead_row&, const opdet_row& line, double order_base, double product_base) {
    // The calculation takes a writable line, while the enquiry's own row is const.
    opdet_row copy = line;
    // Every step counts: the enquiry stands outside any calculation.
    const cg_calculation_params saved = cgglob;
    cgglob.current_scheme[0] = '\0';
    const double share = CGDiscClassValue(lists.repository, &lists.steps, &lists.line_steps, lists.status, &copy, 0,
                                          true, order_base, product_base);
    // Puts back the whole block, so a calculation in progress finds its current scheme again.
    cgglob = saved;
    return share;
}

}  // namespace

void cg_enquiry_discount_services(openq_later_services& services) {
    services.order_begin = order_begin;
    services.line_entries = line_entries;
    services.order_charges = order_charges;
    services.line_discountable = line_discountable;
    services.line_discount = line_discount;
    services.order_end = order_end;
}
