// The settings that steer which project expense and revenue codes the
// coding screens and checks offer: the type letter (expense, revenue or
// both) and the level setting (all codes, first-level codes only, or
// second-level codes only), kept for the run, and the test of one code
// against them. The purchasing, stock and sales programs share them.
#pragma once

// The type letter: with set non-zero, letter becomes the letter ('E'
// expense, 'R' revenue, 'B' both; any other character gives 'B'). The
// letter after the call; 'B' until one is set. Leaves errcode alone.
char project_type_letter(int set, char letter);

// The level setting: with set non-zero, level becomes the setting (0 all
// codes, 1 first-level codes only, 2 second-level codes only; other values
// are kept and offer every code). The setting after the call; 0 until one
// is set. Leaves errcode alone.
int project_level_setting(int set, int level);

// 1 when the prer.m row (at least 34 bytes: the code of 20 characters at
// 0, the type letter at 32) suits the type letter and the level setting:
// a type letter other than 'B' must be the row's; setting 1 wants a code
// without '-', setting 2 a code with one. Otherwise 0. Leaves errcode
// alone.
int project_code_level_ok(const void* row);

// The first level of a two-level code (the part before its '-') into
// parent (size bytes); parent is left alone when the code has no '-'.
// Leaves errcode alone.
void project_code_parent(const char* code, char* parent, int size);

// The field format of a whole two-level code, "S" and n + m + 1, and of a
// first-level code, "S" and n, from the kept level lengths. Each answer is
// kept until the next call of the same routine. Leave errcode alone.
const char* project_code_print_fmt();
const char* project_level1_fmt();

// ---------------------------------------------------------------- browses

// Browses the expense and revenue codes (prer.m) that suit the type letter
// and level setting, from the code in code (21 bytes). -1 with the chosen
// code in code after F9, else 0 and code unchanged. errcode: the status of
// the browse's last read.
int project_exprev_browse(char* code);
// As project_exprev_browse, letting the clerk mark up to count codes:
// true after F9 with the marked codes written "%-20.20s" into consecutive
// 21-byte slots of codes (those after the last marked are left alone).
bool project_exprev_browse_multi(char* codes, int count);
// Prints the expense and revenue codes to a new spool job (layout
// "report"): the one prer.m row given, or, with none, every code the type
// letter and level setting offer and their count. The number of codes
// printed, or -1 when no spool job could be opened ("no_print_spool"
// shown). errcode untouched.
int project_exprev_print(const void* one_row);
// As project_exprev_browse, offering only first-level codes (no '-') /
// only second-level codes (with '-'), whatever the level setting.
int project_group_browse(char* code);
int project_subcode_browse(char* code);

// Browses the projects (prpj.m of the company, or the global copy) by code
// or, after F4, by alpha; filter (two texts of 21 bytes, or null) keeps the
// projects whose type letters include one of those of its second text
// (every project when that text is blank). True with the chosen project
// code in code (21 bytes) after F9; code unchanged otherwise.
bool project_code_browse(char* code, const char* filter);
bool project_code_browse_global(char* code, const char* filter);
