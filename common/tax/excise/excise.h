// Use and excise codes of an installation that classifies accounts and
// items by a use type and an excise type: the code tables' browses and
// checks, the excise amount of an order line and the excise share of
// discount lines, and the helpers of the fiscal tax form of despatch notes
// and invoices (running totals per tax code and per packaging code, the
// form's print area with the amount in words) and the tax reporting rows
// written when invoices are posted.
//
// Kind letters: 'A' customers and suppliers (accounts), 'I' products and
// services (items). The code tables live in the common directory
// (CEFILESDD) and are only read here.
#pragma once

struct ceexcod_row;
struct ophead_row;
struct opdet_row;
struct opdet_x;
struct ophead_x;

// ---------------------------------------------------------------- browses

// Each browse shows its table's rows from the code given and answers 1
// when the clerk chose a row with F9, copying the row's key parts back
// into the caller's fields; else 0 with the fields unchanged. handle: an
// open handle of the table, or a negative number to use the record
// layer's own. Column headings are message texts.

// Use types of the kind ('A' accounts, else items); code: 11 bytes.
int usetype_browse(int handle, char* code, char kind);
// Use codes; code: 11 bytes.
int usecode_browse(int handle, char* code);
// Rows of the use matrix; item_type and account_type: 11 bytes each.
int usematrix_browse(int handle, char* item_type, char* account_type);
// Excise types of the kind ('A' accounts, else items); code: 11 bytes.
int excise_type_browse(int handle, char* code, char kind);
// Excise codes; code: 4 bytes.
int excise_code_browse(int handle, char* code);
// Rows of the excise matrix; item_type and account_type: 11 bytes each.
int excmatrix_browse(int handle, char* item_type, char* account_type);
// Tax forms; ledger (2 bytes), form (11 bytes), issue_collect (2 bytes).
int taxform_browse(int handle, char* ledger, char* form, char* issue_collect);

// ---------------------------------------------------------------- checks

// The checks answer 1 when the row exists; for a blank code -1 when
// blank_ok, else 0 (with "file_row_key_blank" when show is set); a
// missing row gives 0 (with "file_row_missing" when show is set). errcode:
// the status of the read.
int usetype_exists(char kind, const char* code, int show, int blank_ok);
int excise_type_exists(char kind, const char* code, int show, int blank_ok);
int usecode_exists(const char* code, int show, int blank_ok);
int excise_code_check(const char* code, int show, int blank_ok);
// As excise_code_check, also copying the row into row (may be null).
int excise_code_exists(const char* code, ceexcod_row* row, int show, int blank_ok);
// The tax form of the three key parts.
int taxform_exists(const char* ledger, const char* form, const char* issue_collect, int show, int blank_ok);

// ---------------------------------------------------------------- reads

// 1 and the matrix row's code (use code 11 bytes, excise code 4 bytes)
// when the row of the item and account type exists; else 0, the code
// left as it was.
int usematrix_read(char* use_code, const char* account_type, const char* item_type);
int excmatrix_read(char* excise_code, const char* account_type, const char* item_type);
// The excise code's row: 0 for a blank code; 1 when found; 0 when
// missing, with the pop-up "exc_code_missing" when show is set. row may
// be null. errcode: the status of the read.
int excise_code_read(const char* code, ceexcod_row* row, int show);
// Descriptions of the code (blank when missing), kept for the last code
// asked; one buffer each, overwritten by the next call.
const char* excise_code_desc(const char* code);
const char* usecode_desc(const char* code);
// The description of the packaging code (narrative codes of type "019");
// blank for a blank or missing code. One buffer.
const char* pack_desc(const char* code);

// ---------------------------------------------------------------- amounts

