// VAT register entries: the 276-byte entry that postings fill to write one
// VAT register row, the writer that turns it into a row of the register
// (cevatrg.m where registers and protocols are kept, else cevatreg.m), and
// the VAT protocol numbers of the ledgers.
#pragma once
#include <cstddef>

struct ll_list;

#pragma pack(push, 1)
struct vat_register_entry {
    char year[3];            // last two digits
    char period[3];
    char company[9];
    char directory[9];       // the company directory of the run
    char vat_code[4];
    char ledger[3];          // "SL" or "PL"
    char type[4];            // transaction type ("VCB", "VCC", "INV" ...)
    char reference[11];
    char account[9];         // customer or supplier
    char currency[4];
    char flag;               // 'N'
    char protocol[7];        // protocol number, "%06d"
    char register_code[5];   // blank: no register
    char date[22];
    char document[9];        // first 6 characters of the posting document's key
    double rate;
    double base_net;
    double base_vat;
    double net;
    double vat;
    char kind;               // 'N' a code without partner, 'C' or 'S' with one
    char text[9];
    double nonrec;           // non-recoverable VAT (registers only)
    // What the register row keeps beside its amounts.
    char number_indicator;   // transaction number indicator
    char batch[9];           // the posting batch
    char posting_date[9];    // the row's posting date in phase mode (DD/MM/YY)
    char normal_register[4]; // the normal register of register_code
    char register_protocol[11];  // protocol number within register_code
    char credit_indicator;   // 'C' or 'N' (registers only)
    double waiting1;         // registers: VAT still waiting for its item's payment
    double waiting2;
    char other_register[4];  // an entry moved on payment: where it came from
    char other_protocol[11];
    char normal_flag;        // 'N' on an entry moved on payment
    char unused[6];
    // The register's extension columns (registers only).
    char pl_reference[11];
    char extra[11];
    double rate1;            // the conversion's rates and operators
    double rate2;
    char op1[2];
    char op2[2];
};
#pragma pack(pop)
static_assert(sizeof(vat_register_entry) == 276, "VAT register entry");
static_assert(offsetof(vat_register_entry, company) == 6 && offsetof(vat_register_entry, directory) == 15 &&
              offsetof(vat_register_entry, vat_code) == 24 && offsetof(vat_register_entry, type) == 31 &&
              offsetof(vat_register_entry, reference) == 35 && offsetof(vat_register_entry, account) == 46 &&
              offsetof(vat_register_entry, currency) == 55 && offsetof(vat_register_entry, flag) == 59 &&
              offsetof(vat_register_entry, protocol) == 60 && offsetof(vat_register_entry, register_code) == 67 &&
              offsetof(vat_register_entry, date) == 72 && offsetof(vat_register_entry, document) == 94 &&
              offsetof(vat_register_entry, rate) == 103 && offsetof(vat_register_entry, vat) == 135 &&
              offsetof(vat_register_entry, kind) == 143 && offsetof(vat_register_entry, text) == 144 &&
              offsetof(vat_register_entry, nonrec) == 153 && offsetof(vat_register_entry, pl_reference) == 234 &&
              offsetof(vat_register_entry, waiting1) == 196 &&
              offsetof(vat_register_entry, extra) == 245 && offsetof(vat_register_entry, rate1) == 256 &&
              offsetof(vat_register_entry, op1) == 272 && offsetof(vat_register_entry, op2) == 274);

// Writes one VAT register row from the entry: with registers and protocols
// (using_da0370) into cevatrg.m (key running on with the register code and
// its protocol number, extension rows taking the purchase reference, the
// extra text and the rates), else into cevatreg.m.
//
// The versioned types "IN0", "CR0" (and their reversals "RI0", "RC0") carry
// a version digit in their third character: the first row of a key is
// written with 1, the next with 2. A reversal takes the last version of
// the row it reverses, negates that row's amounts and is written under the
// reversal type with that digit; with nothing to reverse it is written as
// given. The register date is today (the posting date in phase mode when
// the entry has one). With the deferred numbering list of the run in
// place (using_da0651) the written key is put into it.
//
// A failed write shows "vat_reg_not_updated" with the reference. -1 when
// written, else 0; errcode: the write status.
int vat_register_write(const vat_register_entry& entry);

// Makes the run's numbering list of deferred numbering (using_da0651):
// 74-byte records, each the key of a register row written during the run
// from offset 19 (the first 18 bytes repeat its start), unique by that
// key. The run keeps it in slot B of list_slot_store and numbers its rows
// at the end with vat_register_numbers. -1; 0 when it could not be made.
int vatreg_numbering_list_create(ll_list* list);

// On-missing reactions of the protocol sample keys.
constexpr int VATPROT_MISSING_FATAL = 1;   // the program ends with "system_key_missing"
constexpr int VATPROT_MISSING_POPUP = -1;  // the pop-up "system_key_missing"
constexpr int VATPROT_MISSING_SILENT = 0;
constexpr int VATPROT_MISSING_START = 2;   // a missing key starts its series at 1 (mode 1)

// Modes of vatprot_next.
constexpr int VATPROT_NEXT = 1;
constexpr int VATPROT_RESET = 2;
constexpr int VATPROT_READ = 3;

// The VAT protocol sample numbers of a ledger, kept in sysdir.m under
// "<ledger>LASTVP" + letter + blank. Letters: with VATPROTSAM "YES" one, 'I'
// for "SL" and "PL", 'R' for others; else the first character of letter
// when not blank; else two: 'I' and 'C' ("SL", "PL") or 'P' and 'R'.
// Mode 1 takes the next number (a stored 999999 or more gives 1), 2 sets
// it to 0, 3 reads it; each key is read and rewritten under its row lock
// (a held row is read again a second apart). out (7 bytes) gets the number
// of the last key handled, "%06d". A missing key follows on_missing and
// fails that key. -1 when every key was handled, else 0; errcode: the
// status of the last read or rewrite.
int vatprot_next(char* out, int mode, const char* ledger, const char* letter, int on_missing);
// One key of vatprot_next (key: ten characters).
int vatprot_key_step(char* out, int mode, const char* key, int on_missing);
// Mode 1 of vatprot_next: the next number of the ledger's series for the
// letter (a transaction type: its first letter names the series).
int vatprot_increment(char* number_out, const char* ledger, const char* letter, int on_missing);
// Mode 3 with on_missing fatal: -1 when the ledger's keys could be read.
int vatprot_current(const char* ledger);
// Mode 2: the ledger's keys set to 0.
int vatprot_reset(const char* ledger, int on_missing);
