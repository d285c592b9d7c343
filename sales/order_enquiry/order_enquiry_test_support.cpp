/*
 * Builds the data for a test, runs the enquiry on it and counts what came of the run. Setup comes
 * first, because it empties the tables that the other helpers fill. Headers and product lines are
 * built in memory and returned, so a test can alter fields before it stores them with the matching
 * put call; customers, comments and stock rows are written at once. Lines join their header
 * through the order number alone, which both sides format alike.
 */
#include "sales/order_enquiry/order_enquiry_test_support.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/screens/startup/programs.h"
#include "platform/base/build_paths.h"
#include "tables/stock.h"

namespace openq_test {

using namespace common_test;

void company_setup() {
    set_key("VXFAMCODE", "6");
    set_key("VXSIZCODE", "3");
    set_key("VXCOLCODE", "3");
    set_key("CK_INSTAL", "YES");
    set_key("LOCALDEC", "2");
    set_key("STQTYDEC", "2");
    set_key("STVALDEC", "2");
    for (const char* k : {"LEGALPAPER", "OPORDMARG", "OPPLPRICE", "OPMULTUNIT", "ST_INSTAL", "OPCONINV"})
        set_key(k, nullptr);
    for (const char* t : {"op/ophead.m", "op/opdet.m", "sl/slcust.m", "st/stock.m", "op/oppaud.m"}) clear_table(t);
}

void add_customer(const char* code, const char* name, const char* currency) {
    slcust_row c{};
    field_set(c.customer, code);
    field_set(c.name, name);
    field_set(c.currency, currency);
    put_row("sl/slcust.m", c);
}

ophead_row order(const char* number, const char* customer, char status, const char* alpha) {
    ophead_row h{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", number);
    field_set(h.customer, customer);
    field_set(h.cust_alpha, alpha);
    field_set(h.address1, std::string("Delivery of ") + number);
    // The row starts zeroed, so setting the first character leaves the rest of each flag null;
    // hold gets a blank, not a null byte.
    h.status[0] = status;
    h.hold[0] = ' ';
    h.back_to_back[0] = 'N';
    field_set(h.date_required, "15/01/24");
    field_set(h.date_despatched, "20/01/24");
    return h;
}

void put_order(const ophead_row& header) { put_row("op/ophead.m", header); }

opdet_row line(const char* order, int number, const char* product, double ordered, double allocated,
               double despatched, double price) {
    opdet_row l{};
    std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", order, number);
    l.line_type[0] = 'P';
    field_set(l.warehouse, "01");
    field_set(l.product, product);
    field_set(l.description, std::string("Desc ") + product);
    field_set(l.unit, "EA");
    l.ordered_qty = l.sell_ordered_qty = ordered;
    l.allocated_qty = l.sell_allocated_qty = allocated;
    l.despatched_qty = l.sell_despatched_qty = despatched;
    l.net_price = l.sell_net_price = price;
    // Value follows the ordered quantity, whatever was despatched: 5 ordered at 10 gives 50.
    l.net_value = price * ordered;
    l.line_state[0] = ' ';
    return l;
}

void put_line(const opdet_row& line) { put_row("op/opdet.m", line); }

void put_comment(const char* order, int number, const char* text) {
    opdet_row l{};
    // Same key layout as a product line, so a comment needs a number of its own within the order.
    std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", order, number);
    l.line_type[0] = 'C';
    field_set(l.long_description, text);
    put_row("op/opdet.m", l);
}

void add_stock(const char* warehouse, const char* product, const char* description) {
    stock_row s{};
    field_pad(s.warehouse, sizeof s.warehouse, warehouse);
    field_set(s.product, product);
    field_set(s.description, description);
    field_set(s.unit_code, "EA");
    put_row("st/stock.m", s);
}

child_result run(const std::string& script, const char* first, const char* second, const char* company) {
    return in_child(
        [&] {
            // Set inside the lambda, so the date changes in the child's environment and not the
            // test's; it equals the required date that order() gives.
            setenv("VESTRA_TODAY", "20240115", 1);
            const char* values[] = {first, second};
            vstr_openq(program_params{2, values});
        },
        script, company);
}

int work_tables(const char* prefix) {
    char dir[256];
    buildpath(dir, "WORKDD", "");
    int n = 0;
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives no entries, so the result is 0.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
}

int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    // Moves on one character per match, so overlaps count: "aa" occurs twice in "aaa".
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

}  // namespace openq_test
