// The project ledger: the line of a project posting file, its one writer,
// and the run that posts such a file into the project transactions and the
// period summaries of each project and of every project above it.
//
// A project posting file is text, one fixed-width line of 431 characters
// a line. The posting programs (stock valuation, sales invoice posting,
// cash book, journals) fill a pr_posting_line and write it with
// pr_write_line; pr_post_project reads the file back into the same image.
#pragma once
#include <cstddef>
#include <cstdio>

// One line as the programs hold it: every text field NUL-terminated and
// one byte longer than its column. The period is written as YYPP; read
// back it holds the four-digit year and the period (YYYYPP).
#pragma pack(push, 1)
struct pr_posting_line {
    char project[21];
    char expense[21];
    char period[7];
    char source_type[11];
    char nominal[17];
    char reference[11];
    char reference2[11];
    char reference3[11];
    char ref_name[41];
    char description[21];
    char ledger[3];             // "ST" stock, "CB" cash book, "SL", "PL", "NL", "RL"
    char analysis[3][11];
    char trans_date[9];
    char resource_type[11];
    char unit[11];
    double num_units;
    double rate;
    double amount;
    char status;                // NUL is written as a blank
    char remap;                 // NUL is written as a blank
    char tran_type[4];
    char authoriser[9];
    char prod_code[21];
    char prod_desc[41];
    char text[31];              // with DA0583 the key of a general text
    char link[10];              // project bill-of-materials link (DA0552)
    char link2[10];
    double num_units2;
    char rate_code[11];
};
#pragma pack(pop)
static_assert(sizeof(pr_posting_line) == 410, "project posting line image");
static_assert(offsetof(pr_posting_line, num_units) == 239 && offsetof(pr_posting_line, status) == 263);
static_assert(offsetof(pr_posting_line, tran_type) == 265 && offsetof(pr_posting_line, num_units2) == 391);

// Characters of a written line, the newline not counted.
constexpr int PR_LINE_WIDTH = 431;

// Writes the line to file: text fields left-aligned, blank-padded and cut
// to their columns, numbers as "%20.6f" (units, rate, second units) and
// "%20.5f" (amount), then a newline. The result of the write (below 0 when
// it failed).
int pr_write_line(std::FILE* file, const pr_posting_line& line);

// Parses one line of a file (its newline already cut) into line: columns
// missing at the end of a short line read as blanks and zeros. The period
// is made YYYYPP (the year through the two-digit window). False when the
// text is longer than a line may be.
bool pr_read_line(const char* text, pr_posting_line* line);

// Posts the project posting file at path inside the caller's transaction
// (its own when none is open): one prtr.m row per line numbered from
// PRSEQNUM, its amount added to the four period summaries of its project
// and, as rolled-up amounts, of each project above it. All or nothing: a
// line that fails ("missing_project", "error_prseqnum", "trans_err",
// "pb_post_key_err", a summary that cannot be read or stays held) undoes
// the run, keeps the file and names it in the run log. A fully posted file
// is removed; when its last line lies in the current project period
// (PRPERIOD) PRTRANPOST becomes "YES" and PRGLRECON "NO". -1 when every
// line was posted, 0 otherwise. The run log is the print form
// "pr_sys_form".
int pr_post_project(const char* path);

// ------------------------------------------------------------ project BOM

// Books the actuals of a line on the project's bill of materials
// (project DA0552): the line's units (its second units for the purchase
// ledger) and amount for its project and expense code, on the link the
// line names or found from its second link. True with the last link
// handled in link (10 bytes); false when nothing was booked (link blank).
bool pr_bom_actuals_book(const pr_posting_line& line, char* link);

// ------------------------------------------------------------ writers

// The project run as the sales invoice posting's hook takes it
// (sl_set_project_post): 0 posted, -1 not. The stock movement's line
// writer is in project_line_writers.h.
int pr_post_project_hook(const char* path);
