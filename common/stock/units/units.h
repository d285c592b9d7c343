// Units of measure: unit codes and their descriptions, the unit of a line
// settled against the product's stock unit, conversions between units by a
// factor and an operator, quantity decimals, whole multiples and the check
// of a despatch quantity against the despatch unit.
//
// Unit codes are 6 characters, compared with _scomp; a leading '*' is
// ignored where a code is looked up, except in the code "*value" (a line
// kept by value: no unit conversion). A conversion is a factor and an
// operator held as a NUL-terminated text: "*" target = source x factor,
// "/" target = source / factor, "R" the reciprocal of the quantity.
//
// Uses: 1 sales, 2 purchase, any other value stock.
//
// The library keeps one "from" and one "to" unit row and one conversion
// row per process (overwritten by every call), and the default unit code
// once read. Not reentrant.
#pragma once
#include "platform/screen/browse.h"

struct stock_row;

constexpr int UNIT_USE_SALES = 1;
constexpr int UNIT_USE_PURCHASE = 2;
constexpr int UNIT_USE_STOCK = 0;

// Options of unit_check and unit_conv_check.
constexpr int UNIT_OPT_OWN_DECIMALS = 1;  // the stock unit keeps its own decimals
constexpr int UNIT_OPT_PRODUCT = 2;       // product-level rules (use units, own factors)

// The short description of the unit; "" when flag is 0, for "*value" or
// for a unit without a row. The text lives in the library's "from" row
// until the next call. errcode: the status of the read.
const char* unit_description(int flag, const char* code);
// 1 when flag is 0, the code is blank or its unit row exists, else 0.
int unit_exists(int flag, const char* code);
// Browse of the units from code on; with F9 and no filter the chosen code
// (6 characters and NUL) is copied into code (7 bytes). The browse's key.
int unit_browse(char* code, br_filter_fn filter);

// Settles the line's unit against the product (see the unit library's
// rules): line_unit (7 bytes) in and out, a blank one being filled with the
// product's or the default unit; decimals_text (2 bytes) receives the
// quantity decimals as one digit; operator_out (2 bytes) and factor_out the
// conversion from the line unit to the stock unit, the two break outputs
// the quantity steps of that conversion. Missing units show "missing_unit"
// when show_messages is set. convert_mode -2 keeps the caller's factor and
// operator when no conversion is found. Non-zero when the unit is valid
// and the conversion settled.
int unit_check(const char* product_key, const stock_row* stock, char* line_unit, char* decimals_text, int use,
               char* operator_out, double* factor_out, int check, int default_decimals, int show_messages,
               double* from_to_break, double* to_from_break, int options, int convert_mode);
// Factor and operator converting from_unit (7 bytes; a blank one takes
// default_from) into to_unit. -1 when settled; 0 when no conversion exists,
// the outputs then holding the given factor with the given operator
// inverted.
int unit_conv_check(const char* product_key, char* from_unit, const char* default_from, const char* to_unit,
                    double* factor_out, char* operator_out, double given_factor, const char* given_operator,
                    const stock_row* stock, int use, int options);
// The product's own conversion of unit into its stock unit for the use
// (a factor counts when it is neither 0 nor 1); 1 when one applies, 0
// otherwise. The conversion is left in the library's conversion row
// (unit_work_factor, unit_work_operator).
int unit_product_factor(const stock_row* stock, int use, const char* unit);
double unit_work_factor();
const char* unit_work_operator();
// '*' and '/' swap places in the text; anything else stays.
void unit_op_invert(char* op);
// The product's unit for the use (7 bytes out): the sales or purchase unit,
// falling back to the stock unit and then to the default unit.
void unit_code_of(char* unit_out, const stock_row* stock, int use);
// The default unit (system key STUNITDEF, read once; blank when missing)
// into unit_out (7 bytes).
void unit_default_code(char* unit_out);

// A quantity converted by the conversion (apply) or against it (unapply),
// rounded to decimals; 0 for a zero factor or an unknown operator, and for
// "R" with a zero quantity ("R" ignores the factor).
double unit_qty_apply(double qty, int decimals, double factor, const char* op);
double unit_qty_unapply(double qty, int decimals, double factor, const char* op);
double unit_qty_apply2(double qty, int decimals, double factor, const char* op);
double unit_qty_apply3(double qty, int decimals, double factor, const char* op);
double unit_qty_unapply2(double qty, int decimals, double factor, const char* op);
double unit_qty_unapply3(double qty, int decimals, double factor, const char* op);
// Two steps: apply both conversions, or unapply the first and apply the
// second; each step rounded. Two conversions that cancel (equal factors,
// opposite operators) give the quantity unchanged and unrounded.
double unit_qty_apply_both(double qty, int decimals, double factor1, const char* op1, double factor2,
                           const char* op2);
double unit_qty_reconvert(double qty, int decimals, double factor1, const char* op1, double factor2,
                          const char* op2);

// The decimals of a quantity: the line's own (a digit text, blank for
// none), else with check the unit's, else default_decimals. Written as one
// digit into decimals_text (2 bytes) and returned.
int unit_decimals(int check, const char* unit, char* decimals_text, const char* own_decimals,
                  int default_decimals);
// 1 when qty is a whole multiple of step (any qty for step 0), else 0.
int qty_is_multiple(double qty, double step);
// 1 when the codes are equal or a conversion row exists for the key.
int unit_conv_exists(const char* from_unit, const char* to_unit, const char* method);

// Checks a despatch quantity (in stock units) against the product's
// despatch unit as system key OPCHKDESP says: 1 with qty_out in despatch
// units and decimals_out its decimals when it fits (or is allowed), 0
// after "desp_conv_bad" (unless quiet) with qty_out = qty and the stock
// decimals.
int despatch_conv_check(double qty, double* qty_out, int* decimals_out, int quiet, const stock_row* stock);
