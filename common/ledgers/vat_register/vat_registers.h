// VAT registers: the register table (ceregs.m) with its browse and checks,
// the protocol numbering of each register (cevprot.m), and the move of the
// VAT entries that wait for an item's payment into the normal register
// when the item is paid, with the summary its callers post.
#pragma once

#include "records/lists/linked_list.h"

struct ceregs_row;

// Register table ---------------------------------------------------------

// Browses the registers from code (4 bytes); mode 'N...' offers only
// normal registers and leaves out the normal-register column. F9 copies
// the chosen code into code. fnkey is cleared; -1.
int vatreg_browse(char* code, const char* mode);
// -1 when code is acceptable, else 0 after a pop-up: a blank code passes
// unless mode begins 'N'; mode 'N' needs an existing register of type 'N'
// ("invalid_normal_reg"); other modes an existing register ("invalid_reg").
int vatreg_validate(const char* code, const char* mode);
// Reads the register "%-3.3s" into row; true when found.
bool vatreg_read(const char* code, ceregs_row* row);
// The normal register of code into out (4 bytes); blank when missing.
void vatreg_normal_reg(const char* code, char* out);
// 1 when a non-blank code exists and types is blank or holds its type, or
// a blank code with blank_ok; else 0. row (may be null) gets the row.
int vatreg_allowed(const char* code, ceregs_row* row, int blank_ok, const char* types);

// Protocol numbers -------------------------------------------------------

// Takes the next protocol number of register for date ("DD/MM/YY") into
// out (11 bytes, "%-10.10s") under the row lock of its cevprot.m row, and
// stores the date as the register's last. A register that does not exist
// numbers nothing: 1 with out blank. 0 when its protocol row is missing or
// (refuse_earlier) date lies before the last protocol date; nothing is
// changed then. errcode: the last status.
int vatreg_next_protocol(char* out, const char* register_code, const char* date, int refuse_earlier);
// 1 when date may be numbered in register (a missing register or protocol
// row: 1); 0 when it lies before the last protocol date, which is then
// written "DD/MM/YY" into out_date (9 bytes).
int vatreg_date_ok(const char* ignored, const char* register_code, const char* date, char* out_date);
// The same as vatreg_next_protocol for two registers at once: both must
// exist; both numbers are taken or neither.
int vatreg_next_protocols(char* out1, char* out2, const char* register1, const char* register2, const char* date,
                          int refuse_earlier);
// Adds one to a ten-character protocol number in place: non-digits are
// skipped, nines carry to the left, all nines become all zeros.
void vatreg_protocol_increment(char* number);

// Transfer on payment ----------------------------------------------------

// A node of the transfer summary: one per VAT code.
struct vatreg_summary_node {
    char vat_code[4];
    char vat_account[17];
    char transfer_account[17];
    double moved1;
    double moved2;
    char currency[4];
};

// Makes an empty summary list (keyed by VAT code). -1.
int vatreg_summary_create(ll_list* summary);
// Adds both amounts to the node of vat_code, making it when new.
void vatreg_summary_add(ll_list* summary, const char* vat_code, double moved1, double moved2,
                        const char* transfer_account, const char* vat_account, const char* currency);

// A row the NL summary makes in the caller's list (vatreg_nl_rows_create).
struct vatreg_nl_row {
    char key[38];  // 'P' or 'N', VAT code 3, account 16, year 4, period 2, reference 10
    char date[11];
    double amount1;
    double amount2;
    double rate;
    char op[2];
};
int vatreg_nl_rows_create(ll_list* rows);
// Turns every summary node into a 'P' row (the VAT account, amounts
// negated) and an 'N' row (the transfer account, amounts as summed) of
// rows, adding into a row of the same key; then clears the summary.
void vatreg_nl_summary(ll_list* rows, ll_list* summary, const char* year, const char* period, const char* date,
                       const char* ignored, const char* op, double rate, const char* reference);

// Results of vatreg_post.
constexpr int VATREG_POST_OK = 0;
constexpr int VATREG_POST_DATE_REFUSED = 1;
constexpr int VATREG_POST_BAD_CODE = 2;
constexpr int VATREG_POST_NO_ACCOUNT = 3;
constexpr int VATREG_POST_WRITE_FAILED = 4;

// Moves the waiting VAT of one paid item (item: its slitem.m row; item_ext:
// its extension struct, register at 0 and protocol at 6) into the normal
// register. The purchase item row is the purchase ledger's and is not read
// here: ledger "PL" moves nothing (0). A compensation item ("COP", with
// registers) moves its share of the document its compensation rows
// (cecpvat.m) name, and those rows' waiting amounts go down with it.
// Each waiting entry of the item's register and protocol is rewritten with
// its waiting amounts reduced, and a new entry of the normal register
// (flag "N"; the register's next protocol number, taken once something
// moves) takes the moved amounts. mode "ALL" moves everything (payment
// not zero), "PART" the payment's share of the initial amounts (all that
// waits once the item is cleared), "END" everything when the payment
// clears the item, "NONE" nothing. year is four digits; date "DD/MM/YY".
// summary (may be null) gathers the moved amounts per VAT code.
// 1 when the transfer took effect for at least one entry, else 0. result:
// VATREG_POST_OK, _DATE_REFUSED (nothing moved), _BAD_CODE or _NO_ACCOUNT
// (entries skipped), _WRITE_FAILED (a register row could not be written:
// the caller aborts its transaction).
int vatreg_post(const void* item, double payment, const char* reference, const char* mode, const char* account,
                const char* currency, const char* ledger, int base_dec, int currency_dec, int refuse_earlier,
                const char* date, const char* period, const char* year, const char* default_transfer_account,
                const char* rounding_mode, int* result, ll_list* summary, const void* item_ext,
                const char* description);

// One item found by vatreg_find_item.
struct vatreg_found_item {
    char reference[11];
    char register_code[4];
    char protocol[11];
    char year[3];
    char period[3];
    double ratio;  // |item amount / document amount|
};
// Delivers the next item that a compensation document (account, document)
// settles: its cross references of type "COP" in order (sales: slxrefr.m,
// the type in the row's second further field), the item
// each names read with its extension. The position is kept between calls
// and starts again when account or document change. 1 when an item was
// found, 0 at the end. Purchase cross references are kept by the purchase
// ledger: for "PL" the answer is 0.
int vatreg_find_item(const char* ledger, const char* account, const char* document, double document_amount,
                     vatreg_found_item* out);
// Moves the waiting entries of every item the document settles whole, as
// mode "ALL", into the normal register (one protocol number for the call).
// A mode beginning 'D' moves them instead within the item's own register
// and protocol: the new entries carry the flag 'P' and the given period
// and year, take no new number, and the document's compensation row of
// each VAT code (cecpvat.m: document, code, ledger) gains the moved
// amounts. mode "NONE" does nothing. The number of entries moved; -1 when a
// register row could not be written (the caller aborts).
int vatreg_post_document(const char* ledger, const char* account, const char* document, double document_amount,
                         const char* mode, int base_dec, int currency_dec, const char* date, const char* period,
                         const char* year, const char* description);
