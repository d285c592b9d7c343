// VAT codes (cevat.m) and the VAT matrix (cevatmat.m): checking a code
// with the messages that a blank, missing or wrong-ledger code raises, the
// rate and accounts of a code, partner codes that stand for a pair of
// codes, VAT of amounts and of running totals, and the VAT code of an item
// and a trading party.
//
// A VAT code is 3 characters kept NUL-terminated in 4 bytes; a code is
// blank when it compares equal to "" (_scomp).
//
// Check modes: 2 a default code taken from a system key (fatal messages
// with "def" in their key), 1 fatal, -1 pop-up, 0 silent.
// Ledger sets: the ledger letters a caller accepts, with a space so that
// codes without a ledger pass ("P " purchase, "R " sales); "" checks no
// ledger.
//
// Results marked "valid" are -1 for valid and 0 for not valid. A read that
// fails leaves its status in errcode.
#pragma once
#include <cstddef>

struct cevat_row;

// The extension columns of a VAT code (cevat.m's extension struct): each
// present where its feature is installed.
#pragma pack(push, 1)
struct cevat_ext {
    char round_rule[4];
    char line_code[4];
    char ledger;              // 'P' purchase, 'R' sales, blank or NUL any
    char pending_account[17];
    char contra_account[17];
    double non_recov_rate;    // percent
    char podebit[17];
    char pocredit[17];
    char vat_type;
    double custom_perc;
    char gl_customs_acc[17];
    char inclusive[2];        // 'Y' or 'y': amounts with the code include VAT
};
#pragma pack(pop)
static_assert(sizeof(cevat_ext) == 113, "extension struct of cevat.m");
static_assert(offsetof(cevat_ext, non_recov_rate) == 43 && offsetof(cevat_ext, podebit) == 51 &&
              offsetof(cevat_ext, vat_type) == 85 && offsetof(cevat_ext, custom_perc) == 86 &&
              offsetof(cevat_ext, inclusive) == 111);

constexpr int VAT_CHECK_DEFAULT = 2;
constexpr int VAT_CHECK_FATAL = 1;
constexpr int VAT_CHECK_POPUP = -1;
constexpr int VAT_CHECK_SILENT = 0;

// Validates a VAT code; row (258 bytes) and x receive the code's row and
// extension columns when given. A blank code is valid only with blank_ok.
// With the VAT register project installed the code's ledger must be in
// ledger_set. Faults are reported by the check mode. Valid.
int vat_code_check(const char* code, cevat_row* row, int type, int blank_ok, const char* ledger_set, cevat_ext* x);
// 1 when the code's ledger is in the ledger set (or the set is empty),
// else 0 (also when the code cannot be read). handle: an open cevat.m.
int vat_ledger_allowed(const char* code, const char* ledger_set, int handle);
// The nominal account (17 bytes out) of a code; "" when not valid. Valid.
int vat_nl_code(const char* code, char* account_out, int type);
// The rate of a code; 0 when not valid. Valid.
int vat_rate(const char* code, double* rate_out, int type);
// The non-recoverable rate of a code (ledger checked with the set); 0 when
// not valid. Valid.
int vat_nonrec_rate(const char* code, double* rate_out, int type, const char* ledger_set);
// The account (17 bytes out) to post a code's VAT to: with side 'P...' the
// pending account, else the fallback, else the nominal account; any other
// side the nominal account. "" when not valid. Valid.
int vat_pending_account(const char* code, char* account_out, int type, const char* side, const char* fallback);
// Resolves a partner code: when code (4 bytes, in and out) names a partner,
// second_out (4 bytes) receives the entered code and code the partner;
// result 1. Otherwise second_out is emptied; result 0.
int vat_code_pair(char* code, char* second_out, const char* ledger_set);
// 1 when the code names a partner code; the code is left as it is.
int vat_code_has_pair(const char* code);

// Add amount to a running total (VAT-inclusive or exclusive amounts) and
// return how much the VAT of the total, rounded to decimals, grew. *vat
// holds the VAT of the total so far, *total the total.
double vat_running_inclusive(double* vat, double* total, double amount, double rate, int decimals);
double vat_running_exclusive(double* vat, double* total, double amount, double rate, int decimals);
// The VAT contained in a VAT-inclusive amount (unrounded) when the code is
// flagged inclusive, else 0.
double vat_included_amount(double amount, const char* code);
// The amount with the code's VAT added when the code is flagged
// inclusive, else the amount.
double vat_inclusive_gross(double amount, const char* code);
// With kind "R": the total over a requisition's lines of each line's value
// less the VAT included in it; 0 for any other kind.
double req_lines_net_value(const char* kind, const char* requisition);
// The VAT code (4 bytes out) of an item class and a party class from the
// matrix: the pair's row, else the party's row (blank item class), else
// the item's row (blank party class), else default_code.
void vat_matrix_lookup(char* code_out, const char* party_class, const char* item_class, const char* default_code);
