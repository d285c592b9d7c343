// The project analysis of works order and route operations: five expense
// slots and three resource codes per operation, settled from the
// operation's machine or work centre and its set-up and run labour
// (operator or skill) and from the system defaults.
//
// The slots, by analysis mode (WSPROPANAL):
//   slot  "RESOURCE"                          by operation
//   0     machine/work-centre set-up          operation set-up
//   1     machine/work-centre run             operation run
//   2     machine/work-centre delay           operation delay
//   3     set-up labour                       blank
//   4     run labour                          blank
// Expense slots are WS_CODE_SIZE bytes, resource codes WS_RESOURCE_SIZE.
// A field "filled" takes its default only when blank; one "set blank" is
// zeroed.
#pragma once

constexpr int WS_CODE_SIZE = 22;
constexpr int WS_RESOURCE_SIZE = 12;
constexpr int WS_OP_SLOTS = 5;

// Settles the analysis of one operation in place. The old type and code
// pairs are what the operation carried before the change (the route load
// passes the same pair twice). Types are texts: "M" machine, "W" work
// centre for the machine or work centre; "O" operator, "S" skill for the
// labour; types and codes are compared upper-cased.
// By resource, or with resource postings (using_ws_rlpost), the resources'
// own analysis (wsmcpr.m, wswcpr.m, wsempr.m, wsskpr.m) is taken first: a
// changed resource blanks its slots (and, with resource postings, its
// resource code) before they are filled; a type of no resource blanks
// them. Then the defaults fill what is still blank.
void ws_op_project_codes(const char* old_mw_type, const char* old_mw_code, const char* mw_type, const char* mw_code,
                         const char* old_setup_type, const char* old_setup_code, const char* setup_type,
                         const char* setup_code, const char* old_run_type, const char* old_run_code,
                         const char* run_type, const char* run_code, char op_expense[WS_OP_SLOTS][WS_CODE_SIZE],
                         char* mc_resource, char* setup_resource, char* run_resource);

// The defaults of the system keys:
// machine or work centre: WSPROVRBRK not "TOTAL" fills set-up, run and
// delay from WSPRMWSET, WSPRMWRUN, WSPRMWDEL; "TOTAL" fills set-up from
// WSPRMWOVR and sets run and delay blank.
void ws_mw_expense_codes(char* setup, char* run, char* delay);
// Fills from WSRLMWRES.
void ws_mw_resource(char* resource);
// Fills from WSRLOSRES.
void ws_os_resource(char* resource);
// Labour: WSPRLABBRK not "TOTAL" fills set-up from WSPROSSET and run from
// WSPROSRUN; "TOTAL" fills set-up from WSPROSLAB and sets run blank.
void ws_os_expense_codes(char* setup, char* run);
// Fills set-up labour from WSPROSSET (WSPROSLAB with "TOTAL").
void ws_os_setup_expense(char* code);
// Fills run labour from WSPROSRUN (WSPROSLAB with "TOTAL").
void ws_os_run_expense(char* code);
// By operation: WSPROPBRK not "OVERHEAD/LABOUR" fills set-up, run and delay
// from WSPROPSET, WSPROPRUN, WSPROPDEL; "OVERHEAD/LABOUR" fills set-up
// from WSPROPOVR, run from WSPROPLAB and sets delay blank.
void ws_op_expense_codes(char* setup, char* run, char* delay);

// The defaults of a machine or work-centre record (three codes) and of an
// operator or skill record (two codes): by resource the expense defaults,
// else the codes set blank; with resource postings the resource default,
// else the resource set blank.
void ws_mw_project_defaults(char codes[3][WS_CODE_SIZE], char* resource);
void ws_os_project_defaults(char codes[2][WS_CODE_SIZE], char* resource);

// Copies the five slots and three resource codes of one operation to
// another; blanks them.
void ws_op_project_copy(const char src_codes[WS_OP_SLOTS][WS_CODE_SIZE], const char* src_mc, const char* src_setup,
                        const char* src_run, char dst_codes[WS_OP_SLOTS][WS_CODE_SIZE], char* dst_mc,
                        char* dst_setup, char* dst_run);
void ws_op_project_blank(char codes[WS_OP_SLOTS][WS_CODE_SIZE], char* mc, char* setup, char* run);
