// When letters and invoices fall due: a base date, a number of days, the
// due-date rule of the customer's payment or credit category, the
// customer's fixed payment days and the forbidden-date calendars
// (cmforbid.m) that move a due date out of periods in which nothing may
// fall due.
//
// Dates are the system's texts DD/MM/YY; the compact form is YYMMDD. A
// result of "" stands for no date (an impossible or empty base date).
#pragma once
#include <string>

constexpr int CMFORBID_FILE = 277;

// The customer's fixed payment days: up to three days of the month ("10",
// "25") or "F " for the month's last day, in ascending order; a blank
// first day means none. A day the month does not have (31 in April) falls
// on the month's last day.
struct cm_payment_days {
    char day[3][4] = {};
};

// The due date of a letter under its payment category: with the letters
// module (using_da0417) the category's rule (A, B, E: base plus days, then
// the month's end; C: the base's month end, then plus days; D: months and
// day, days = months * 32 + day; I and others: base plus days), without it
// the rule of the system key "SLCREDCAT" + category (E: the base's month
// end plus days; else base plus days). Then the fixed payment days and,
// with the letters module, the calendars of the two forbidden-date codes
// until the date moves no more. YYMMDD when compact is non-zero.
std::string cm_due_dates(const cm_payment_days& payment_days, const char* base_date, int days,
                         const char* category, int compact, const char* forbid_code_1,
                         const char* forbid_code_2);

// The due date under a credit-category rule given as a letter: 'E' counts
// the days from the end of the base date's month, any other rule from the
// base date itself. The fixed payment days apply when the letters module
// is in use or CM_INSTAL is "YES"; the calendars of the two codes (blank:
// none) are applied once whatever the module says.
std::string cm_term_due_date(char rule, const cm_payment_days& payment_days, const char* base_date, int days,
                             int compact, const char* forbid_code_1, const char* forbid_code_2);

// The due date (DD/MM/YY) of an invoice of customer dated base_date by its
// credit category. Without the letters module the category is the
// customer's own (through cust_credit_ref) and its value ("E030") that of
// the system key "SLCREDCAT" + category, else default_credit; with it, the
// rule and days of the payment category (category, else the first four
// characters of default_credit). credit_out (at least 5 bytes, may be
// null) receives the value found under the key, blank when none was
// (without the letters module only). A missing customer or category is no
// error: default_credit stands, and an empty default gives the base date.
std::string cust_credit_category(const cm_payment_days& payment_days, const char* customer, const char* category,
                                 const char* default_credit, char* credit_out, const char* base_date);

// The same without the customer: category (else default_credit) is the
// payment category to read with the letters module, the credit value
// itself ("E030") without it.
std::string cm_credit_due_date(const cm_payment_days& payment_days, const char* category,
                               const char* default_credit, const char* base_date);

// The due date of a payment category alone (category, else
// default_category) into out (at least 9 bytes; "" for no date). Rule E
// adds the days after the month's end here. Categories that use payment
// terms take the days of their first terms line. 0 and out untouched when
// the letters module is off, else 1.
int cm_paycat_due_date(const char* base_date, char* out, const char* category, const char* default_category);

// Moves the date text (at least 9 bytes) in place out of the forbidden
// periods of the calendars of the two codes for the date's year; a blank
// code is skipped and a code without a calendar for the year ends the
// check. -1 when the date moved, else 0. When cmforbid.m cannot be opened
// the pop-up "forbid_file_not_found" is shown and the date stays.
int cm_forbid_move(char* date, const char* forbid_code_1, const char* forbid_code_2);

// The date n months and a day later, n being months * 32 + day of month
// (day 0 keeps the date's day; a day before the date's with no months
// means next month); a day the month does not have falls on its last day.
// An impossible date is answered unchanged.
std::string cm_date_add_months_day(const char* date, int n);

// Browse "choose_forbiddate" of the calendars from code (at least 3
// bytes); 1 when one was chosen with its code (two characters) in code,
// else 0 with code untouched.
int cm_forbid_choose(char* code);

// 1 when the code has a calendar: with ledger and marker both non-blank
// the calendar of the ledger's current year (SLYEAR for "SL", PLYEAR
// otherwise), else any. Otherwise the pop-up "forbid_code_missing" with
// the key or code and 0; "forbid_file_not_found" and 0 when cmforbid.m
// cannot be opened.
int cm_forbid_code_check(const char* code, const char* ledger, const char* marker);
