// The cost record and the cost lines of a works order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/stock_posting/stock_posting.h"
#include "common/works_orders/costing/works_order_costs.h"
#include "common/works_orders/costing/works_order_costs_internal.h"
#include "common/works_orders/wo_create/works_order_create.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/bundle_structures.h"
#include "tables/stock.h"
#include "tables/works_bills.h"
#include "tables/works_orders.h"

namespace {

// Keeps the cost record of a works order and its cost lines, one row per bill line and scenario.
// wo_cost_header stores the variants and then has the lines made; wo_cost_line_write creates a
// line with unit costs only, and wo_cost_lines_extend later turns those into amounts for a
// quantity. The scenario letter is part of a line's key, so every function here depends on the
// same 15-character layout. Existing rows are changed only after a locking read, and each status
// returned by the line and header functions is also left in errcode where it is set here.
constexpr int FILE_BMWOCST = 446;

bool blank22(const char* key) { return !key || trim(field_text(key, 22)).empty(); }

// Splits a stock key into the product (20) and warehouse (2) fields.
template <size_t P, size_t W>
void key_into(char (&product)[P], char (&warehouse)[W], const char* key) {
    // The key is warehouse first, then product: "01BOLT" gives warehouse "01" and product "BOLT".
    // A null or blank key clears both fields, which callers use to remove an old variant.
    if (blank22(key)) {
        field_set(product, "");
        field_set(warehouse, "");
        return;
    }
    field_set(warehouse, std::string_view(key, 2));
    field_set(product, rtrim(field_text(key + 2, 20)));
}

// Order number (10), line number, "0" and scenario. Other functions read the scenario at index 14
// and cut keys at 15 characters, so the line number has to take exactly three.
void cost_line_key(char* out, size_t size, const char* order, int line, char scenario) {
    char number[4];
    wo_line_number_text(line, number);
    std::snprintf(out, size, "%-10.10s%s0%c", order, number, scenario);
}

}  // namespace

double cost_material_part(const cost_breakdown& b) {
    return b.amount[0] - b.amount[1] - b.amount[2] - b.amount[3];
}

// A negative result is either LOCKED or a row that could not be read. Callers that may create the
// row have to test for LOCKED first, or they would try to write one that exists.
int wo_costs_locked_read(int handle, char* key, void* row, int length, const char* popup) {
    row_lock_policy policy;
    if (user_present()) policy.popup = popup;
    const std::string shown(rtrim(std::string(key)));
    const std::string message(popup);
    // The key and message are captured by value, so the handler does not depend on the caller's
    // buffers.
    policy.give_up = [shown, message] { runlog_write(fmsg(message, shown)); };
    return wait_for_row_lock(handle, DBI_EQUAL, key, 1, row, length, policy);
}

// The caller keeps both integers and starts *asked at 0. A later change of the system key goes
// unseen while *asked stays set.
int syskey_yes_direct(const char* name, int* answer, int* asked) {
    if (!*asked) {
        *answer = syskey_yes(name, "00") ? -1 : 0;
        *asked = 1;
    }
    return *answer;
}

// The first amount is material alone here, so the four add up to the unit cost. Under type "E"
// there is one expected cost and the other three stay 0.
cost_breakdown unit_costs_by_cost_type(const stock_row& s) {
    cost_breakdown b;
    const char type = syskey_get("STCOSTTYPE", "00")[0];
    if (type == 'S') {
        b.amount[0] = s.std_mat_cost;
        b.amount[1] = s.standard_labour;
        b.amount[2] = s.standard_ohead;
        b.amount[3] = s.standard_subcon;
    } else if (type == 'E') {
        b.amount[0] = s.expected_cost;
    } else {
        b.amount[0] = s.current_material;
        b.amount[1] = s.current_labour;
        b.amount[2] = s.current_overhead;
        b.amount[3] = s.current_subcontrac;
    }
    return b;
}

