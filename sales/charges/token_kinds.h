// Tokens of the charge-scheme language: the kind of every token (a column
// of the order data, a quantity in a unit, an amount in a currency, a date,
// the charge of another scheme, a special function), the table columns a
// token reads for the charge class and option (cgtkxref.m), and the value
// of composite tokens computed from their sub-tokens by the solver that the
// letters of their sub-token kinds select (SALESQTY_SALESUNIT_KG: "ABC",
// a quantity converted from its sales unit into kilograms).
//
// Results follow the engine's truth values: -1 success, 0 failure.
#pragma once
#include <string>

#include "sales/charges/expression_elements.h"

constexpr int CG_TOKEN_FILE = 617;
constexpr int CG_TKXREF_FILE = 618;
constexpr int CG_TOKEN_ROW = 42;
constexpr int CG_TKXREF_ROW = 91;
// A token's value is made of at most this many columns.
constexpr int CG_TOKEN_XREF_MAX = 10;

enum CGTokenKindCodes : int {
    CG_UNITVAL = 1,
    CG_UNITVALQUAL = 2,
    CG_UNITCODE = 3,
    CG_UNITCODEQUAL = 4,
    CG_CONVQUAL = 5,
    CG_CURRVAL = 6,
    CG_CURRVALQUAL = 7,
    CG_CURRCODE = 8,
    CG_CRITGROUP = 9,
    CG_SUM = 10,
    CG_DATEVALQUAL = 11,
    CG_SPECIAL = 12,
    CG_SCHEME = 13,
    CG_CONDITION = 14,
    CG_LITERALPARAM = 15,
    CG_CONDGRP = 16,
};

// The kinds of the token tables, for the tokeniser.
extern const CGTokenResolver CGTableTokenResolver;

// The kind of a token (not a literal or number): -1 with *kind, or 0 with
// *kind 0. In order: cgtoken.m, a charge scheme of that code, the template
// of its sub-tokens, a criteria group, a currency, a unit.
int CGResolveTokenKind(const CGToken& token, int* kind);
// 1 to 16 for the kind names of cgtoken.m, 0 for another name.
int CGTokenKindCode(const char* name);
// Appends the letters of the sub-tokens' kinds (leaving out "P", ending
// after the first "L").
void CGSubTokenTemplate(const CGTokenList& sub_tokens, std::string& letters);
// A template beginning "L" is kind 12; one of the solver table the kind of
// its first letter; otherwise 0 and failure.
int CGTemplateKind(const std::string& letters, int* kind);
// Fills the table and column slots of every token of the list (with
// recursive, of their sub-tokens too) from cgtkxref.m for the current
// charge class and option, falling back to the blank class. 0 when a token
// has no rows or more than ten.
int GetTokenColumnInfo(CGTokenList* tokens, const char* option, bool recursive);
bool CGKindNeedsColumns(int kind);
// The name of a token without its condition-group prefix.
std::string CGTokenName(const std::string& text);

// The value of a composite, special or scheme token: -1, or 0 when its
// solver failed or none applies.
int CalcValOfCombSpecialOrSchemeToken(CGToken& token);
// The first sub-token after the one of sequence after (0: from the start)
// of the kind, copied to *out (its sub-tokens left out): -1, or 0.
int CGFindSubToken(const CGTokenList* sub_tokens, int after, int kind, CGToken* out);

int AJSolver(CGToken& token);
int AJISolver(CGToken& token);
int ABCSolver(CGToken& token);
int ABCDSolver(CGToken& token);
int ABCJSolver(CGToken& token);
int ABCDJSolver(CGToken& token);
int ABCJISolver(CGToken& token);
int ABCDJISolver(CGToken& token);
int ABCNSolver(CGToken& token);
int ABCNDSolver(CGToken& token);
int ABCNJSolver(CGToken& token);
int ABCNDJSolver(CGToken& token);
int ABCNJISolver(CGToken& token);
int ABCNDJISolver(CGToken& token);
int FJSolver(CGToken& token);
int FJISolver(CGToken& token);
int FGGSolver(CGToken& token);
int FGHSolver(CGToken& token);
int FGHJSolver(CGToken& token);
int FGHJISolver(CGToken& token);
int NKSolver(CGToken& token);
int LSolver(CGToken& token);
int MSolver(CGToken& token);
int MGHSolver(CGToken& token);

// Converts value from one unit to another (for product, or none): -1 with
// *result rounded to 6 decimals, or 0 when a unit is missing or there is
// no conversion (never a screen).
int Templateconvunit(const char* from, const char* to, const char* product, double value, double* result);
// "PART" the fraction of a quantity, "FULL" its whole part: -1, or 0 for
// another qualifier.
int CGPartFull(double quantity, double* result, const char* qualifier);
void CGSplitWholeFraction(double value, double* whole, double* fraction);
// Converts value from one currency to another by the rate of the pair, the
// reverse rate, or through the base currency: -1 with *result, or 0 when
// no road has a rate.
int CGGETRATEAndConvert(const char* to, const char* year, const char* from, const char* type, const char* period,
                        const char* date, const char* base, double value, double* result);
// value / rate for "/" (0 when the rate is 0), else value * rate; rounded.
double CGApplyRate(double value, double rate, char op, int decimals);
// The token whose text equals text (condition-group prefixes ignored): -1
// with a copy in *out, or 0.
int CGFindTokenValue(const char* text, const CGTokenList* tokens, CGToken* out);
// The token list on the engine trace: 0 when it is off, else -1.
int CGPrintTokens(const CGTokenList* tokens, int level);

// cgtoken.m by token name into row (42 bytes): -1 found, 0 not.
int CGTokenRead(const char* name, char* row);
// cgtkxref.m by mode ('D' the row at or after key, 'N' the next one): -1
// with the row (91 bytes) and its key in key, or 0.
int CGTokenXrefRead(char mode, char* key, char* row);
