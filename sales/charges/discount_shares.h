// The shares of an order's discount charges (class "DISC", entity
// "OPORD") on its lines: one step per order-level discount charge in the
// calculation's repository list, in sequence order, each apportioned to a
// line by its scheme's calculation basis on what the earlier steps left.
// Reading mode only computes; applying mode also lowers the line's
// per-unit values in the caller's line buffer and adds the line's shares
// to the repository master as line charges (only the order save applies;
// prints and enquiries read, so repeating them never takes a share twice).
//
// No share divides by 0: a zero base, a threshold without room or a line
// without quantity gives 0 and leaves the per-unit values as they are.
#pragma once
#include <string>
#include <vector>

struct ll_list;
struct cgrepos_row;
struct opdet_row;

struct CGDiscStep {
    char sequence[5] = {};        // characters 51 to 54 of the charge's key 1
    char scheme[5] = {};
    char after_discount[5] = {};  // the scheme's after-discount scheme
    char calculation = ' ';       // "C", "K", "N" or another letter
    int recorded = 0;             // -1: the scheme has lines in opheadsc.m
    int cumulative = 0;           // -1: a cumulative threshold charge
    int services = 0;             // -1: the scheme includes service lines
    int split = -1;               // 0 when the charge code's split_discount is "n"
    double hier_qty = 0;
    double from = 0;
    double to = 0;
    double base = 0;
    double charge = 0;
    double remaining_value = 0;
    double remaining_gross = 0;
    double unapportioned = 0;
};
// Steps in sequence order (unique).
struct CGDiscStepList {
    std::vector<CGDiscStep> steps;
};
struct CGLineStep {
    char key[19] = {};  // line key (14) + scheme (4)
    double gross = 0;   // quantity x price
    double value = 0;   // the line's value
    double discount = 0;
};
// Line steps by line key and scheme (duplicates kept in arrival order).
struct CGLineStepList {
    std::vector<CGLineStep> items;
};

constexpr int CG_DISC_FREE = 99;

// The calculation and after-discount scheme of a scheme: -1 when the
// scheme exists.
int CGSchemeType(const char* scheme, char* calculation, char* after_discount);
// True when the charge belongs to entity "OPORD" with that order key.
bool CGRepIsOrderEntity(const cgrepos_row& charge, const char* order);
// Adds the step of a repository charge: -1, or 0 when its charge code or
// scheme is missing (no step then).
int CGOrderChargeEntry(CGDiscStepList* steps, const cgrepos_row& charge, const char* unit, const char* hierarchy,
                       const char* order);
// Builds the step list and the line steps of an order: -1, or 0 without
// an order header. status receives the order's status.
int CGOrderChargeList(CGDiscStepList* steps, CGLineStepList* line_steps, const char* unit, const char* hierarchy,
                      const char* order, char* status, double* total_all, double* total_goods);
// Totals the order's lines (bundle lines count 0; services only in
// total_all) and adds each line's steps.
void CGSumOrderLines(const char* order, CGLineStepList* line_steps, double* total_all, double* total_goods);
// The line steps of one line: one per active order-level discount of the
// order in the master, unless its scheme records lines and the line is not
// among them.
void CGLineDiscEntries(const opdet_row& line, CGLineStepList* line_steps);
// The base of a step.
double CGStepBase(const CGDiscStep& step, const CGLineStepList& line_steps, const opdet_row& line, double total_all,
                  double total_goods);
// Cumulative threshold and its range from the charge's first detail and
// rate detail: -1 when cumulative.
int CGThresholdRange(const cgrepos_row& charge, double* from, double* to);
// The order's quantity of product lines in the hierarchy in unit, each
// counted line recorded for scheme.
double CGHierLineQty(const char* unit, const char* hierarchy, const char* order, const char* scheme);
// Writes the opheadsc.m row of (scheme, line) with value when it is new.
void CGRecordSchemeLine(const char* scheme, double value, const char* line_key);
// True when opheadsc.m holds the line for the scheme.
bool CGSchemeLineRecorded(const char* scheme, const char* line_key);
// Adds discount to the line step of (line, scheme).
void CGAddStepDiscount(const char* scheme, const char* line_key, double discount, CGLineStepList* line_steps);
// The discount of the line over the steps before the current scheme
// (cgglob.current_scheme). mode 0 reads; another mode applies; mode 99
// frees the saved lists and answers 0. keep false takes the shares of
// steps that are not split back out of the answer.
double CGDiscClassValue(ll_list* repository, CGDiscStepList* steps, CGLineStepList* line_steps, const char* status,
                        opdet_row* line, int mode, bool keep, double total_all, double total_goods);
// A copy of the order charge scaled by factor for the line (entity key),
// written into list with the next free sequence: -1, or 0.
int CGRepCopyScaled(double factor, const cgrepos_row& charge, const char* line_key, ll_list* list);
// The line's share d of the step's order charge, as a line charge in list.
int CGRepAddScaledCopy(ll_list* repository, const CGDiscStep& step, double d, const char* line_key, ll_list* list);
