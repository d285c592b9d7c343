// The rules of a charge scheme: the list of its rule lines read back from
// the compiled criteria, the screen of one rule line with its checks, and
// the insert, move, delete (closing the gap) and rewrite of the rule rows.
#pragma once
#include <string>
#include <vector>

#include "sales/charges/charge_compilation.h"

struct cgchgsch_row;

using rule_list = std::vector<cg_rule_line>;

// The lines of the scheme's rules from cgsrule.m and their "C" criteria,
// in rule and line order.
rule_list scheme_rules_load(const char* scheme_code);
// One condition of a rule's criteria put into its line: name with its line
// prefix ("001_WAREHOUSE"), operator and value without quotes.
void rule_line_set_field(const std::string& name, const std::string& op, const std::string& value, cg_rule_line& line);

// True when a row of the hierarchy table (528 customer, 498 product) holds
// code in its characters 11 to 20.
bool hierarchy_code_exists(int file_number, const char* code);

// The checks of a rule line in their order: -1 when valid (min_qty set
// from qty_text), else 0 after the failing check's pop-up with the form
// field to return to in *cursor (1 warehouse ... 13 expressed).
int rule_line_check(cg_rule_line& line, const char* qty_text, int* cursor, const char* category_before,
                    const char* category_stored, const char* foc, const char* order_line);

// One more than the highest charge code on the lines ("%-4.4d").
std::string rule_next_charge_code(const rule_list& list);
// A new rule after rule rule_number (0: the list is empty or before the
// first), the rules after it numbered one up. The index of the new line.
size_t rule_line_insert(int rule_number, rule_list& list);
// The choice of the hierarchy the rules are re-sequenced by: 1 customer,
// 2 product, 0 after F1.
int hierarchy_kind_menu();
// The browse of the rules (number, description, kind) in which the clerk
// picks the position for rule rule_number: the position, 0 after F1.
int rule_move_choose(const rule_list& list, int rule_number);
// Moves rule from to position to, the rules between numbered to close up.
void rule_line_move(int from, int to, rule_list& list);
// Writes the rule rows of the list (the rows of the scheme erased first).
// 0, or the failed write's status.
int scheme_rules_write(const rule_list& list, const char* scheme_code);
// Deletes rule rule_number and everything compiled for its charge code,
// the rules after it numbered one down, in one transaction. 0, or the
// failed write's status (nothing changed then).
int scheme_rule_delete(const char* scheme_code, int rule_number);

// The rules list screen of one scheme (the header held locked).
void scheme_rules_list(cgchgsch_row& header, const char* gl_code);
// The screen of line index of the list; a saved last line of a rule runs
// the charge screen of its kind, compiles the rule and writes its rows.
// true when a charge was saved.
bool scheme_rule_entry(cgchgsch_row& header, const char* gl_code, rule_list& list, size_t index);
// Prints the rule lines to a spool file of the program.
void print_scheme_rules(const rule_list& list);
