// The browses of the payroll module: payrolls (one, or several marked),
// the employees of the current payroll by employee code, surname or alpha
// code, and the employees of every payroll. F9 takes the row under the
// cursor; each answers true then, with the chosen code.
#pragma once

// A payroll (pypayrol.m): its code (2 characters) into code (3 bytes).
bool py_payroll_browse(char* code);
// Several payrolls marked with the space bar, those the filter passes
// (null: every one): their codes, 4 bytes each, into list (up to 10,
// blank-filled after the last). True when at least one was taken.
bool py_payrolls_browse(char* list, bool (*filter)(const char* code));
// An employee of the current payroll (py_payroll_read), order 0 by code,
// 1 by surname, 5 by alpha code: the employee code (10) into code (11
// bytes).
bool py_employee_browse(char* code, int order);
// An employee of any payroll, by employee code.
bool py_all_employee_browse(char* code);
