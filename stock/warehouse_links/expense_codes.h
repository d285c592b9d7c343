// Project expense codes of the stock records: the site's default product
// expense code (system key STPREXPCOD) and the check of a code against
// the project expense and revenue codes of prer.m.
#pragma once

// The memory record of a prer.m row as the record layer reads it.
constexpr int ST_EXPENSE_ROW = 111;

// Copies STPREXPCOD into code (32 bytes). -1 when its first 20 characters
// are a valid expense code (st_expense_code_ok); 0 after the pop-up
// "empty_stkprexp" (no default set) or "check_stkprexp" (the code).
int st_expense_code_default(char* code);

// -1 when code (its first 20 characters) names a row of prer.m, which is
// then read into row (ST_EXPENSE_ROW bytes) for its description; 0
// otherwise. A code without a hyphen is not an expense code: 0, and row is
// left as it was. errcode: the read's status.
int st_expense_code_ok(void* row, const char* code);
