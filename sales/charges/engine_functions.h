// Special functions of the charge-scheme language: the table of functions
// a token's cross-reference can name (the table field of cgtkxref.m), the
// typed binding of their parameters (the token's further sub-tokens), the
// functions over the repository list and the calculation block, and the
// internal variables: fields of the running calculation that a token's
// columns name directly.
//
// Failures are error operands: -101 no such function, -102 the token names
// no function, -103 wrong number of parameters, -104 a parameter of the
// wrong type, -105 a slot that cannot be set, -106 a function whose service
// is not in use, -15 and -17 internal variables of the wrong type or that
// cannot be joined.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "sales/charges/cg_value.h"

struct CGToken;

struct CGParameter {
    char sequence[11] = {};  // "%010d"
    int kind = 0;            // the sub-token's kind
    CGValue value;           // a text points at text
    std::unique_ptr<std::string> text;
};
struct CGParameterList {
    std::vector<CGParameter> items;  // in the order of the sub-tokens
};

using CGFunction = CGValue (*)(CGParameterList* parameters);

CGParameterList* CGParameterListNew();
// Adds the sub-token (its kind and value; a literal's text when it has no
// value yet) with the next sequence of counter.
void CGParameterListAdd(int* counter, const CGToken& sub_token, CGParameterList* list);
void CGParameterListFree(CGParameterList* list);

// The value of a special token: -1 when a function was called (whatever it
// answered), 0 after "internal_error" (the value then 'E' -102).
int CGCalculateSpecialTokenValue(CGToken& token);
// The function of that name, or null.
CGFunction FindFunction(const char* name);
// The function's answer; 'E' -101 after "invalid_function" for an unknown
// name.
CGValue CGCallFunction(const char* name, CGParameterList* parameters);
// Binds the parameters in order to count slots (each slot's type is the
// type wanted): 1, or 0 with *error -103 or SetVariable's error.
int CGBindParameters(int count, CGValue* slots, CGParameterList* parameters, CGValue* error);
// Binds one parameter: 1, or 0 with *error -104 or -105.
int SetVariable(CGValue* slot, CGParameter& parameter, CGValue* error);
// Converts a literal's text to the slot's type: 1 when converted.
int CGConvertLiteralParameter(CGValue* slot, const char* text);
// Reports a binding failure of the function.
void CGReportParameterError(int code, const char* function);

CGValue TestFunction(CGParameterList* parameters);
CGValue CGGetBaseCurr(CGParameterList* parameters);
CGValue CGGetTranCurr(CGParameterList* parameters);
CGValue CGGetALLDISCValue(CGParameterList* parameters);
CGValue CGALLLINEDISCValue(CGParameterList* parameters);
CGValue ClassChargeValue(CGParameterList* parameters);
CGValue ClassSubChargeValue(CGParameterList* parameters);
CGValue CGAfterDisc(CGParameterList* parameters);

// The hierarchy functions are those of the hierarchy unit; a test may set
// others. A function left null answers 'E' -106 after "function_not_in_use".
struct CGHierarchyFunctions {
    CGFunction customer_hierarchy;  // S customer, S hierarchy
    CGFunction product_hierarchy;   // S stock key, S hierarchy
    CGFunction hier_sum_qty;        // S order, S unit, S hierarchy
    CGFunction hier_sum_ord_val;    // S order, S unit, S hierarchy
};
// Null: the hierarchy unit's own.
void CGSetHierarchyFunctions(const CGHierarchyFunctions* functions);

// The value of a token whose columns name internal variables: -1 unless
// the value is an error.
int CGInternalVariableValue(CGToken& token);
// The names of the internal variables and of the functions, in table
// order.
std::vector<std::string> CGInternalVariableNames();
std::vector<std::string> CGFunctionNames();
// Browses of the internal variables (form "internal_browse") and of the
// functions ("function_browse") for choosing a name: on F9 the chosen name
// is copied into name (21 bytes) and the result is 1, else 0.
int CGInternalVariableBrowse(char* name);
int CGFunctionBrowse(char* name);
