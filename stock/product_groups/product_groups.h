// Product groups of the stock record: which group code may stand in which
// of the six group letters A to F, how strictly a letter is controlled
// (full, warn or none), and the letters that take only lowest-level codes
// of the product group hierarchy.
//
// Codes are texts of at most 10 characters (longer ones are cut). Unless
// a function says otherwise its truth values are 1 and 0. The tables are
// read through the record layer by file number: the groups stkpg.m (447),
// the control rows stpgcon.m (484), the restrictions stpgres.m (485) and
// the hierarchy sthier.m (498), each left open in its slot for the run.
#pragma once

constexpr int PG_CODE_WIDTH = 10;

constexpr int PG_GROUP_FILE = 447;
constexpr int PG_CONTROL_FILE = 484;
constexpr int PG_RESTRICT_FILE = 485;
constexpr int PG_HIER_FILE = 498;

// The control option of the letter: 'F' when its option text is "F" or
// the text of "full", 'N' when it is "N" or the text of "none", otherwise
// 'W' (a letter without control row included). errcode: the read's.
char pg_group_option(char letter);

// 1 when the letter's control row exists and its hierarchy flag is "Y".
int pg_uses_hierarchy(char letter);

// The first 10 characters of the text of "hierarchy" when the letter uses
// the hierarchy, else "". A static text overwritten by the next call.
const char* pg_hierarchy_label(char letter);

// 1 when the code may stand in the letter: its restriction row has "Y" in
// all groups or in the letter. A code without a row is refused when the
// system key STPGRSTRCT is YES and allowed in every letter otherwise. A
// letter outside A to F is a fault of the caller: the program ends with
// the text of "invalid_group".
int pg_group_allowed(const char* code, char letter);

// 1 when the code has a row in stkpg.m.
int pg_code_exists(const char* code);

// 1 when the code has a row in the hierarchy and no row has it as parent.
int pg_hier_leaf(const char* code);

// The validation of one group field; 1 accepts the code. An empty code is
// accepted. A letter tied to the hierarchy refuses a code that is not of
// the lowest level ("hier_error"), whatever its option. Full control
// refuses a code missing from stkpg.m ("group_code_missing") or not
// allowed in the letter ("not_in_this_group"); warn control shows the same
// texts as a list that the clerk accepts with F9 or refuses with F1; no
// control accepts. Leaves every key allowed afterwards.
int pg_group_check(const char* code, char letter);
