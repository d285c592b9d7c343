// The texts, checks and numbers of the payroll module: calculation
// methods, pay element types, pay statuses and frequencies by their codes,
// the tax year and the two-digit-year windows, ranges, division and the
// rounding routines.
#pragma once
#include <string>

// Texts (message texts, cut to 30 characters).
std::string py_method_text(int index);
std::string py_method_text_code(char code);
std::string py_element_text(int index);
std::string py_element_text_code(char code);
std::string py_status_text(char status);
std::string py_frequency_text(char frequency);

// A tax year "yyyy/yy" (in and out, at least 8 bytes): a year alone is
// completed with the next year's two digits. 0, or 1 after "invalid_year".
int py_tax_year_check(char* year);
// Whether the date (dd/mm/yy) lies in the tax year "yyyy/yy": from 6 April
// of the first year to 5 April of the second. False for a blank date.
bool py_date_in_tax_year(const char* date, const char* tax_year);
// 0 when from is blank or not after to, else "invalid_range" and 1.
int py_range_check(const char* from, const char* to);
// The quotient; 0 after "division_by_0" for a divisor within 1e-8 of 0.
double py_divide(double value, double divisor);
// Rounds to decimals: mode 0 halves away from zero, 1 towards zero, any
// other down.
double py_round(double value, int decimals, int mode);
// Cuts to decimals: a non-zero mode truncates, mode 0 rounds up in size.
double py_round_cut(double value, int decimals, int mode);
// The amount as text: mode 'D' puts "+" before a positive value and the
// size of a negative one; any other mode prints the value.
std::string py_signed_text(double value, int decimals, char mode);
// The date (8 characters ending in yy) with its four-digit year, by the
// year's century: window 1 or 2 (see the .cpp). "%-6.6s%2d%-2.2s".
std::string py_year_window1(int year, const char* date);
std::string py_year_window2(int year, const char* date);
