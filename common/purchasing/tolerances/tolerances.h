// Receipt and invoice tolerances: a text of at most two signed terms (at
// most 30 characters), each an absolute amount or a percentage ('%' right
// after the sign), for the upper limit (a positive term, or 0 as the first
// term) and the lower one (a negative term, or 0 as the second), such as
// "+10", "+%5 -%10" or "0 -2". A percentage lower term may not pass 100.
//
// The text that applies to a product is its own, else that of its product
// group (the group letter is a system key), else a system-wide default.
// The last error and the two result texts are static and overwritten by
// the next call.
#pragma once

struct stock_row;
struct stock_x;

constexpr int TOL_TEXT_LEN = 30;

// Error codes of a text that does not parse; each has its message key
// ("tolerr_..."), read through tol_error_text.
enum tol_error {
    TOLERR_NONE = 0,
    TOLERR_TOO_MANY_PERCENT = 1,  // a second '%' in a term
    TOLERR_TOO_MANY_LIMITS = 2,   // more than two terms
    TOLERR_LOWER_EXCEEDS = 3,     // a percentage lower term above 100
    TOLERR_LOWER_TOO_LOW = 4,
    TOLERR_UPPER_LOWER = 5,       // a term neither upper nor lower
    TOLERR_TOO_MANY_UP = 6,       // a second upper term
    TOLERR_TOO_MANY_LOW = 7,      // a second lower term
    TOLERR_ILLEGAL_CHAR = 8,      // not a digit, '.' or a leading '%'
    TOLERR_TOO_LONG = 9,          // longer than TOL_TEXT_LEN
};

// The six tolerance texts of a user, in this order: receipt quantity,
// invoice price, invoice quantity, invoice value, invoice total value,
// contract call-off.
struct tol_record {
    char delivery_qty[31];
    char invoice_price[31];
    char invoice_qty[31];
    char invoice_value[31];
    char invoice_total[31];
    char call_off[31];
};

// 1 when the text parses (an empty text does, with no terms), else 0 with
// the error remembered (tol_last_error, tol_error_text). errcode is not
// touched.
int tol_check_syntax(const char* text);
// The code of the last text that did not parse (TOLERR_NONE when none has
// failed yet).
int tol_last_error();
// With a code other than 0, remembers that code's message key and answers
// null; with 0, the message text of the key remembered last (by this call
// or by a text that did not parse; "tolerr_no_error" when none).
const char* tol_error_text(int code);

// The limits of the text around base: upper = base plus the upper term (a
// percentage of base or an amount; base itself without one); lower = base
// less the lower term (0 without one, never below 0). 1 with both limits;
// 0 when the text does not parse (the limits untouched).
int tol_limits(const char* text, double base, double* upper, double* lower);
// Where value lies against the text's limits around base, compared at the
// decimals: -1 below the lower limit, 1 above the upper limit, else 0 (also
// for a text that does not parse). The text "-1" allows no difference at
// all: value is compared with base itself.
int tol_check_value(const char* text, double base, double value, int decimals);

// The receipt tolerance text that applies (a static text). Mode 0: stock is
// the product's record; without ext its stock key (first 22 bytes) is read
// into it with its extension. The product's own text applies when not
// blank; else, with POTOLGROUP 'A', 'B' or 'C', that product group's text
// (mode 0 from the stock record; other modes from the 11-character group
// codes at offsets 104, 116 and 128 of line_record) when the group has one;
// else the system key PORECTOLQ.
const char* tol_receipt_text(int mode, stock_row* stock, const stock_x* ext, const char* line_record);
// The same for the call-off tolerance: the product's call-off text, the
// group letter of POCOTGROUP, the group's call-off text, POCALLTOLQ.
const char* tol_calloff_text(int mode, stock_row* stock, const stock_x* ext, const char* line_record);

// Fills out with the current user's six texts (pouser.m with its tolerance
// extension); a user without a row leaves out unchanged. errcode: the
// read's status.
void tol_user_groups(tol_record& out);
