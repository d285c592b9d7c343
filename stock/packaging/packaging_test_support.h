// The packaging set-up of the tests: a second company (t2) whose packaging
// directory holds the structures of warehouse W1, the current company's
// own structures for W2 (no packaging company), W3 naming a company that
// does not exist, the units of measure, and the product rows per unit.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"

namespace wp_test {

// Sets every table and key of the set-up again (WP_INSTAL YES).
void setup_packaging();
// The product's rows of wppkuom.m as "UNIT=STRUCTURE", in key order.
std::vector<std::string> unit_rows(const char* stock_key);
// A row of wppkuom.m.
void unit_row(const char* stock_key, const char* unit, const char* structure);
// Runs body in a child whose data home is the installed one with one more
// form file, data/forms/st/<application>.frm holding forms; the child has
// selected that application.
common_test::child_result with_form_file(const std::string& application, const std::string& forms,
                                         const std::function<void()>& body, const std::string& script = "");

}  // namespace wp_test
