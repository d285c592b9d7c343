// Cash VAT: where VAT is accounted as invoices are paid (OPCLAWVAT), the
// cash posting shares an invoice's VAT out over the amount paid. The
// invoice's VAT register rows are gathered per VAT code, the VAT of the
// paid part is worked out per code and gathered in a cash VAT list by
// currency, VAT account, period and reference. The posting then takes a
// document's cash VAT off its own totals and walks a VAT line list and a
// VAT analysis list to write its postings.
#pragma once
#include <cstddef>

#include "common/ledgers/vat_analysis/vat_register.h"

struct ll_list;
struct rate_record;

#pragma pack(push, 1)
// An entry of the cash VAT list and of the VAT analysis list (key 43).
struct cash_vat_entry {
    char currency[3];
    char vat_account[16];
    char year[4];
    char period[2];
    char reference[10];
    char account[8];
    char key_end;
    char text[9];
    char rate_operator[2];
    double exchange_rate;
    double base_vat;  // summed
    double vat;       // summed, in the transaction currency
    char list_reference[11];
    char rate_record[135];
};
// An entry of the invoice VAT work list (key 13: reference and VAT code).
struct cash_vat_work {
    char key[13];
    char key_end;
    double gross;
    double net;
    double rate;
    double nonrec;
};
// An entry of the VAT line list (key 44).
struct vat_line_entry {
    char kind;
    char year[4];
    char period[2];
    char vat_code[3];
    char nominal[16];
    char reference[10];
    char account[8];
    char key_end;
    char text[9];
    char rate_operator[2];
    double amount1;  // summed
    double amount2;  // summed
    double exchange_rate;
    char rate_record[135];
};
#pragma pack(pop)
static_assert(sizeof(cash_vat_entry) == 225 && offsetof(cash_vat_entry, text) == 44 &&
              offsetof(cash_vat_entry, base_vat) == 63 && offsetof(cash_vat_entry, list_reference) == 79);
static_assert(sizeof(cash_vat_work) == 46 && offsetof(cash_vat_work, nonrec) == 38);
static_assert(sizeof(vat_line_entry) == 215 && offsetof(vat_line_entry, amount1) == 56);

constexpr int CASH_VAT_KEY = 43;
constexpr int CASH_VAT_WORK_KEY = 13;
constexpr int VAT_LINE_KEY = 44;

// Creates an empty cash VAT (or VAT analysis) list and an invoice work list.
void cash_vat_list_create(ll_list* list);
void cash_vat_work_create(ll_list* list);

// The VAT of a paid part of one VAT code of an invoice.
struct cash_vat_share {
    double vat;
    double base_vat;
    double net;
    double base_net;
};

// Sales ledger (any ledger but "PL"): the VAT of the code's gross and net
// that the payment of amount takes out of an invoice of gross_total. Zero
// when the code's VAT rounds to 0 at 2 decimals or the gross total is 0;
// negated for "SL" when amount is negative. Base amounts through rates
// (unrounded before the final rounding) when given, else by ÷ rate (0 is
// taken as 1); nets from the VAT at the code's rate (0 at rate 0).
cash_vat_share cash_vat_sales_share(const cash_vat_work& w, double amount, double gross_total,
                                    double exchange_rate, int decimals, int base_decimals, const char* ledger,
                                    const rate_record* rates = nullptr);
// Purchase ledger: -(amount ÷ purchase total) × net × (rate − non-recoverable
// × 100 ÷ net) ÷ 100; zero at rate 0 or with a zero total or net. Base
// amounts through rates (to the base currency's decimals) when given.
cash_vat_share cash_vat_purchase_share(const cash_vat_work& w, double amount, double purchase_total,
                                       double exchange_rate, int decimals, int base_decimals,
                                       const rate_record* rates = nullptr);

// What the apportionment reads of a VAT register row, whichever register
// holds it.
struct vat_register_view {
    char key[55];       // characters 1-54 of the row: the key up to the register and protocol number
    double rate;
    double net;
    double vat;
    double nonrec;      // registers only
    double further_vat; // registers only
    char kind;          // 'C' contra, 'S' VAT only
    char document[7];   // first 6 characters of the posting document's key (registers only)
    char filter[21];    // (registers only)
};

