// The payrolls of the payroll module as the payroll programs share them:
// the set-up from the global payroll record (pyglobal.m in PYFILESDD), the
// current payroll (one pypayrol.m row kept for the process), the in-use
// count by which programs share a payroll or one holds it alone, and the
// employees of a payroll (pyperson.m).
//
// The in-use count is changed only inside the payroll row's lock: 0 free,
// 1 to 998 programs sharing it, 999 one program holding it alone. The
// payroll tables are opened by path and closed again by each routine.
#pragma once
#include <string>

#include "tables/payroll.h"

namespace py_layout {
constexpr int PAYROLL_ROW = 2000;
constexpr int EMPLOYEE_ROW = 828;
constexpr int GLOBAL_ROW = 1600;
constexpr int GLOBAL_X = 506;
constexpr int CATEGORIES = 20;
constexpr int IN_USE_EXCLUSIVE = 999;
constexpr int MODE_EXCLUSIVE = -1;
constexpr int MODE_SHARED = 0;
constexpr int LIST_MAX = 10;
}  // namespace py_layout

// The set-up every payroll routine starts with: PYFILESDD, the global
// record "PAYROLL" with its extension, the four number formats; the
// current payroll is cleared. False after "global_not_found".
bool py_payroll_setup();
// The payroll directory and the number formats of the set-up ("%.2f").
const std::string& py_directory();
const char* py_amount_format();
const char* py_quantity_format();
const char* py_unit_rate_format();
const char* py_hourly_rate_format();
// Pay category n (1 to 20) of the global record, blanks cut.
std::string py_category(int n);

// The current payroll: its code (blanks cut), in-use count and the row.
std::string py_current_code();
int py_current_in_use();
const pypayrol_row& py_current_payroll();

// Takes the payroll code for this program: mode -1 alone (count 999), 0
// shared (count + 1). False after "payroll_not_found", "no_exclusive_access"
// (held by another program, or in use) or "no_access" (held alone).
bool py_payroll_lock(const char* code, int mode);
// Every payroll in key order: mode -1 takes each alone (the first in use
// stops with "cant_lock_payroll", those before it staying held), any other
// mode clears every count. True when every payroll was done.
bool py_payroll_lock_all(int mode);
// Gives the current payroll back: a count of 999 (or below 1) becomes 0,
// any other goes down by one. A row held by another program is waited for
// after "update_locked"; false after "unable_to_end".
bool py_payroll_unlock();
// A payroll at year end (flag 'Y', current period "01") taken alone; else
// "payroll_not_year_end" and false.
bool py_payroll_lock_year_end(const pypayrol_row& row);

// The check a payroll of a list must pass (the shared lock by default).
using py_payroll_check = bool (*)(const char* code);
// The listed payrolls (up to 10 codes of 4 bytes each, until a blank), or
// with a null list every payroll that has employees, each passed to the
// check; at a failure those done before are given back (last first). True
// when at least one was done, else "at_least_one_payroll" and false.
bool py_payrolls_lock(const char* list, py_payroll_check check = nullptr);
// Gives back the listed payrolls, or every payroll with employees.
void py_payrolls_unlock(const char* list);

// Reads the payroll into the current payroll; "payroll_not_found".
bool py_payroll_read(const char* code);
// Puts value into the current payroll's field (a column of pypayrol.m) and
// rewrites the row; false after "payroll_not_found" or a failed rewrite.
bool py_payroll_field_update(const char* field, const char* value);
// Whether the payroll has an employee.
bool py_payroll_has_employees(const char* code);
// Whether every employee of the payroll has status 'S', 'N', 'L' or one of
// the four given (a blank one counts for none).
bool py_payroll_statuses_only(const char* code, char s1, char s2, char s3, char s4);

// After a new period or standard row: the employee's lock would outlive the
// commit, so with skip false the handle is unlocked, the transaction so far
// committed and a new one begun, and the employee (12-character key) read
// again with lock. False after "employee_locked" or "employee_not_on_file".
bool py_employee_relock(int handle, const char* employee_key, bool skip);
// The period or standard row "%-12.12s%-2.2s" of employee key and code in
// the open table, read with lock into row (296 bytes). Kind 'F' or 'P' a
// period row, 'S' a standard row: held by another program gives
// "no_access_period" or "no_access_standard" and false. A missing row with
// create -1 is written empty and read again with lock (after
// py_employee_relock of employee_handle when it is 0 or more).
bool py_employee_row_access(int handle, const char* employee_key, const char* code, char kind, int create,
                            int employee_handle, void* row);
// Whether the employee has the standard item (pystand.m); false for a
// blank code.
bool py_standard_exists(const char* code, const char* payroll, const char* employee);