// Here the first amount is the whole unit cost with the other three contained in it, so adding all
// four would count them twice. cost_material_part gives the material: a cost of 50 with parts 10,
// 5 and 5 leaves 30.
cost_breakdown wo_line_unit_costs(const stock_row& s) {
    cost_breakdown b;
    const char type = syskey_get("STCOSTTYPE", "00")[0];
    if (type == 'S') {
        b.amount[0] = s.standard_cost;
        b.amount[1] = s.standard_labour;
        b.amount[2] = s.standard_ohead;
        b.amount[3] = s.standard_subcon;
    } else if (type == 'E') {
        b.amount[0] = s.expected_cost;
    } else {
        b.amount[0] = s.current_cost;
        b.amount[1] = s.current_labour;
        b.amount[2] = s.current_overhead;
        b.amount[3] = s.current_subcontrac;
    }
    return b;
}

// The row starts zeroed, so its extended quantities and amounts stay 0 until wo_cost_lines_extend
// runs. The costs must come split as unit_costs_by_cost_type gives them, with material alone
// first.
int wo_cost_line_write(char scenario, const char* order_number, const bmassd_row& bill, const cost_breakdown& costs,
                       int line_number, double multiplier) {
    const int h = FileOpen(FILE_BMWOCSTLN, 2);
    if (h < 0) return errcode = h;
    bmwocstln_row r{};
    char key[24];
    cost_line_key(key, sizeof key, order_number, line_number, scenario);
    field_set(r.line_key, key);
    char comp[23];
    std::snprintf(comp, sizeof comp, "%-2.2s%-20.20s", bill.comp_warehouse,
                  std::string(field_text(bill.comp_product)).c_str());
    field_set(r.component, comp);
    r.line_type[0] = bill.comp_type[0];
    field_set(r.unit, rtrim(field_text(bill.unit)));
    field_set(r.quantity_decimals, field_text(bill.qty_decimals));
    r.percentage = bill.percentage;
    // A component used 2 per assembly under a multiplier of 3 is stored as 6; a multiplier of 0 or
    // less leaves the 2.
    r.quantity_per = multiplier > 0 ? bill.qty_per_bundle * multiplier : bill.qty_per_bundle;
    r.unit_cost_1 = costs.amount[0];
    r.unit_cost_2 = costs.amount[1];
    r.unit_cost_3 = costs.amount[2];
    r.unit_cost_4 = costs.amount[3];
    return errcode = AWrite(h, &r, sizeof r, 0);
}

int wo_cost_line_actual(const bmwod_row& line, double quantity) {
    const int h = FileOpen(FILE_BMWOCSTLN, 2);
    if (h < 0) return errcode = h;
    char key[24];
    // The first 14 characters are shared with the works order line, and "W" takes the scenario
    // place.
    std::snprintf(key, sizeof key, "%-14.14sW", line.line_key);
    bmwocstln_row r{};
    const int found = wo_costs_locked_read(h, key, &r, sizeof r, "wocstln_locked");
    if (found == LOCKED) return errcode = found;
    const bool exists = found >= 0;
    const int dp = std::atoi(std::string(field_text(line.quantity_decimals)).c_str());
    // The order line holds a total, the cost line holds material, so the three parts are taken
    // off.
    r.unit_cost_1 = line.unit_cost_copy - line.part_cost_1_copy - line.part_cost_2_copy - line.part_cost_3_copy;
    r.unit_cost_2 = line.part_cost_1_copy;
    r.unit_cost_3 = line.part_cost_2_copy;
    r.unit_cost_4 = line.part_cost_3_copy;
    // A quantity of 50 at 1.25 each with one decimal gives 62.5, and 20 percent of that gives
    // 12.5. The percentage works on the rounded quantity.
    if (line.quantity_required != 0) {
        r.extended_quantity = pellround(quantity * line.quantity_per_3, dp);
        r.percentage_quantity = pellround(r.extended_quantity * line.bill_amount_208 / 100, dp);
    } else {
        // The required quantity is 0 in this branch, so the extended quantity is too, and so are
        // the four w_cost amounts.
        r.extended_quantity = line.quantity_required;
        r.percentage_quantity = line.amount_224;
    }
    r.order_quantity = line.amount_176;
    const double unit[4] = {r.unit_cost_1, r.unit_cost_2, r.unit_cost_3, r.unit_cost_4};
    double* w[4] = {&r.w_cost_1, &r.w_cost_2, &r.w_cost_3, &r.w_cost_4};
    double* wo[4] = {&r.w_order_cost_1, &r.w_order_cost_2, &r.w_order_cost_3, &r.w_order_cost_4};
    // The first set of amounts follows the quantity passed in, the second follows amount_176.
    for (int i = 0; i < 4; ++i) {
        *w[i] = movement_value_round(unit[i] * r.extended_quantity);
        *wo[i] = movement_value_round(unit[i] * line.amount_176);
    }
    int status;
    if (exists) {
        status = ARewrite(h, &r, sizeof r, 0);
        dbi_unlock(h, 0);
    } else {
        // Only a new row gets its key and description; an existing one keeps its own and has just
        // its costs and quantities replaced.
        field_set(r.line_key, key);
        field_set(r.component, field_text(line.component));
        r.line_type[0] = line.line_type[0];
        r.percentage = line.bill_amount_208;
        r.quantity_per = line.quantity_per;
        field_set(r.quantity_decimals, field_text(line.quantity_decimals));
        status = AWrite(h, &r, sizeof r, 0);
    }
    return errcode = status;
}

