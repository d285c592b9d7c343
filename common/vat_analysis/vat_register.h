// VAT register entries: the 276-byte entry that postings fill to write one
// VAT register row, the writer that turns it into a row of the register
// (cevatrg.m where registers and protocols are kept, else cevatreg.m), and
// the VAT protocol numbers of the ledgers.
#pragma once
#include <cstddef>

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
    char unused[73];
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
              offsetof(vat_register_entry, extra) == 245 && offsetof(vat_register_entry, rate1) == 256 &&
              offsetof(vat_register_entry, op1) == 272 && offsetof(vat_register_entry, op2) == 274);

// Writes one VAT register row from the entry: with registers and protocols
// (using_da0370) into cevatrg.m, its key running on with the register and
// the protocol number and its extension rows taking the purchase
// reference, the extra text and the conversion rates; else into
// cevatreg.m, the register and protocol number in the row's register
// prefix and number. A failed write shows "vat_reg_not_updated" with the
// reference. -1 when written, else 0; errcode: the write status.
int vat_register_write(const vat_register_entry& entry);

// Takes the next VAT protocol number of the ledger for the document kind
// into number_out (7 bytes, "%06d") from the system key of the ledger's
// series (ledger, "LASTVP", series letter: 'I' for "INV"; with VATPROTSAM
// YES 'I' for "SL" and 'R' for the other ledgers; else the kind's first
// letter): the last number + 1, after 999998 back to 1, written back under
// the key's row lock in a transaction of its own. A missing key starts the
// series at 1. -1 when a number was taken; 0 when the key could not be
// read or written (number_out empty, errcode the status).
int vatprot_increment(char* number_out, const char* ledger, const char* kind, int flag);