// The code's rate; 0 when the code is blank or missing.
double excise_rate(const char* code);
// The excise in amount for the line extension's excise code: 0 when the
// line is exempt ('Y', either case); with excise included ('Y', either
// case) amount x rate / (rate + 100), else amount x rate / 100; rounded to
// the decimals. A zero divisor gives 0.
double excise_value(double amount, const opdet_x* line, int decimals);
// The same rule for the code, inclusive flag and exemption flag of a tax
// record.
double excise_value_tax(double amount, const char* code, char inclusive, char exempt, int decimals);
// Sets the extension's excise amount for the amount by the same rule from
// the extension's own excise rate.
void excise_line_set(opdet_x* line, double amount, int decimals);
// The amount for the line's quantity: amount x the ordered quantity.
double line_qty_amount(const opdet_row* line, double amount);
// The excise rate of discount lines for the account's excise type (blank
// passes; otherwise it must exist as an 'A' type): the item excise type
// is system key OPDISCEXC (first 10 characters), which must exist as an
// 'I' type; the matrix row of the two and its excise code must exist. 0
// when any of these is missing or the code is exempt, else its rate.
double excise_disc_rate(const char* account_type);
// The excise share of a discount line: unless OPSPLITVAT is "YES", the
// excise of the discount line's value at the discount rate of the
// header's account excise type (its extension, may be null) replaces the old
// excise in *vat: *vat loses *excise, *excise grows by the new excise and
// *vat gains it. With OPSPLITVAT "YES" both are left as they are.
void excise_disc_vat(const opdet_row* line, double* vat, double* excise, int decimals, const ophead_x* header);
// The number of packages of divisor units that hold quantity (rounded
// up); 0 for a divisor of 0 or less.
int ceil_div(int divisor, double quantity);

// ---------------------------------------------------------------- running tables

constexpr int TAXFORM_SLOTS = 4;
constexpr char TAXFORM_FREE = '}';  // first character of a free slot

// A tax code's totals on a form; 28 bytes as the callers keep them.
#pragma pack(push, 1)
struct taxcode_slot {
    char code[4];
    double rate;
    double base;
    double tax;
};
// A packaging code's count on a form; 76 bytes.
struct pack_slot {
    char code[11];
    char description[61];
    int count;
};
#pragma pack(pop)
static_assert(sizeof(taxcode_slot) == 28);
static_assert(sizeof(pack_slot) == 76);

// Marks the slots free.
void taxcode_totals_clear(taxcode_slot* slots);
void pack_counts_clear(pack_slot* slots);
// Adds base and tax to the code's slot; a code not in the table takes the
// first free slot (code and rate stored there); with every slot held by
// other codes slot 1 takes the amounts.
void taxcode_totals_add(taxcode_slot* slots, const char* code, double base, double rate, double tax);
// Adds count to the packaging code's slot, found or taken as above (a new
// slot gets the code's description).
void pack_count_add(pack_slot* slots, const char* code, int count);

// ---------------------------------------------------------------- tax form

// The texts of the fiscal tax form as the print fills them.
struct taxform_area {
    char total[21];
    char rates[TAXFORM_SLOTS][21];
    char bases[TAXFORM_SLOTS][21];
    char taxes[TAXFORM_SLOTS][21];
    char pack_codes[TAXFORM_SLOTS][11];
    char pack_descs[TAXFORM_SLOTS][61];
    char pack_counts[TAXFORM_SLOTS][21];
    char words[2][101];
    char texts[6][33];
    char second_total[21];
    char total_again[21];
};

// Fills the area: the total formatted with number_format (a printf format
// of one double, such as "%20.2f"); with totals the rate, base and tax of
// each slot; with packs each slot's code, description and count; with a
// currency code the amount in words (lines 3 and 4 of the currency's
// language, print form words_form); the six texts (null for none), the
// second total and the total. Slots that are free give blank texts.
void taxform_fill(taxform_area* area, const taxcode_slot* totals, const pack_slot* packs, double total,
                  double second_total, const char* number_format, const char* currency, int ignored,
                  const char* const texts[6], const char* words_form);
// The amount in words in the language of the currency (blank language
// when the currency is missing) into the two 101-byte lines.
void taxform_words(char (&lines)[2][101], double amount, const char* currency, const char* words_form);

// ---------------------------------------------------------------- tax reporting rows

// Sets the two texts and the amount of the reporting header of the prefix
// and reference (written when missing, else rewritten). A row held by
// another process is waited for a second at a time. 1 when written; 0 with
// errcode when the write failed or the row stayed locked.
int taxrep_row(double amount, const char* prefix, const char* reference, const char* text1, const char* text2);
// The key (18 bytes) of the next reporting line of the prefix and
// reference: the last line's sequence + 1, 1 when the pair has none.
// Answers the sequence; 0 when the pair's 999 numbers are used up (key
// then holds the prefix and reference only).
int taxrep_next_key(char* key, const char* prefix, const char* reference);
// Writes a reporting line of the order line and its extension under the
// next key of the prefix and reference. code (3) and code2 (2) are the
// caller's; rate converts the amounts (1 when 0). 1 when written, 0 with
// errcode when the write failed (DUPLICATE and a run-log line
// "numbers_exhausted" when the pair has no number left).
int taxrep_line(const char* prefix, const char* reference, const opdet_row* line, const opdet_x* tax,
                const char* code, const char* code2, double rate, int decimals);