int wo_cost_lines_extend(const char* order_number, double quantity, int bill_variant) {
    const int h = FileOpen(FILE_BMWOCSTLN, 2);
    if (h < 0) return errcode = h;
    char start[24];
    cost_line_key(start, sizeof start, order_number, 0, ' ');
    bmwocstln_row r{};
    char key[24];
    std::snprintf(key, sizeof key, "%s", start);
    int status = ARead(h, DBI_EQUAL, key, 1, 0, &r, sizeof r);
    // When no row has exactly the starting key, the next one is taken, and the loop checks that it
    // still belongs to this order.
    if (status < 0) status = ARead(h, DBI_NEXT, key, 1, 0, &r, sizeof r);
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", order_number);
    for (; status >= 0 && std::memcmp(r.line_key, order, 10) == 0;
         status = ARead(h, DBI_NEXT, key, 1, 0, &r, sizeof r)) {
        char own[24];
        std::snprintf(own, sizeof own, "%.15s", r.line_key);
        // The row is read again under lock, so the rewrite builds on its current contents and not
        // on the unlocked copy. A separate key buffer keeps the one used for the scan unchanged.
        const int locked = wo_costs_locked_read(h, own, &r, sizeof r, "wocstln_locked");
        if (locked < 0) return errcode = locked;
        const int dp = std::atoi(std::string(field_text(r.quantity_decimals)).c_str());
        r.extended_quantity = pellround(r.quantity_per * quantity, dp);
        r.percentage_quantity = pellround(r.extended_quantity * r.percentage / 100, dp);
        const double unit[4] = {r.unit_cost_1, r.unit_cost_2, r.unit_cost_3, r.unit_cost_4};
        double* m[4] = {&r.m_cost_1, &r.m_cost_2, &r.m_cost_3, &r.m_cost_4};
        double* sc[4] = {&r.s_cost_1, &r.s_cost_2, &r.s_cost_3, &r.s_cost_4};
        double* a[4] = {&r.a_cost_1, &r.a_cost_2, &r.a_cost_3, &r.a_cost_4};
        const char scenario = r.line_key[14];
        // The line's scenario and the bill variant are different letters that happen to overlap:
        // variant "M" switches on the "A" lines, and variant "L" the "S" lines.
        const bool s_on = bill_variant == 'S' || bill_variant == 'L';
        const bool a_on = bill_variant == 'A' || bill_variant == 'M';
        // Each line fills only the set of amounts that matches its scenario. A set that is
        // switched off is written as 0, so amounts from an earlier variant do not linger.
        for (int i = 0; i < 4; ++i) {
            const double amount = movement_value_round(unit[i] * r.extended_quantity);
            if (scenario == 'M') *m[i] = amount;
            if (scenario == 'S') *sc[i] = s_on ? amount : 0;
            if (scenario == 'A') *a[i] = a_on ? amount : 0;
        }
        const int written = ARewrite(h, &r, sizeof r, 0);
        dbi_unlock(h, 0);
        if (written < 0) return errcode = written;
    }
    return errcode = 0;
}

