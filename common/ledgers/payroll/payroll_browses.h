// The browses of the payroll module: payrolls (one, or several marked),
// the employees of the current payroll by employee code, surname or alpha
// code, the employees of every payroll, pension schemes, departments and
// pay points. F9 takes the row under the cursor; each answers true then,
// with the chosen code.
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
// The employee search of the employee browse by code (its F3): asks for
// an employee code and moves the browse to the employee of the current
// payroll at or after it, or to the payroll's last employee.
int py_employee_search();
// A pension scheme (pypensn.m): its code (10) into code (11 bytes).
bool py_pension_browse(char* code);
// A department (kind 6, pydept.m) or a pay point (any other kind,
// pypoint.m): its code (10) into code (11 bytes).
bool py_unit_browse(char* code, int kind);
// The choice of a pay category of the global record, ten a page (F6 the
// other page when more than ten are set): its name into name (22 bytes).
// False when the clerk leaves with F1 or there is none.
bool py_category_choice(char* name);
