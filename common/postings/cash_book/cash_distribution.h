// The distribution of a cash-book payment or receipt line (one cbbatch.m
// row) over its ten distribution lines: the screen of one line's project,
// expense, nominal code, amount, VAT code, goods-or-VAT flag and narrative
// ("project_detail"), the list of the lines ("pay_form") with the deletion
// of a line's project codes, and one project posting line per distribution
// line. The project and expense codes of a batch line are kept in its
// prcb.m row. With both blank the line is entered by its nominal code
// ("nominal mode").
#pragma once
#include <cstdio>

#include "tables/cash_book.h"

// The screen of distribution line *line (1 to 10; in and out) of the batch
// row; amount receives the line's amount. payment selects the purchase VAT
// rates for the VAT browse; year and period (two characters each) the
// period of the nominal code derived from a project and expense; decimals
// those of the amounts. The row's line is updated from the screen and the
// project codes stored. Returns the last key: 1 abandoned, 5 line's codes
// deleted, 9 accepted (3 and 6 from the list).
int cb_project_detail(int* line, cbbatch_row& batch, prcb_row& project, double* amount, bool payment,
                      const char* year, const char* period, int decimals);

// The list of the distribution lines on "pay_form": the clerk puts the
// cursor on a line, which becomes *line. F5 deletes that line's project
// codes after confirmation (the prcb.m row goes when no line keeps one;
// result 5, 0 without confirmation); F11 shows the description pages of
// the projects and expenses; with VAT registers (DA0370) F4 the
// non-recoverable VAT of the line (result 0); F9 gives 0; any other
// allowed key itself.
int cb_pay_form_choose(int* line, cbbatch_row& batch, prcb_row& project, int page);
// Shows the lines (those up to the last with a nominal code, plus one, at
// most ten) and lets the clerk choose one; the key that ended it.
int cb_pay_form_list(const char* form, int* line, const cbbatch_row& batch, int page);
// Shows line index (0 to 9) of the batch row on the form.
void cb_pay_form_line(const char* form, int index, int current, const cbbatch_row& batch);

// Reads the batch line's prcb.m row (written empty when missing) into
// project and fills the working copy. A row that can be neither read nor
// made ends the program.
void cb_project_row_load(const cbbatch_row& batch, prcb_row& project);

// The posting-code or short-code browse for a nominal code (17 bytes, in
// and out); true when a code was chosen with F9.
bool cb_nl_code_choose(char* code);
// The VAT rate browse (cevat.m) for a VAT code (4 bytes, in and out): the
// purchase rates for a payment, the receipt rates otherwise. 1 when a code
// was chosen.
int cb_vat_code_browse(char* code, bool payment);
// The non-recoverable VAT of the stored batch line's distribution lines
// (its cbbatchg.m extension), entered on "nr_vat" with the amounts'
// decimals. 1 when stored; 0 abandoned or refused (a line not yet on file
// has none).
int cb_nr_vat_entry(const cbbatch_row& batch, int decimals);
// -1 when the VAT code is on file (cevat.m), else 0.
int cb_vat_code_exists(const char* code);

// Writes the project posting line of distribution line index to file;
// period is "YYPP". The write's result.
int cb_project_post_line(std::FILE* file, int index, const prcb_row& project, const cbbatch_row& batch,
                         const char* period, const char* receipt_type, char kind);

// A distribution line of the batch row, by index 0 to 9.
struct cb_dist_line {
    char nlcode[18];
    double amount;
    char vat_code[4];
    char gorv;
    char narrative[22];
};
cb_dist_line cb_dist_line_get(const cbbatch_row& batch, int index);
void cb_dist_line_put(cbbatch_row& batch, int index, const cb_dist_line& line);
// The project and expense code of a line in the prcb.m row.
char* cb_project_code(prcb_row& project, int index);
char* cb_expense_code(prcb_row& project, int index);
