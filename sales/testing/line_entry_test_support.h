// Test support of line entry: the blocks of one pass of line entry on an
// order, with the line form open as order entry opens it, and what the
// tests read back from the line array.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "common/screens/testing/order_line_test_support.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_ledger.h"

namespace line_entry_test {

// Two decimals for quantities and values, with their formats and pictures.
void two_decimal_formats(order_decimal_formats& formats);

// What a row of an open form shows in a field; "<no form>" when the form
// is not open, "<no field>" when it has no such field or row.
std::string cell(const char* field, int row, const char* form = "line_details");

// The line key the array keeps for a row, without trailing blanks.
std::string slot(int row);

// A standard comment of code whose lines are texts (at most six), the
// rest blank.
opcomm_row a_comment(const char* code, std::initializer_list<const char*> texts);

// The blocks order entry hands to line entry for order in mode: the line,
// header and comment tables open, two-decimal formats, a customer, eight
// rows from row 1 and the count of lines. A test's own pass derives from
// it, sets what its case needs and then shows the first page.
struct line_form_pass : order_line_test::order_line_blocks {
    const char* order_number;
    order_decimal_formats formats{};
    slcust_row customer{};
    int32_t lines = 0;

    line_form_pass(const char* order, int mode);

    // Opens order entry's main form and draws the first page of lines.
    void show_first_page();
    // Stands the work area before the order's first line, the rows drawn
    // once, ready to go on row by row.
    void start_rows();
    // Goes on times rows, loading each row's line (or a new one) as the
    // current line.
    void advance(int times = 1);
};

}  // namespace line_entry_test
