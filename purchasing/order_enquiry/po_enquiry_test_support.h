// Test support of the purchase order enquiry: orders, lines, coding rows,
// suppliers and stock of the test company, runs of the enquiry under the
// script driver, and a picture of every company table to compare before
// and after a run.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "tables/purchase_orders.h"

namespace poenq_test {

using common_test::child_result;

// The keys the enquiry needs on the current company (families of 6, sizes
// and colours of 3, 2 decimals), its purchase, supplier and stock tables
// emptied.
void company_setup();

// An order header of supplier at status with alpha code, order date and
// currency (blank: local).
pohead_row order(const char* number, const char* supplier = "S1", char status = ' ', const char* alpha = "",
                 const char* date = "10/01/24", const char* currency = "");
void put_order(const pohead_row& header);
// A product line: quantity ordered and received at cost, in the
// transaction unit as in stock units; status ' ' unless given.
podet_row line(const char* order, int number, const char* product, double ordered, double received = 0,
               double cost = 10, char status = ' ');
void put_line(const podet_row& line);
void put_comment(const char* order, int number, const char* text);
void add_supplier(const char* code, const char* alpha = "");
void add_stock(const char* warehouse, const char* product);

// Runs vstr_poenq with the parameters under the script: in this process
// when it is started with a key and so gives its caller back, else in a
// child, whose end its F1 on the menu is.
child_result run(const std::string& script, const std::vector<std::string>& params, const char* company);


// The number of times text occurs in s.
int count_of(const std::string& s, const std::string& text);

}  // namespace poenq_test
