// The project analysis of works orders: the project and the four expense
// codes (material, overhead, labour, outwork) that a works order's costs
// are charged to, resolved from the line, the header and the system
// defaults; the project period of works-order and stock movement
// postings; the project checks of a works order's postings; and the blank
// works order header and line.
//
// Code fields are WO_CODE_SIZE bytes (20 characters and their NUL), a
// nominal account WO_ACCOUNT_SIZE. A blank field is an empty one or one of
// spaces only; a field "set blank" here is zeroed.
#pragma once

struct bmwoh_row;
struct bmwod_row;
struct bmwoh_x;
struct bmwod_x;
struct bmwohpr_row;
struct stnlmov_row;

constexpr int WO_CODE_SIZE = 22;
constexpr int WO_ACCOUNT_SIZE = 18;
constexpr int WO_PROJECT_RECORD_SIZE = 798;  // a prpj.m row as its reader fills it

// ---------------------------------------------------------------- buffer and periods

// The works-order project posting buffer of the process (a bmwohpr.m row:
// the project and the four expense codes of the works order line last
// loaded). Zeroed until the first load.
bmwohpr_row* wo_project_buffer();
// Fills the buffer for one works order line: the header's extension row of
// works_order_key (the project stays blank without one) and, when the
// line's extension row of line_key is on file, each code settled as the
// line's, else the header's, else the system default (STPRMATEXP,
// STPROVREXP, STPRLABEXP, STPROUTEXP); with BMPRMATBRK "TOTAL" only the
// material code, the other three as the header row has them. Without
// works-order project postings (using_bm_prpost) the buffer stays zeroed.
// Each call reads the rows afresh (the tables stay open). 0, or the
// status of a read that failed for want of its table rather than its row.
int wo_project_buffer_load(const char* works_order_key, const char* line_key);

// Checks a stock movement's project posting in the later of PRPERIOD and
// the stock period (STYEAR and STPERIOD), at the posting line's date, with
// its findings written to the system log: when the project's integration
// gives an account it goes to account_out (WO_ACCOUNT_SIZE bytes);
// otherwise nl_account (the caller's account field of the movement,
// ACCOUNT_BUFFER bytes) is resolved in place from the account key of
// movement_type (nl_account_from_key) and copied to account_out. The
// result of the check (above 0 when the project gave the account).
int movement_project_period(const char* project, const char* expense_code, const stnlmov_row& posting_line,
                            char* nl_account, char movement_type, char* account_out);

// The project period of works-order postings (YYPP): the later of
// PRPERIOD and, when stock control is installed (ST_INSTAL), the stock
// period; without stock control the stock period is empty. The text is
// the process's, overwritten by the next call.
const char* wo_project_period();

// ---------------------------------------------------------------- lines and headers

// Settles the four expense codes of one works order line in place. A line
// whose upper-cased type (a text; an empty one counts as in) is not in
// "PS" gets four blank codes. With BMPRMATBRK "TOTAL" overhead, labour and
// outwork are blank. With fill_from_item set and a blank material code the
// codes come from the material category of the item (stprmc.m, through
// prcost_item_expense_code; only the material code with "TOTAL"), and what
// is still blank from the defaults (prcost_expense_codes).
void wo_line_expense_codes(int fill_from_item, const char* item_type, const char* item_code, char* material,
                           char* overhead, char* labour, char* outwork);

// Re-derives the expense codes of every line of the works order (bmwod.m
// with bmwodpr.m) and rewrites the lines, in one transaction: a line whose
// type is not in "PS" is left as it is; under the upper-cased expense
// source "A" the other lines get four blank codes (the header's codes then
// apply), otherwise wo_line_expense_codes settles them from their items.
// A line another user holds is waited for (a clerk paces the tries with
// "wo_line_locked"; a run gives up after about a minute with that message
// in the run log). True when every line of the order was done. False when
// a line stayed held or could not be read (the lines before it are done,
// errcode the read's status), or a rewrite failed (the transaction is
// aborted, no line is changed, errcode the rewrite's status).
bool wo_lines_expense_refresh(const char* works_order_key, const char* expense_source);

// The project code (WO_CODE_SIZE bytes) and the project record
// (WO_PROJECT_RECORD_SIZE bytes; null skips it) of a works order,
// remembered for the process: with refresh the header of works_order_key
// is read again and, when it names a project, that project and its prpj.m
// row are remembered (blank ones otherwise). Without refresh the
// remembered ones are given.
void wo_order_project(int refresh, const char* works_order_key, char* project_out, void* project_record_out);

// A works-order project posting: the project, the four expense codes and
// the nominal accounts the checks give them, in the same order.
#pragma pack(push, 1)
struct wo_project_posting {
    char project[WO_CODE_SIZE];
    char expense[4][WO_CODE_SIZE];        // material, overhead, labour, outwork
    char account[4][WO_ACCOUNT_SIZE];
};
#pragma pack(pop)

// The codes of a line's posting: the line's material code and, unless
// BMPRMATBRK is "TOTAL", its other three; under the header's upper-cased
// expense source "A" a blank one takes the header's (only material with
// "TOTAL"); then the defaults (prcost_expense_codes).
void wo_line_project_codes(const bmwoh_x& header, const bmwod_x& line, char* material, char* overhead, char* labour,
                           char* outwork);
// The same from the header's own codes.
void wo_header_project_codes(const bmwoh_x& header, char* material, char* overhead, char* labour, char* outwork);

// Puts the header's project and the codes of the line (or of the header)
// into posting and checks them (wo_project_post_check): -1 when every
// check passes, else 0.
int wo_line_project_check(const bmwoh_x& header, const bmwod_x& line, const char* posting_date,
                          wo_project_posting& posting);
int wo_header_project_check(const bmwoh_x& header, const char* posting_date, wo_project_posting& posting);

// Checks the posting in the works-order project period at posting_date,
// findings as pop-ups: the material code, then (unless BMPRMATBRK is
// "TOTAL") overhead, labour and outwork, each into its account, stopping
// at the first that fails. -1 when every check gave an account, else 0.
int wo_project_post_check(const char* posting_date, wo_project_posting& posting);

// The project code validation of works orders: expense codes of the
// second level.
void wo_project_validation_mode();

// Copies six code fields (WO_CODE_SIZE bytes each) field by field: the
// four expense codes and two further values.
void wo_project_codes_copy(const char* src1, const char* src2, const char* src3, const char* src4, const char* src5,
                           const char* src6, char* dst1, char* dst2, char* dst3, char* dst4, char* dst5, char* dst6);

// ---------------------------------------------------------------- blank records

// A blank works order header / line: every text of the row blanks to its
// number of characters and then NULs, a text without terminator blanks to
// its width, every number 0.
void wo_header_blank(bmwoh_row& header);
void wo_line_blank(bmwod_row& line);
// The same and the extension struct zeroed.
void wo_project_clear(bmwoh_row& header, bmwoh_x& header_struct);
void wo_line_project_clear(bmwod_row& line, bmwod_x& line_struct);

// ---------------------------------------------------------------- stock posting

// Registers the buffer and the period check with the stock movement
// posting (movement_set_wo_project_buffer, movement_set_wo_project_period).
void wo_project_hooks_register();
