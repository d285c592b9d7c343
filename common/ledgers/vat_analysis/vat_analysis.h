// Document VAT analysis: a ledger document (a cash-book payment, for
// example) is a chain of document records of ten analysis rows each. Goods
// rows carry an amount and a VAT code, VAT rows the VAT the clerk entered.
// The analysis gathers the VAT per code from the goods rows and either
// checks the entered VAT rows against it (check pass) or replaces the VAT
// rows by the computed ones, adding continuation records where the rows
// run out (build pass). The caller owns the document's storage and lends
// it through a table of callbacks.
#pragma once
#include <cstddef>

constexpr int VATDOC_ROWS = 10;

#pragma pack(push, 1)
struct vat_document {
    char header[33];                      // the caller's key and header fields
    char currency[4];                     // blank: the base currency
    char account[VATDOC_ROWS][18];        // a row is in use when not blank
    char text[VATDOC_ROWS][32];
    char kind[VATDOC_ROWS][2];            // "G" goods, "V" VAT, "D"/"C" non-recoverable debit/credit
    char vat_code[VATDOC_ROWS][4];
    char field1[VATDOC_ROWS][12];
    char field2[VATDOC_ROWS][12];
    double amount[VATDOC_ROWS];           // goods value, or the VAT of a VAT row
    double base_amount[VATDOC_ROWS];
    double exchange_rate;                 // 0 is taken as 1
    double vat_rate[VATDOC_ROWS];
    double nonrec[VATDOC_ROWS];
    double nonrec_base[VATDOC_ROWS];
    double assessable[VATDOC_ROWS];
    char rate_record[135];
};
#pragma pack(pop)
static_assert(sizeof(vat_document) == 1460, "document record");
static_assert(offsetof(vat_document, account) == 37 && offsetof(vat_document, kind) == 537 &&
              offsetof(vat_document, amount) == 837 && offsetof(vat_document, exchange_rate) == 997 &&
              offsetof(vat_document, assessable) == 1245 && offsetof(vat_document, rate_record) == 1325);

// The caller's document storage. context is passed back to every call.
struct vat_doc_callbacks {
    void* context;
    // Reads the first (first true) or next record of the document of key
    // into record; true while one was read.
    bool (*read_next)(void* context, vat_document* record, const char* key, bool first);
    // Rewrites the record read last; the write status.
    int (*rewrite)(void* context, const vat_document* record);
    // Writes a new record of the document; the write status.
    int (*write)(void* context, const vat_document* record, const char* key);
    // Makes record a continuation record of the document with sequence
    // number sequence, from the header part kept in work.
    void (*prepare_continuation)(void* context, vat_document* record, void* work, int sequence);
    // Keeps the header part of record in work.
    void (*header_part)(void* context, const vat_document* record, void* work);
    // The record's sequence number.
    int (*sequence)(void* context, const vat_document* record);
};

// What the analysis is told about the document.
struct vat_analysis_args {
    int decimals;            // of the document's currency
    int base_decimals;
    double document_total;   // for the settlement discount share
    double discount;
    const char* discount_rule;  // "NO": VAT after the settlement discount
    char kind;               // 'C' a contra document, 'P' post VAT to the pending account
    const char* fallback_account;  // for pending and contra accounts
    const char* prefix;      // build pass: replaces the first character of VAT row accounts; "" none
    // With VAT registers (using_da0370): the goods rows' non-recoverable
    // VAT is worked out and kept on the rows (non-zero: on).
    int nonrec_flag = 0;
    // "NONE", "BASE" or "TRANSACTION": where a code's rounding rule rounds.
    const char* rounding_level = "NONE";
};

// The VAT of amount at rate (percent): with discount rule "NO" on the
// amount less its share of the settlement discount (when neither the total
// nor the amount rounds to 0 at 9 decimals), else on the amount; 0 at rate
// 0. Unrounded.
double vat_discounted_amount(double amount, double rate, double document_total, double discount,
                             const char* discount_rule);

// Check pass: gathers the VAT per code over every row in use and shows a
// pop-up list per code whose entered VAT differs from the computed VAT
// (rounded to the decimals) by 0.000001 or more ("vat_check_incorrect";
// on contra documents with VAT registers "contra_vat_incorrect" when the
// positive or the negative VAT rows disagree), and, with VAT registers and
// the non-recoverable flag, per agreeing code whose non-recoverable VAT
// differs ("non_rec_check_fail"); "vat_check_success" when all agree.
// Writes nothing. -1 when all agree, 0 after a mismatch or when the
// document has no records.
int vat_analysis_check(const char* document_key, const vat_analysis_args& args, const vat_doc_callbacks& cb);

// Build pass: clears the document's VAT rows (and non-recoverable debit
// and credit rows), gathers the VAT of its goods rows per code and writes
// one VAT row per code (followed by a contra row per code on contra
// documents) into the first free rows, continuing on the following
// records or on new continuation records. Codes whose VAT (and, with VAT
// registers, non-recoverable VAT) rounds to 0 get no row. With VAT
// registers and the non-recoverable flag the goods rows take their
// non-recoverable VAT into their amounts; a code's rounding rule rounds
// its VAT and spreads a rounded non-recoverable VAT back over the code's
// goods rows; codes with non-recoverable purchase accounts (DA0361) get a
// debit and a credit row of the non-recoverable VAT. The number of record
// writes that failed (0 when the document was written whole); errcode:
// the last failing status.
int vat_analysis_build(const char* document_key, const vat_analysis_args& args, const vat_doc_callbacks& cb);
