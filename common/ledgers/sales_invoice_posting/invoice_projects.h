// The project side of the sales invoice posting run: the project and cost
// codes of an invoice row's analysis lines and the project lines of the
// run's project work file.
#pragma once
#include <cstdio>
#include <string>

struct slinv_row;
struct prsi_row;

// The project code and the project cost code of analysis line slot (0 to
// 9) of the project row, trailing blanks removed.
std::string sl_project_code(const prsi_row& project_row, int slot);
std::string sl_project_cost(const prsi_row& project_row, int slot);

// Writes the project line of analysis line slot of row into file, unless
// its project code and cost code are both blank: project code (20), cost
// code (20), year_period (the posting's "YYPP"), the nominal posting
// group (10), the line's nominal code (16), the summary reference (10),
// the order reference (10), the customer (8), the invoice narrative (30),
// the line's narrative (20), "SL", the three analysis codes (10 each), the
// invoice date (8), amount ("%20.5f", the line's amount in the nominal
// base currency, negated by the caller) and two blank fields of 10.
// 1 written, 0 nothing to write, -1 the write failed.
int sl_project_line_write(const slinv_row& row, const prsi_row& project_row, int slot, const char* year_period,
                          const char* group, const char* reference, const char* narrative, double amount,
                          std::FILE* file);
