// Test support of the order enquiry: orders, lines, customers and stock
// rows of the test company, runs of the enquiry in a child process under
// the script driver, and a picture of every company table to compare
// before and after a run.
#pragma once
#include <map>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace openq_test {

using common_test::child_result;

// The keys the enquiry needs on the current company, its order, customer
// and stock tables emptied: families of 6, sizes and colours of 3.
void company_setup();

// A customer (currency blank: local).
void add_customer(const char* code, const char* name = "Customer", const char* currency = "");
// An order header of customer at status.
ophead_row order(const char* number, const char* customer = "C1", char status = '1', const char* alpha = "");
void put_order(const ophead_row& header);
// A product line: ordered, allocated and despatched quantities and price;
// the selling-unit quantities and price the same.
opdet_row line(const char* order, int number, const char* product, double ordered, double allocated = 0,
               double despatched = 0, double price = 10);
void put_line(const opdet_row& line);
// A comment line.
void put_comment(const char* order, int number, const char* text);
// A stock row.
void add_stock(const char* warehouse, const char* product, const char* description = "Stock item");

// Runs vstr_openq(first, second) in a child under the script.
child_result run(const std::string& script, const char* first = "", const char* second = "",
                 const char* company = "t1");


// The tables of the work directory whose name begins with prefix.
int work_tables(const char* prefix);

// The number of times text occurs in s.
int count_of(const std::string& s, const std::string& text);

}  // namespace openq_test
