// Customer and product hierarchies in charge schemes: whether a customer
// or a product lies in a hierarchy (a walk up the link rows of the
// customer or product hierarchy table), the product group code that places
// a product in a hierarchy, the quantity of an order's lines in a product
// hierarchy, and two rings of the latest answers.
//
// Answers follow the engine's truth values: -1 in the hierarchy, 0 not.
#pragma once
#include "sales/charges/engine_functions.h"

constexpr int CG_CUSTHIER_FILE = 528;  // slcusths.m
constexpr int CG_PRODHIER_FILE = 498;  // sthier.m
constexpr int CG_CUSTHIER_EXT_FILE = 529;  // slcusthl.m
constexpr int CG_STOCK_EXT_PG_FILE = 480;  // stockxpg.m
constexpr int CG_PGROUP_CONTROL_FILE = 484;  // stpgcon.m
constexpr int CG_HIER_CACHE_SIZE = 200;
// A walk never climbs more links than this; a deeper table counts as a
// cycle and answers "not found".
constexpr int CG_HIER_MAX_DEPTH = 64;

// The special functions of the function table.
CGValue CustomerHierarchy(CGParameterList* parameters);    // S customer, S hierarchy
CGValue ProductHierarchy(CGParameterList* parameters);     // S stock key, S hierarchy
CGValue CGHierSumQty(CGParameterList* parameters);         // S order, S unit, S hierarchy
CGValue CGHierSumOrdVal(CGParameterList* parameters);      // S order, S unit, S hierarchy

// The hierarchy functions for the function table.
extern const CGHierarchyFunctions CGChargeHierarchyFunctions;

// -1 when hierarchy is found above code in the link rows of the table of
// handle (climbing every parent; a parent equal to start, one already
// visited, or one deeper than the depth limit ends that branch), else 0.
int CGHierIsDescendant(const char* start, const char* code, const char* hierarchy, int handle);
// For a link row with a blank parent: -1 when its code has no other row in
// the table, else 0; 0 for a row with a parent.
int CGHierChildlessTop(int handle, const char* row);
// The first group letter "A" to "F" whose product group control row takes
// hierarchy codes ("Y"); a blank when none. Texts of 2 bytes.
const char* CGHierarchyGroupLetter();
// The product's hierarchy code for the group letter from its stock row
// (stock.m) and stock extension (stockxpg.m); empty for no letter.
const char* CGProductGroupCode(const char* letter, const char* stock_row, const char* stock_ext_row);
// The product's hierarchy code by stock key (warehouse 2 + product 20):
// true when the stock row exists, code (11 bytes) set.
bool CGProductHierarchyCode(const char* stock_key, char* code);
// -1 when the product of stock key lies in the hierarchy (cached
// answers first), else 0. Used by the summing functions per order line.
int CGProductInHierarchy(const char* stock_key, const char* hierarchy);

// The customer's hierarchy code (11 bytes; empty when the customer or
// its extension row is missing).
void CGCustomerHierarchyCode(const char* customer, char* code);

// The answer rings: kind 'C' customers, 'P' products. Adding overwrites the
// oldest entry once the ring is full; a lookup finds the newest equal
// entry: -1 with *answer, or 0.
void AddToHierCache(char kind, const char* code, const char* hierarchy, int answer);
int GetFromHierCache(char kind, const char* code, const char* hierarchy, int* answer);
// Empties both rings (a new company or a test).
void CGClearHierCache();

// The quantity of the order's product lines in the hierarchy (every line
// when it is empty), converted to unit: lines that do not convert are left
// out and logged, with the pop-up "missing_unit_conv" once per
// calculation. record_scheme (non-empty) records each counted line for
// that scheme in opheadsc.m.
double CGHierQuantity(const char* order, const char* unit, const char* hierarchy, const char* record_scheme);

// Gives back engine memory.
void CGRelease(void* block);
