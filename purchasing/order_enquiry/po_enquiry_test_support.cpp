/*
 * Builds purchase order data for enquiry tests, runs the enquiry against it and helps to check the
 * text that comes back. Setup fixes the system keys and empties the tables, so it has to come
 * before any rows are added. Order headers and product lines are built in memory and stored by a
 * separate call, which lets a test alter fields in between; comment lines, suppliers and stock are
 * stored at once. The enquiry then runs with a scripted input, under a fixed date.
 */
#include "purchasing/order_enquiry/po_enquiry_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/screens/startup/programs.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/build_paths.h"
#include "tables/common_browses.h"
#include "tables/po_line_coding.h"
#include "tables/stock.h"

namespace poenq_test {

using namespace common_test;

void company_setup() {
    set_key("VXFAMCODE", "6");
    set_key("VXSIZCODE", "3");
    set_key("VXCOLCODE", "3");
    set_key("LOCALDEC", "2");
    set_key("STQTYDEC", "2");
    set_key("STVALDEC", "2");
    for (const char* k : {"POPLMULTI", "POSINGLECO", "POSHIPDATE", "ST_INSTAL", "MR_INSTAL", "PR_INSTAL", "POMULTUNIT",
                          "POARCHIVE", "POARCHDD", "POARCHSET", "PL_INSTAL"})
        set_key(k, nullptr);
    // These include every table the helpers below write to, so calling this after adding rows
    // would discard them.
    for (const char* t : {"po/pohead.m", "po/podet.m", "po/ponlcode.m", "po/ponlext.m", "pl/plsupp.m", "st/stock.m"})
        clear_table(t);
}

pohead_row order(const char* number, const char* supplier, char status, const char* alpha, const char* date,
                 const char* currency) {
    pohead_row h{};
    field_set(h.order_no, number);
    field_set(h.supplier_no, supplier);
    field_set(h.order_alpha, alpha);
    field_set(h.address_1, std::string("Address of ") + number);
    field_set(h.order_date, date);
    field_set(h.required_date, "20/01/24");
    field_set(h.currency_code, currency);
    field_set(h.reference, std::string("Ref ") + number);
    h.status[0] = status;
    h.hold[0] = ' ';
    // A rate of 1 keeps foreign and local amounts equal, whatever currency is passed.
    h.exchange_rate = 1;
    return h;
}

void put_order(const pohead_row& header) { put_row("po/pohead.m", header); }

podet_row line(const char* order, int number, const char* product, double ordered, double received, double cost,
               char status) {
    podet_row l{};
    char number_text[16];
    // Pads or cuts the order number to exactly ten characters, so "A1" becomes "A1" and eight
    // spaces.
    std::snprintf(number_text, sizeof number_text, "%-10.10s", order);
    std::memcpy(l.order_no, number_text, sizeof l.order_no);
    char n[8];
    // Right-aligned in four characters, so 2 sorts before 10 as text too. Only four characters are
    // copied, so numbers must stay within 9999.
    std::snprintf(n, sizeof n, "%4d", number);
    std::memcpy(l.order_line_no, n, 4);
    l.line_type[0] = 'P';
    field_set(l.warehouse, "01");
    field_set(l.product, product);
    field_set(l.description, std::string("Desc ") + product);
    field_set(l.unit_code, "EA");
    field_set(l.date_required, "20/01/24");
    l.status[0] = status;
    // The stock and transaction quantities are set alike, as are the four costs below, so a test
    // needing them to differ must change the returned row.
    l.qty_ordered = l.tran_order_qty = ordered;
    l.qty_received = l.tran_recd_qty = received;
    l.local_expect_cost = l.foreign_exp_cost = l.tran_exp_cost = l.tran_exp_fcost = cost;
    return l;
}

void put_line(const podet_row& line) { put_row("po/podet.m", line); }

void put_comment(const char* order, int number, const char* text) {
    podet_row l{};
    char number_text[16];
    std::snprintf(number_text, sizeof number_text, "%-10.10s", order);
    std::memcpy(l.order_no, number_text, sizeof l.order_no);
    char n[8];
    std::snprintf(n, sizeof n, "%4d", number);
    std::memcpy(l.order_line_no, n, 4);
    // Type C shares the table with product lines of type P; quantities, costs and status stay zero
    // from the initialiser.
    l.line_type[0] = 'C';
    field_set(l.long_description, text);
    put_row("po/podet.m", l);
}

void add_supplier(const char* code, const char* alpha) {
    plsupp_row s{};
    field_set(s.supplier, code);
    field_set(s.alpha, alpha);
    field_set(s.name, std::string("Supplier ") + code);
    put_row("pl/plsupp.m", s);
}

void add_stock(const char* warehouse, const char* product) {
    stock_row s{};
    field_pad(s.warehouse, sizeof s.warehouse, warehouse);
    field_set(s.product, product);
    field_set(s.description, "Stock item");
    field_set(s.unit_code, "EA");
    put_row("st/stock.m", s);
}

child_result run(const std::string& script, const std::vector<std::string>& params, const char* company) {
    const auto enquiry = [&] {
        std::vector<const char*> values;
        // These pointers borrow from params, which outlives the call.
        for (const std::string& p : params) values.push_back(p.c_str());
        vstr_poenq(program_params{static_cast<int>(values.size()), values.data()});
    };
    // Started with an order or a supplier (and not on the archive) the
    // enquiry gives its caller back; from its menu it ends the program.
    const auto given = [&](size_t n) { return params.size() > n && !params[n].empty(); };
    // Size is tested first, so params[0] is read only when a later parameter exists. For example,
    // {"", "1001"} returns to its caller, while {"ARCHIVE", "1001"} and an empty list do not.
    const bool returns = (given(1) || given(2)) && params[0] != "ARCHIVE";
    if (!returns) {
        return in_child(
            [&] {
                setenv("VESTRA_TODAY", "20240115", 1);
                enquiry();
                finish(0);
            },
            script, company);
    }
    const char* today = std::getenv("VESTRA_TODAY");
    // Copied because setenv may invalidate the text getenv returned; afterwards the pointer only
    // tells whether the variable was set.
    const std::string today_before = today ? today : "";
    const child_result r = in_process(
        [&] {
            setenv("VESTRA_TODAY", "20240115", 1);
            enquiry();
        },
        script, company);
    // This run changes the test's own environment, so the earlier date is put back, or removed if
    // there was none.
    if (today) setenv("VESTRA_TODAY", today_before.c_str(), 1);
    else unsetenv("VESTRA_TODAY");
    return r;
}

int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    // Advancing by one counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

}  // namespace poenq_test
