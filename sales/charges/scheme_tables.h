// Keys and numbering of the charge-scheme tables (files 606 to 616), and
// the few writes whose form the engine relies on: a rule saved as one rule
// row with its criteria lines, a numbered set replaced without gaps.
#pragma once
#include <string>

constexpr int CG_OPTIONS_FILE = 606;
constexpr int CG_GROUPS_FILE = 607;
constexpr int CG_SCHEMES_FILE = 608;
constexpr int CG_RULES_FILE = 609;
constexpr int CG_CODES_FILE = 610;
constexpr int CG_DETAILS_FILE = 611;
constexpr int CG_RATE_CODES_FILE = 612;
constexpr int CG_RATE_DETAILS_FILE = 613;
constexpr int CG_BASE_CALCS_FILE = 614;
constexpr int CG_BASE_LINES_FILE = 615;
constexpr int CG_CRITERIA_FILE = 616;
// A criteria line is closed before its text reaches this length.
constexpr int CG_CRITERIA_LINE_MAX = 94;

// A four-digit number of a key ("%4.4d": 1 gives "0001").
std::string cg_number_text(int n);
// Scheme code + charge code, "%-4.4s%-4.4s" ("AB" and "0001": "AB  0001").
std::string cg_charge_code_key(const char* scheme, const char* charge_code);
// Scheme code + rule number, "%-4.4s%4.4d".
std::string cg_rule_key(const char* scheme, int rule);
// Charge code key + detail number, "%-8.8s%-4.4s".
std::string cg_detail_code(const char* charge_code_key, const char* detail);
// Rate code + rate line, "%-12.12s%-4.4s".
std::string cg_rate_detail_key(const char* rate_code, const char* line);
// Group code + member code, "%-20.20s%-4.4s".
std::string cg_group_key(const char* group, const char* member);
// Option name + group code, "%-20.20s%-20.20s".
std::string cg_option_key(const char* option, const char* group);
// Base calculation code + sequence, "%-20.20s%-4.4s".
std::string cg_base_line_key(const char* base_calc_code, const char* sequence);
// The owner of a rule's criteria, "%-4.4s%-12.12s" of scheme and charge code.
std::string cg_rule_criteria_owner(const char* scheme, const char* charge_code);
// Type + owner + line, "%c%-16.16s%-4.4s".
std::string cg_criteria_key(char type, const char* owner, int line);
// The start date of a charge code as the row holds it: "DD/MM/YY".
std::string cg_start_date_text(long day);

// True when cgchgsch.m has a scheme of that code.
bool cg_scheme_exists(const char* code);
// The next charge code of a scheme: one more than the highest charge code
// on its rule rows, "0001" for a scheme without rules.
std::string cg_next_charge_code(const char* scheme);
// Erases the numbered criteria lines of an owner from line 1 upward to the
// first line missing, then writes text as lines 1, 2, ..., each closed
// before it reaches CG_CRITERIA_LINE_MAX characters. The number of lines
// written, or -1 after a failed write or erase (nothing kept then).
int cg_replace_criteria(char type, const char* owner, const std::string& text);
// Saves a rule: one rule row (its last line's category) for rule number
// rule of the scheme, and the criteria of all its lines. -1 after a
// failed write (nothing kept), else 0.
int cg_save_rule(const char* scheme, int rule, const char* charge_code, const char* description, char category,
                 const std::string& criteria);
