// Numbers of the runtime: rounding, amount comparison and number texts.
#pragma once
#include <string>
#include <string_view>

// Rounds value to the given decimals (-15 to 15; negative decimals round to
// tens, hundreds, ...). The value is taken as its shortest decimal text
// reads, to the 16 significant digits a double holds: 2.675, which binary
// floating point holds just under the tie, is 2.675, and so is the product
// 3 x 1.115 (3.3449999999999998) that lands a unit in the last place beside
// it. Mode 0 rounds half away from zero (2.5 -> 3, -2.5 -> -3), as money
// is rounded; mode 1 rounds away from zero (up in size), mode 2 truncates
// towards zero. A value already exact at the decimals comes back unchanged
// in every mode. NaN and infinity give 0; the result is never -0.
double pellround(double value, int decimals, int mode = 0);

// Two amounts are equal when their difference rounds to zero at 9 decimals.
bool amounts_equal(double a, double b);

// Checks a number text: optional blanks, sign, digits, one '.', digits; at
// most `decimals` digits after the point (any number when decimals < 0).
// Returns 0 and the value in *out when valid (a blank text is 0), -1 when
// not a number, -2 when it has too many decimals.
int numchk(std::string_view text, int decimals, double* out);

// The value of a number text; 0 when the text is not a number.
double numval(std::string_view text);

// Text of a number rounded to the decimals ("%.*f"), "-0" written as "0".
std::string encnum(double value, int decimals);

// A number in the caller's format when it is a plain "%W.Df" (a format
// that comes with the data is never trusted further); any other format
// gives two decimals ("%.2f").
std::string format_plain_number(const char* format, double value);
