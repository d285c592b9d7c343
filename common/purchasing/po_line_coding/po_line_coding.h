// The nominal coding of purchase-side document lines (ponlcode.m, with the
// project rows of ponlext.m and the legal-paper rows of ponlcol.m): the
// records of one line, the operations on a line as a whole, the row list
// the coding screen edits, and that screen.
//
// A coding key is the document type letter, the 22-character line key and
// a six-digit sequence ("%c%-22.22s%06d"); all records of a line share the
// first 23 characters. Letters: 'O' order, 'R' requisition, 'S' contract or
// schedule, 'T' supplier debit note, 'I' purchase invoice; 'D' only for
// deleting requisition lines by their first 16 characters.
//
// A record held by another process is waited for a second at a time; a
// ponlext.m row held shows "record_locked" before each new try. The
// operations that change several records of a line run in one
// transaction.
#pragma once

#include "tables/po_line_coding.h"
#include "tables/purchase_invoices.h"
#include "tables/purchase_orders.h"

struct nl_valid_context;

// The extension columns of ponlcode.m, each present where its feature is
// installed.
#pragma pack(push, 1)
struct ponlcode_ext {
    char retention_code[4];
    char retention_type[11];
    double non_recov_vat;
    double recovvat;
    double entered;
    double goodsvalue;
    double vatvalue;
};
#pragma pack(pop)
static_assert(sizeof(ponlcode_ext) == 55, "extension struct of ponlcode.m");

constexpr int PONL_FILE = 27;       // ponlcode.m
constexpr int PONL_EXT_FILE = 365;  // ponlext.m
constexpr int PONL_KEY_LENGTH = 29;
constexpr int PONL_LINE_KEY = 22;

// Builds the coding key of a line's record (30 bytes out).
void ponl_key(char letter, const char* line_key, int sequence, char* out);

// ---------------------------------------------------------------- module state

// Reads the installed ledgers (NL_INSTAL, PR_INSTAL, job costing), opens
// the nominal validation context (of company when POPLMULTI is YES, else
// of the current company) and ponlcode.m, and keeps rate as the divisor
// into base currency. The ponlcode.m handle, or -1 (errcode set).
int ponl_setup(const char* company, double rate);
// Closes what ponl_setup opened.
void ponl_close();
// Sets the divisor into base currency again (0 counts as 1).
void ponl_set_rate(double rate);
// The divisor into base currency in use.
double ponl_rate();
// Whether ponl_setup found the nominal ledger / projects installed.
bool ponl_nominal_installed();
bool ponl_projects_installed();
// The posting period of coding records: "YYPP" (5 bytes out).
void ponl_posting_period(char* out);
// The base-currency value of amount at decimals.
double ponl_base_value(double amount, int decimals);

// ---------------------------------------------------------------- single records

// The non-recoverable VAT of amount at the VAT code (a blank code is first
// replaced in vat_code, 4 bytes, by POVATCODE); the recoverable VAT goes to
// recoverable when given. Not rounded. An unknown code counts as 0 %.
double ponl_vat_amount(char* vat_code, double amount, double* recoverable);
// Replaces the wildcards ('?') of segment n of account by the non-blank
// characters of text in turn; a null text changes nothing.
void ponl_fill_segment(int segment, char* account, const char* text);
// Completes the wildcards of account (17 bytes) from the first-segment
// text and the analysis codes (3 × 11 bytes; null for none) by POANAL1-3,
// then validates it with project. 0 valid (or no nominal ledger), else the
// validation result.
int ponl_account_wildcards(char* account, const char* analysis, const char* first_segment, const char* project);
// Fills a blank account (17 bytes) from PONLACC + category, else PONLACC,
// and completes its wildcards quietly.
void ponl_default_account(char* account, const char* category, const char* analysis, const char* first_segment);
// -1 when account may be used, 0 when not (the failure shown).
int ponl_check_account(char* account, const char* analysis, const char* first_segment, int skip, const char* project);
// The account of a line: the default when it has no records, the single
// record's account, or the text of "many" for several. With projects the
// single record's project and expense/revenue codes go to the buffers
// (21 bytes each) when given. The result is also copied into account (17
// bytes) when given; it stays valid until the next call.
const char* ponl_code_find(const char* line_key, const char* category, const char* analysis,
                           const char* first_segment, char* account, char letter, char* project, char* exprev);
// The account of a single record, "many" for several, blank for none.
const char* ponl_line_account(const char* line_key, char letter);
// The project / expense-revenue code of the line's first ponlext.m row.
const char* ponl_line_project(const char* line_key, char letter);
const char* ponl_line_expense(const char* line_key, char letter);
// Writes or rewrites the single record of a line. -1 done, or left alone
// because the line has several records; 0 refused ("enter_code", a bad
// account, or a failed write shown with its status; errcode kept).
int ponl_enter_code(const char* line_key, char* account, double value, const char* analysis,
                    const char* first_segment, int decimals, int skip_validation, char letter, double lp_amount,
                    const char* project, const char* exprev, const char* vat_code);
// Writes a new "000000" record of a line. -1 written, else 0 (errcode).
int ponl_code_add(char letter, const char* line_key, const char* first_segment, const char* account, double value,
                  double non_recov_vat, int decimals);