// The letter is part of the key, so each line is written anew under the new key and the old row
// erased. The commit comes only after the last line; every failure returns before it.
int wo_cost_lines_retype(char scenario, const bmwoh_row& header) {
    const int h = FileOpen(FILE_BMWOCSTLN, 2);
    if (h < 0) return errcode = h;
    dbi_transaction txn;
    char key[24];
    cost_line_key(key, sizeof key, header.order_number, 0, ' ');
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", header.order_number);
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    bmwocstln_row r{};
    while (ARead(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0 && std::memcmp(r.line_key, order, 10) == 0) {
        // This also passes over copies made a moment ago, which can turn up again in the scan when
        // the new letter sorts after the old one.
        if (r.line_key[14] == scenario) continue;
        char own[24];
        std::snprintf(own, sizeof own, "%.15s", r.line_key);
        int status = wo_costs_locked_read(h, own, &r, sizeof r, "wocstln_locked");
        if (status < 0) return errcode = status;
        bmwocstln_row copy = r;
        copy.line_key[14] = scenario;
        status = AWrite(h, &copy, sizeof copy, 0);
        // The old row goes only once its copy has been written.
        if (status >= 0) status = AErase(h);
        dbi_unlock(h, 0);
        if (status < 0) return errcode = status;
        // Go on after the copy.
        std::snprintf(key, sizeof key, "%.15s", copy.line_key);
        // The write and erase have moved the position, so it is set on the copy before the next
        // read.
        ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    return errcode = txn.commit();
}

// The product keys stored here later steer wo_cost_variants, which looks at whether they are blank
// and not at the variant letters.
int wo_cost_header(int bill_variant, const char* alternative_bill_key, const char* bill_code, int route_variant,
                    const char* alternative_route_key, const char* route_code, const bmwoh_row& header,
                    const char* assembly_key, int alternative_flag, int superseded_flag) {
    const bool costing = using_project("DA0501", 0) != 0;
    if (!costing && !using_project("DA0492", 0)) return 0;
    const int h = FileOpen(FILE_BMWOCST, 2);
    if (h < 0) return errcode = h;
    // The counters are reset before wo_cost_lines runs for this order.
    wo_cost_counters_reset();
    bmwocst_row r{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", header.order_number);
    const int found = wo_costs_locked_read(h, key, &r, sizeof r, "wocst_locked");
    if (found == LOCKED) return errcode = found;
    const bool exists = found >= 0;
    r.bill_variant = bill_variant ? static_cast<char>(bill_variant) : 'N';
    r.route_variant = route_variant ? static_cast<char>(route_variant) : 'N';
    // With a variant of 0 the letter becomes "N", but keys already in an existing record stay. Any
    // variant other than "A" or "M" clears the alternative's key.
    if (bill_variant) {
        key_into(r.super_product, r.super_warehouse, bill_code);
        if (bill_variant == 'A' || bill_variant == 'M')
            key_into(r.alt_product, r.alt_warehouse, alternative_bill_key);
        else
            key_into(r.alt_product, r.alt_warehouse, nullptr);
    }
    if (route_variant) {
        key_into(r.route_product, r.route_warehouse, route_code);
        if (route_variant == 'A' || route_variant == 'M')
            key_into(r.alt_route_product, r.alt_route_warehouse, alternative_route_key);
        else
            key_into(r.alt_route_product, r.alt_route_warehouse, nullptr);
    }
    int status;
    if (exists) {
        status = ARewrite(h, &r, sizeof r, 0);
        // The lock is released before the cost lines are made.
        dbi_unlock(h, 0);
    } else {
        field_set(r.order_number, key);
        field_set(r.warehouse, std::string_view(header.warehouse, 2));
        field_set(r.product, rtrim(field_text(header.product)));
        status = AWrite(h, &r, sizeof r, 0);
    }
    if (status < 0) return errcode = status;
    // With DA0492 alone the record of variants is all that is kept.
    if (!costing) return errcode = 0;
    // The stored letter is passed on, so a variant of 0 arrives as "N".
    return wo_cost_lines(header, assembly_key, bill_code, alternative_bill_key, alternative_flag, superseded_flag,
                         r.bill_variant);
}