// new_row becomes old_row with its net and VAT scaled by numerator ÷
// denominator and rounded to decimals; a zero denominator scales nothing.
void vat_reg_amounts_scale(const vat_register_view& old_row, vat_register_view* new_row, double numerator,
                           double denominator, int decimals);

// The gross (net + VAT) of the invoice over its register rows that match
// (vat_reg_row_matches), in its own currency (currency_out, 4 bytes: that
// of the last matching row); negated when its sign is opposite to value;
// rounded to the currency's decimals, or to decimals for a blank currency.
// True when a row matched.
bool vat_invoice_gross(const char* account, const char* reference, const char* ledger, char* currency_out,
                       double* gross_out, double value, int decimals);

// -1 when the VAT register row belongs to reference and account and its
// transaction type is the ledger followed by "INV", "CRN" or "IN1".
int vat_reg_row_matches(const char* row, const char* account, const char* reference, const char* ledger);

// A payment against an invoice.
struct cash_vat_payment {
    const char* fallback_account;  // for codes without a cash VAT account
    double exchange_rate;
    double amount;
    const char* reference;         // the invoice reference
    int decimals;
    int base_decimals;
    const char* account;           // customer or supplier
    const char* ledger;            // "SL" or "PL"
    const char* period;
    const char* year;
    const char* text;
    const char* list_reference;
    const char* pl_reference;      // purchase reference, keys the list for "PL"
    const char* currency = "";     // of the payment
    const char* date = "";
    const char* doc_key = "";      // the posting document's key
    const char* extra = "";        // kept with the register entry
    double document_value = 0;     // the payment in the payment currency
    const char* filter = "";       // registers: only rows of this filter take part
};

// Shares the VAT of the invoice's register rows (by reference, contra rows
// left out; cevatrg.m with VAT registers, else cevatreg.m) over the
// payment and adds each valid code's VAT to cash_list (summing into an
// entry of the same key); writes a cash VAT register entry for each code
// whose base VAT is not zero. With rate records (using_da0659) the
// invoice's gross and currency are found first (nothing is done when no
// row matches), amounts of another currency are scaled to the payment and
// the shared rate record converts. work_list is used and left empty. The
// number of codes whose base VAT is not zero; errcode: the status of the
// last register write that failed, else 0.
int vat_cash_apportion(const cash_vat_payment& payment, ll_list* cash_list, ll_list* work_list);

// Fills the common part of a cash VAT register entry (cleared first): the
// year's last two characters, period, ledger, account, currency, date, the
// document key's first 6 characters, the company (the document key's third
// character where the sales ledger is multi-company, else the current
// company), the text and the current company directory.
void vat_cash_reg_base(vat_register_entry* entry, const char* account, const char* year, const char* period,
                       const char* ledger, const char* text, const char* date, const char* doc_key,
                       const char* currency);
// Completes the entry with the code and reference of the work entry and
// the four amounts (all made positive with type "VCC" when the base net is
// negative, else type "VCB"), the code's kind ('N', or 'C'/'S' for a code
// with a partner) and, with VAT registers, the non-recoverable VAT, and
// writes it (vat_register_write). -1 when written, else 0.
int vat_cash_reg_write(vat_register_entry* entry, const cash_vat_work& work, double base_vat, double vat,
                       double base_net, double net, double nonrec);

// Takes the cash VAT of currency (and, with the integration phase on, of
// year, period and reference) off the two totals.
void vat_list_subtract(ll_list* cash_list, double* base_total, double* total, const char* currency,
                       const char* period, const char* year, const char* reference);

// The VAT line list: adds to the entry of the key or creates it (a new
// entry keeps the operator and rate, or with rate records the shared rate
// record of the last conversion set-up with no operator and rate 0); the
// next operation reads the first (first set) or next entry into out, the
// entry's rate record with it.
void vat_line_list_init(ll_list* list);
void vat_line_list_add(ll_list* list, const char* reference, const char* year, const char* period,
                       const char* nominal, const char* account, const char* code, const char* text,
                       const char* rate_operator, double amount1, double amount2, double rate, char kind);
bool vat_line_list_next(bool first, ll_list* list, vat_line_entry* out);

// The VAT analysis list: sums a cash VAT entry under currency, VAT
// account, year, period and the entry's list reference.
void vat_analysis_list_add(ll_list* list, const cash_vat_entry& entry);
bool vat_analysis_list_next(bool first, ll_list* list, cash_vat_entry* out);