// As ponl_code_add, with the retention columns and no base value.
int ponl_code_add_retention(char letter, const char* first_segment, const char* account, double value,
                            const char* line_key, const char* retention_code, const char* retention_type);

// ---------------------------------------------------------------- whole lines

// Deletes every record of a line with its ponlext.m and legal-paper rows;
// the sum of their values goes to total when given. -1, or 0 when a row
// could not be erased (errcode), nothing then deleted.
int ponl_codes_delete(const char* line_key, char letter, double* total);
// Deletes the records of every line of a document; an unknown letter ends
// the program with "Unknown transaction type". -1, or 0 (errcode).
int ponl_codes_delete_doc(const char* document_key, char letter);
// Copies a line's records to another line, renumbered from "000000". -1,
// or 0 (errcode), nothing then written.
int ponl_codes_copy(char from_letter, const char* from_key, char to_letter, const char* to_key);
// Re-keys a line's records (with their ponlext.m and legal-paper rows) to
// another line, keeping the sequence numbers. -1, or 0 (errcode).
int ponl_codes_move(const char* from_key, const char* to_key, char letter);
// Scales a line's records to new_total (old_total 0 counts as a factor of
// 1); the rounding difference lands on the last record; new_total 0 keeps
// one zero record. 'V' is an 'I' line whose non-recoverable VAT scales
// with it. -1, or 0 (errcode).
int ponl_codes_rescale(char letter, const char* line_key, double new_total, double old_total, const char* vat_code,
                       int decimals);
// Rescales the coding of a purchase invoice line from old_total to the
// line's present value (quantity × price rounded to decimals when the
// line is valued so, else its value); 'V' lines with their VAT where the
// VAT GL codes are installed. As ponl_codes_rescale; 0 without a line.
int ponl_invoice_line_rescale(const poinvd_row* line, double old_total, int decimals);
// Spreads non-recoverable VAT over the line's 'I' (or 'T') records. -1/0.
int ponl_nonrec_vat_spread(const char* line_key, double amount, int decimals);
// The sum of non_recov_vat over the line's 'I' records.
double ponl_nonrec_vat_total(const char* line_key);
// Keeps a copy of the line's records (one saved list at a time). -1/0.
int ponl_codes_save_list(const char* line_key, char letter);
// Replaces the line's records by the saved ones. -1, or 0 (errcode).
int ponl_codes_restore_list(const char* line_key, char letter);
// Drops the saved list.
void ponl_codes_list_free();

// ---------------------------------------------------------------- row list

// One coding row of the screen.
struct ponl_row {
    char account[17];
    char project[21];
    char exprev[21];
    char job[11];
    char job_expense[11];
    char vat_code[4];
    char vat_inc[2];
    double value;
    double non_recov_vat;
    ponl_row* next;
    ponl_row* prev;
};

// Builds the rows of a line (prefix: letter and line key, 23 characters)
// into *head from its records, or one default row with the whole value;
// nothing is written. The number of rows.
int ponl_codes_load(const char* prefix, ponl_row** head, double line_value, const char* analysis,
                    const char* first_segment, const char* category, int decimals);
// Stores the rows up to the first blank account as the line's records,
// renumbered from "000000", erasing those left over. -1 stored, 0 refused
// with a pop-up of the failed write (nothing changed).
int ponl_codes_store(const char* prefix, ponl_row* head, const char* vat_code, int decimals);
// Frees the rows; *head becomes null.
void ponl_rows_free(ponl_row** head);
// The VAT code (4 bytes) and flag (2 bytes) of a row of the line with
// coding key (or blank).
void ponl_row_vat_default(const char* coding_key, char* vat_code, char* vat_inc);

// ---------------------------------------------------------------- screen

// What the coding screen codes: the line and its value.
struct ponl_screen_call {
    char letter;
    char line_key[23];
    char product[21];
    char category[4];
    double line_value;
    int decimals;
    const char* analysis;        // 3 × 11 bytes, or null
    const char* first_segment;   // or null
    char vat_code[4];
    char default_exprev[21];
    char line_type;              // 'P' product line
    int view;                    // view only
    double vat_difference;       // out
};

// The coding screen of a line: -1 when the clerk accepted the coding and
// it was stored; 0 when left with F1, in view mode, or the form is unusable.
int ponl_line_screen(ponl_screen_call* call);
// The account browse menu for one account field (17 bytes): the chosen
// code is written into it on F9. Clears fnkey.
void ponl_code_browse(char* account);
// The project posting check for the coding period; 1 or more allowed, with
// the posting's account in account_out (17 bytes). Keeps gotkey.
int ponl_project_check(const char* project, const char* exprev, char* account_out, void* check_context);

// The project expense/revenue code that a purchase service gives its lines
// (DA0588: the service's sv_exp_rev_code): blank when the switch is off or
// the service is missing. The text stays valid until the next call.
const char* po_service_exprev_code(const char* service);

// The budget browse offered as "budget_totals" in the account browse menu:
// 1 with a code chosen into account (17 bytes), else 0.
using ponl_budget_browse_fn = int (*)(char* account);
// Registers the budget browse; with none registered the choice is not
// offered.
void ponl_set_budget_browse(ponl_budget_browse_fn fn);
