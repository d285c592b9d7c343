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

// Writes the project line of analysis line slot of row into file through
// the project ledger's line writer, unless its project code and cost code
// are both blank: project and cost code, year_period (the posting's
// "YYPP"), the nominal posting group as source type, the line's nominal
// code, the summary reference, the order reference as second and the
// customer as third reference, the invoice narrative as reference name,
// the line's narrative as description, "SL", the three analysis codes,
// the invoice date and amount (the line's amount in the nominal base
// currency, negated by the caller); no units or rate.
// 1 written, 0 nothing to write, -1 the write failed.
int sl_project_line_write(const slinv_row& row, const prsi_row& project_row, int slot, const char* year_period,
                          const char* group, const char* reference, const char* narrative, double amount,
                          std::FILE* file);
