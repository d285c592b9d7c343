/*
 * Recalculates the order-level charges of one sales order into the caller's repository. The
 * schemes are loaded first, so that a failure leaves the repository untouched; then the order's
 * entries are deleted class by class, the call block is filled and the calculation runs. The
 * schemes and entities belong to this function and are freed at the end, while the repository
 * stays the caller's.
 */
#include "sales/charges/order_charge_call.h"

#include <cstdio>
#include <string>

#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/dates.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_calculation.h"
#include "sales/charges/engine_lists.h"
#include "sales/charges/engine_tables.h"

namespace {

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// The customer's currency; empty (the base currency) when unknown.
std::string customer_currency(const char* customer) {
    if (!customer || !*customer) return "";
    CGValue v;
    CGReadColumnValue(&v, "customer", "currency", customer);
    std::string out;
    // The text is copied into out before the value is released; a value that is not a text leaves
    // the currency empty.
    if (v.type == 'S') out = rtrim(v.v.s ? v.v.s : "");
    CGTokenValueRelease(&v);
    return out;
}

}  // namespace

int cg_order_charge_calculation(const cg_charge_call& call, ll_list* repository) {
    CGSchemeList* schemes = CGLoadSchemes(call.scheme_group, call.classes);
    if (!schemes) return 1;
    // The order's own entries are what is recalculated; the lines' stay.
    char entity[41];
    // The order number fills ten characters and four tildes follow: order 1234 gives "1234", six
    // blanks and "~~~~". The same key serves the deletion and the calculation.
    std::snprintf(entity, sizeof entity, "%-10.10s~~~~", call.order ? call.order : "");
    char charge_class[8] = {};
    int from_first = 1;
    // Must come before the calculation, which adds to this same list; deleting afterwards would
    // remove the new entries.
    while (CGListNextCode(call.classes, charge_class, &from_first))
        CGListDeleteMatching(repository, 'Y', rtrim(charge_class).c_str(), call.entity_type, entity);
    CGEntityList* entities = CGEntityListNew();
    // This and effective are named variables because the call block holds only pointers to their
    // characters, which must last through the calculation.
    const std::string trancurr = customer_currency(call.customer_key);
    const std::string effective = datconv(today());
    cg_calculation_call c{};
    c.option_name = call.program;
    c.calculation_entity = call.table;
    c.entity_type = call.entity_type;
    c.entity_list = entities;
    c.class_list = call.classes;
    c.scheme_list = schemes;
    c.repository_list = repository;
    c.effective_date = effective.c_str();
    c.year = call.year;
    c.period = call.period;
    c.currency_type = call.currency_type;
    c.calc_mode = 0;
    c.account = call.customer_key;
    c.item = call.order;
    c.entity_key = entity;
    c.line_order = call.rate_type;
    c.basecurr = call.base_currency;
    c.trancurr = trancurr.c_str();
    CGChargeCalculation(c);
    // The block keeps its lists after the call: none of them outlives it.
    cgglob.scheme_list = nullptr;
    cgglob.entity_list = nullptr;
    cgglob.repository_list = nullptr;
    CGSchemeListFree(schemes);
    CGEntityListFree(entities);
    return 0;
}
