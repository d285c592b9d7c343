// Converting a quantity from one unit of measure to another: through a
// conversion of the product (stunitp.m, where the site keeps them), else
// through the general conversions (stunitc.m); a product conversion is
// derived by chaining the product's own conversions with general ones when
// there is no direct one. The decimals check of STCHECKDEC, the screen on
// which a clerk enters a missing general conversion (stored with its
// reverse), the factors and quantities of a line's alternative units, and
// the system-log lines of missing conversions.
//
// A unit buffer is the unit's record (stunitd_row, unit_record_read); a
// conversion record is the general row's layout (stunitc_row): method
// '*' multiplies the quantity by the factor, '/' divides it, 'R' divides
// the factor by the quantity.
//
// The settings (STCHECKDEC, STALTUNIT), the stunitp.m handle and the
// units last reported missing are kept for the run. Not reentrant.
#pragma once

struct stunitd_row;
struct stunitc_row;
struct stunitp_row;

// Mode of unit_convert: with project DA0514 or DA0743 installed a missing
// general conversion answers 0 at once instead of opening the screen.
constexpr int UNIT_CONV_QUIET = 99;

// Converts qty from the unit of from to the unit of to (their codes in
// the buffers; both records are read into them). type is the conversion
// type (blank for the ordinary one). The conversion used is left in conv.
// With check, the decimals check of STCHECKDEC applies. The same unit on
// both sides converts 1:1. A missing conversion opens the maintenance
// screen (unit_conv_enter), whose answer is returned. -1 when *result
// holds the converted quantity; 0 when not ("from_unit_blank",
// "to_unit_blank", "from_unit_noexist", "to_unit_noexist", "round_error",
// "invalid_method"; a run without a user gets the message in its run log
// instead of a pop-up). The caller's application context is kept.
int unit_convert(stunitd_row& from, stunitd_row& to, const char* from_decimals, const char* to_decimals,
                 const char* type, double qty, stunitc_row& conv, const char* stock_key, int mode, double* result,
                 int check);

// Applies the conversion: -1 with the result; 0 after "invalid_method"
// for another method. A factor of 0 under '/' and a quantity of 0 under
// 'R' give 0.
int unit_conv_factor_apply(double qty, const stunitc_row& conv, double* result);
// The decimals check (check_mode 'N', 'W' or 'Y'; skipped for 'N' and for
// method 'R'), then unit_conv_factor_apply. A step of the from unit that
// does not convert into whole steps of the to unit refuses the conversion
// under 'Y' ("round_error", 0) and asks under 'W' (F9 converts, F1 sets
// *abandoned and answers 0, any other key 0); without a user to ask, 'W'
// refuses as 'Y' does, the message going to the run log.
int unit_conv_checked_apply(const stunitd_row& from, const stunitd_row& to, const stunitc_row& conv, double qty,
                            double* result, char check_mode, int* abandoned);
// The product's conversion of from into to of type: read from stunitp.m
// or derived (unit_conv_lookup), into conv. -1 when found, else 0.
int unit_conv_product(const char* stock_key, const char* from, const char* to, const char* type, stunitc_row& conv);
// Derives the product conversion of key ("%-22.22s%-6.6s%-6.6s": stock
// key, from and to unit) by chaining: product from -> X with general
// X -> to (step "1"); general from -> Y with product Y -> to ("2");
// general from -> Y, product Y -> X and general X -> to ("3A", "3B"). The
// first that succeeds is left in row; -1, else 0.
int unit_conv_lookup(const char* key, stunitp_row& row);
// Chains a first conversion (from -> X) with a second (X -> to) into
// result (stock key, from and to unit): the first's method, the factors
// multiplied (divided when the second's method, turned round after a '/'
// first, is '/'), and the breaks carried over and rounded to the units'
// decimals (a break that rounds to 0 becomes one step of those decimals).
// With DEBUG "Y" the result is shown with its step code.
void unit_conv_combine(stunitp_row& result, const char* stock_key, char first_method, char second_method,
                       double first_factor, double second_factor, double second_from_to_break,
                       double first_to_from_break, const char* from, const char* to, const char* step);
// Reads both unit records into the buffers (a unit without a record takes
// the default decimals). 0 after "from_unit_noexist" or "to_unit_noexist".
int unit_conv_units_check(stunitd_row& from, stunitd_row& to, const char* from_decimals, const char* to_decimals);
// True (-1) when one step of the from unit converts into whole steps of
// the to unit; method 'R' always passes.
int unit_conv_decimals_ok(const stunitd_row& from, const stunitd_row& to, const stunitc_row& conv);
// -1 when value holds whole steps of the to unit's decimals.
int unit_qty_is_whole(double value, const stunitd_row& to);
double power_of_ten(double base, int exponent);

// The screen for a missing general conversion (form "main" of
// st/st_unit_conv): factor, method, the two breaks and whether to store
// it. On F9 the entry is checked ("bad_dec_plcs", "blank_factor",
// "le_zero_factor", "invalid_method", "invalid_ftot_break",
// "invalid_ttof_break", "invalid_write"), the quantity converted with the
// decimals check (an abandoned check stays on the screen) and, when asked,
// the conversion and its reverse (units exchanged, '*' and '/' swapped,
// the same factor and breaks) stored in stunitc.m. -1 when *result holds
// the converted quantity; 0 after F1 or a refused conversion.
int unit_conv_enter(stunitd_row& from, stunitd_row& to, stunitc_row& conv, double qty, double* result, char check_mode,
                    const char* stock_key, const char* type, int with_product);
// Checks the two break texts of the screen: 0 when both are numbers of 0
// or more; else, after "invalid_ftot_break" or "invalid_ttof_break", the
// field number of the faulty one (3 or 4). field is the field the clerk
// left on.
int unit_conv_breaks_check(int field, const stunitc_row& conv, const char* from_break, const char* to_break);

// The alternative units of a line: five unit codes, their quantities,
// decimals override texts and decimals.
struct unit_block {
    char units[5][7];
    double quantities[5];
    char decimals_override[5][2];
    int decimals[5];
};

// How many base units one of each of five units holds, "%-20.*f" with
// precision into results (22 bytes each; "" for a blank unit, 0 for a unit
// without record or conversion, 1 for the base unit itself), the product's
// conversion tried first; the second unit's likewise into second_result
// when one is given. A missing conversion is reported once for the same
// base and slot unit. -1, or 0 when the base (or the second) unit is blank
// or has no record.
int unit_conv_factor(const char* base, const char* second, const char* stock_key, const char (*units)[7],
                     char (*results)[22], const char* order, char* second_result, int precision);
// qty of the base unit in each unit of the block (the base unit itself
// gets qty, a blank unit is passed by); a unit that does not convert gets
// 0 unless quiet, and is reported once for the same base and slot unit.
// -1.
int unit_conv_list(const char* base, double qty, int default_decimals, const char* stock_key, unit_block& block,
                   const char* order, int quiet);
// The system-log line "missing_conversion" of a missing conversion.
void unit_conv_missing_report(const char* order, const char* product, const char* from, const char* to);
// For each unit of the block: without a unit record the system-log line
// "missing_dstrbn_unit" and the unit blanked; else its decimals
// (unit_decimals with the slot's override and the line's decimals).
void unit_conv_missing_log(unit_block& block, int line_decimals, int default_decimals);
// Forgets the units last reported missing.
void unit_conv_memory_reset();
