// Retentions: parts of a document amount held back, computed from
// retention codes (cercode.m), each naming up to five retention types
// (certype.m) with a percentage. A document keeps up to ten retention
// slots per row of the caller's table; a document whose slots are full
// goes on in continuation rows of the same reference
// ("%-24.24s/%03d"). Slots of status 'G' are source amounts, 'R' the
// retentions posted from them, 'V' are passed over.
#pragma once
#include <map>
#include <string>

constexpr int CERCODE_FILE = 221;
constexpr int CERETAUD_FILE = 222;
constexpr int CERTYPE_FILE = 223;
constexpr int RET_SLOTS = 10;

// A retention-bearing row as the engine reads it (2150 bytes; what lies
// after the slots is the caller's).
#pragma pack(push, 1)
struct ret_row {
    char key[29];  // "%-24.24s/%03d": supplier at 6..13, reference at 14..23
    char currency[4];
    double rate;
    double total;
    double other_amount;
    double settlement_discount;
    char date[9];
    char ret_code[4];  // the row's code; blank: each slot's own
    char slot_ref[RET_SLOTS][18];  // blank: the slot is free
    char slot_text[RET_SLOTS][32];
    char slot_text2[RET_SLOTS][12];
    char slot_text3[RET_SLOTS][12];
    double amount[RET_SLOTS];
    double currency_amount[RET_SLOTS];
    char status[RET_SLOTS][2];
    char code[RET_SLOTS][4];
    char ret_type[RET_SLOTS][11];
    char slot_ret_code[RET_SLOTS][4];
    char flag1[RET_SLOTS][2];
    char flag9[RET_SLOTS][10];
    char flag3[RET_SLOTS][4];
    char caller[802];
};
#pragma pack(pop)
static_assert(sizeof(ret_row) == 2150, "retention-bearing row");

// One retention code and type of a document: its percentage, the posted
// and the computed retention, the type's slot text and description.
struct ret_entry {
    double percentage = 0;
    double posted = 0;
    double computed = 0;
    std::string slot_text;
    std::string description;
};
// By "%3.3s%10.10s" of code and type.
using ret_list = std::map<std::string, ret_entry>;

// The retention of a source slot of row: -rnd(base x percentage / 100),
// the base the slot amount, less its share of the settlement discount when
// CESETTDISC is "NO" (a zero total gives no share).
double ret_calc(const ret_row& row, int slot, double percentage, int decimals, double document_total);

// Recomputes the retentions of the rows of handle from first_key on: the
// 'R' slots are cleared, the 'G' slots collected and one 'R' slot per code
// and type written with the computed retention (its reference the type's
// slot text, the first character default_char when given), in free slots,
// in new continuation rows when the rows are full. One transaction: -1
// when done, 0 when a write failed (nothing changed then).
int ret_apply(int handle, int decimals, const char* first_key, char default_char, double document_total);

// Compares the posted and the computed retentions of the rows from
// first_key on: each that differs is shown ("ret_check_incorrect" with the
// amounts); when none does, "ret_check_success" if success_message. -1
// when all agree, 0 otherwise.
int ret_check(int handle, int decimals, const char* first_key, double document_total, bool success_message);

// Audits the 'R' slots of row into ceretaud.m: the first audit of a call
// chain (*numbered 0) takes the next number of PLLASTRET and sets
// *numbered, later ones reuse it. companion is the amount the balance
// columns are taken from. -1 when every slot was audited, 0 when one
// failed (logged with "ret_aud_fail").
int ret_audit_write(const ret_row& row, int decimals, int* numbered, double companion);

// True when code is blank or a retention code on file; else
// "invalid_ret_code" and false.
bool ret_code_valid(const char* code);

// Browses of the retention codes and types; F9 copies the chosen key
// into code (4 bytes) or type (11 bytes). -1 always.
int ret_code_pick(char* code);
int ret_type_pick(char* type);
// The posting codes of the nominal ledger in the structure NLCODESTR
// (with NL_INSTAL "YES"); F9 copies the chosen code into code (17 bytes).
// Without a nominal ledger "invalid_nl_browse". -1 when chosen, else 0.
int nl_code_pick(char* code);

// Forgets the cached tables (test fixtures).
void ret_forget();
